#pragma once
// A subject's score bands as a native column chart under its table: a
// cluster per class, a bar per band. Six series keep one colour for a band
// in every subject's chart and a legend of six entries however many
// classes there are, and the clusters stand in the table's order of the
// classes. The whole grade stays out: its counts are the sum of the
// others', tall enough to flatten them.

#include "analysis/analysis.h"
#include "analysis/xlsx_sheet.h"

namespace tallimer::analysis {

// Adds the chart to the subject's sheet, whose table is written, two rows
// under it. No classes, no chart. The title is the summary sheet's header
// cell in titleColumn.
void AddBandChart(lxw_workbook* book, const XlsxSheet& sheet, const Subject& subject, lxw_col_t titleColumn);

} // namespace tallimer::analysis
