#pragma once
// How far a workbook may reach before it is refused: the grid of Excel's
// sheets, and the size of the text the readers build. A file past them was
// made to exhaust the reader, not by a spreadsheet program.

#include <cstddef>
#include <cstdint>

namespace tallimer::workbook {

inline constexpr std::uint32_t kMaxRows = 1048576;
inline constexpr std::uint32_t kMaxColumns = 16384;
// For the sheet's CSV text, and for any one text a reader keeps while it
// reads (a cell, the shared strings).
inline constexpr std::size_t kTextLimit = std::size_t{1} << 30;

} // namespace tallimer::workbook
