#pragma once
// The cells of the CSV text the readers hand out: a cell that holds ',',
// '"', CR or LF stands in double quotes with its quotes doubled; any other
// as it is.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tallimer::workbook {

// Appends text as one cell; returns the line feeds it holds, for the lines
// of the text that follows.
std::size_t AppendCsvCell(std::string& csv, std::string_view text);

// The cells of one row this file's writer wrote (without its line end).
// A quoted cell with doubled quotes is unquoted into scratch, which must
// hold at least row.size() bytes of capacity, so that the views stay valid.
void SplitCsvRow(std::string_view row, std::vector<std::string_view>& cells, std::string& scratch);

} // namespace tallimer::workbook
