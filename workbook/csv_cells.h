#pragma once
// The cells of the CSV text the readers hand out, written by
// AppendCsvCell (base/csv_cell.h).

#include "base/csv_cell.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tallimer::workbook {

// The cells of one row this file's writer wrote (without its line end).
// A quoted cell with doubled quotes is unquoted into scratch, which must
// hold at least row.size() bytes of capacity, so that the views stay valid.
void SplitCsvRow(std::string_view row, std::vector<std::string_view>& cells, std::string& scratch);

} // namespace tallimer::workbook
