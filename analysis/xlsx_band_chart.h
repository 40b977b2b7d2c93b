#pragma once
// A subject's score bands as a native column chart under its table: a
// cluster per class, a bar per band. Six series keep one colour for a band
// in every subject's chart and a legend of six entries however many
// classes there are, and the clusters stand in the table's order of the
// classes. The whole grade stays out: its counts are the sum of the
// others', tall enough to flatten them.

#include "analysis/analysis.h"
#include "analysis/xlsx_sheet.h"

#include <cstdint>

namespace tallimer::analysis {

// Adds the chart to the subject's sheet, whose table is written, two rows
// under it. No classes, no chart. The title is the summary sheet's header
// cell in titleColumn.
void AddBandChart(lxw_workbook* book, const XlsxSheet& sheet, const Subject& subject, lxw_col_t titleColumn);

// A chart of a subject's classes, of libxlsxwriter's type: titled by the
// summary sheet's header cell in titleColumn (a title given as text would
// be taken for a formula when the subject's name starts with "="), the
// classes along, their counts up.
lxw_chart* NewClassChart(lxw_workbook* book, std::uint8_t type, lxw_col_t titleColumn);

// Puts chart on sheet at row, column 0: perClass pixels wide a class (from
// 720 to 1600 in all), described for a screen reader by the subject's name.
void PutClassChart(const XlsxSheet& sheet, lxw_chart* chart, const Subject& subject, lxw_row_t classes,
                   double perClass, lxw_row_t row);

} // namespace tallimer::analysis
