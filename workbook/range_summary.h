#pragma once
// Whether a formula sums up a range of cells, as the row of a class's or
// the grade's figures under its students does: a row of scores holds no
// such formula.

#include <cstdint>
#include <optional>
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
// rounded; nothing else. sharedRow: the tokens are a shared formula's
// (SHRFMLA), whose relative rows are offsets from the row (from 0) of the
// cell that uses it, so that a range is down a column by the rows it
// names there: a total filled down, SUM(D2:E2) in each row, is no summary.
bool IsBiffRangeSummary(std::string_view tokens, bool biff8, std::optional<std::uint32_t> sharedRow = std::nullopt);

} // namespace tallimer::workbook
