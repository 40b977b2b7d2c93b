#pragma once
// A subject's sheet of the workbook: a header row (单位名称, the fourteen
// summary captions of the subject's full mark, 缺考人数, 名次), a row per
// class and the whole grade's last, and the band chart under it.

#include "analysis/analysis.h"
#include "analysis/xlsx_sheet.h"

#include <string>

namespace tallimer::analysis {

// Where the chart finds the table's units and figures: the places of
// their columns in a subject's SummaryColumns.
inline constexpr lxw_col_t kUnitColumn = 0;
inline constexpr lxw_col_t kFirstFigureColumn = 1;

// The subject's sheet, named name. The chart's title is the summary's
// header cell in titleColumn, which holds the subject's name.
void WriteSubjectSheet(lxw_workbook* book, XlsxFormats& formats, const Subject& subject, const std::string& name,
                       lxw_col_t titleColumn);

} // namespace tallimer::analysis
