#pragma once
// Cell addresses in Excel's A1 form: "B12" is row 12, column B.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tallimer::workbook {

// Row from 1, column from 0 (A). Far too large numbers stand as a value
// past the grid's limits rather than wrap around.
struct CellPosition {
    std::uint64_t row = 0;
    std::uint64_t column = 0;
};

// A block of cells, its corners included.
struct CellRange {
    CellPosition first;
    CellPosition last;
};

// "B12" (letters, then digits; "$" marks are allowed); nullopt for any
// other text. Letters alone ("B") give row 0.
std::optional<CellPosition> ParseCellReference(std::string_view text);

// "A1:C3", or one cell "B2" as a block of one; the corners in any order.
std::optional<CellRange> ParseRangeReference(std::string_view text);

// 0 -> "A", 25 -> "Z", 26 -> "AA".
std::string ColumnName(std::uint64_t column);

// {12, 1} -> "B12".
std::string CellName(const CellPosition& position);

} // namespace tallimer::workbook
