#pragma once
// A text as a workbook must hold it to show it as it stands. The file is
// XML, which has no place for a malformed UTF-8 byte, a control character
// other than tab and line breaks, or U+FFFE and U+FFFF: a spreadsheet
// program refuses such a file or "repairs" it. (libxlsxwriter escapes
// control characters in cells, but a chart's copy of a cell's text goes
// in as it is.) And the format reads "_x0041_" in a text as an escaped
// "A", so a text that holds such a sequence gets the escaped underscore
// "_x005F_" in front of it.

#include <string>
#include <string_view>

namespace tallimer::analysis {

// The text to hand to libxlsxwriter: what XML cannot hold as U+FFFD, the
// replacement character (one for each malformed byte); "_xHHHH_"
// sequences escaped.
std::string CellText(std::string_view text);

// Whether an escape of the file format ("_x" four hex digits "_") starts
// at text[at].
bool EscapeAt(std::string_view text, std::size_t at);

} // namespace tallimer::analysis
