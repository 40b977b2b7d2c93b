#pragma once
// A subject's sheet of what an exam office reads beyond the fourteen
// figures, in the analysis workbook: the 三率一分 table of its classes and
// the whole grade (each rate's count and share, 均分差 and 超均率, the ranks
// by mean and by each rate, 难度 and 区分度); under it, how many of each
// class fall in each segment, with a stacked column chart of the classes;
// and under that, how many reach each segment's lower limit.

#include "analysis/analysis.h"
#include "analysis/xlsx_sheet.h"

#include <string>
#include <vector>

namespace tallimer::analysis {

// titleColumn: where the summary sheet's header names the subject.
void WriteSpreadSheet(lxw_workbook* book, XlsxFormats& formats, const Subject& subject, const std::string& name,
                      lxw_col_t titleColumn);

} // namespace tallimer::analysis
