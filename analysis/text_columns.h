#pragma once
// How wide a text shows in a spreadsheet column, in the widths of a digit:
// East Asian wide and full-width characters (Chinese among them) take two,
// the rest one.

#include <cstddef>
#include <string_view>

namespace tallimer::analysis {

// The columns of a UTF-8 text; a malformed byte counts as one column.
std::size_t TextColumns(std::string_view utf8);

} // namespace tallimer::analysis
