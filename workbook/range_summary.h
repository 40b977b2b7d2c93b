#pragma once
// Whether a formula sums up a range of cells, as the row of a class's or
// the grade's figures under its students does: a row of scores holds no
// such formula.

#include <string_view>

namespace tallimer::workbook {

// The formula's outermost call is AVERAGE, SUM, MAX, MIN, COUNT, COUNTA,
// COUNTIF, MEDIAN, STDEV or the like, and names a range down a column
// (D2:D40; a range along a row, SUM(D2:F2), is a student's total), or it
// rounds such a call (ROUND(AVERAGE(D2:D40),1)). Takes
// the formula as .xlsx stores it ("AVERAGE(D2:D40)", "=…") and as .ods does
// ("of:=AVERAGE([.D2:.D40])"); with r1c1, as Excel 2003 XML does
// ("=AVERAGE(R[-7]C:R[-1]C)").
bool IsRangeSummary(std::string_view formula, bool r1c1 = false);

// The same of an .xls formula's parsed tokens (BIFF8, or BIFF5 when not
// biff8): a range down a column, then the summing function, perhaps
// rounded; nothing else.
bool IsBiffRangeSummary(std::string_view tokens, bool biff8);

} // namespace tallimer::workbook
