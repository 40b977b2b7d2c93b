#pragma once
// A text as a workbook must hold it to show it as it stands. The file is
// XML, which has no place for a malformed UTF-8 byte or for U+FFFE and
// U+FFFF: a spreadsheet program refuses such a file or "repairs" it. And
// the format reads "_x0041_" in a text as an escaped "A", so a text that
// holds such a sequence gets the escaped underscore "_x005F_" in front of
// it. (libxlsxwriter escapes control characters itself.)

#include <string>
#include <string_view>

namespace tallimer::analysis {

// The text to hand to libxlsxwriter: malformed bytes and U+FFFE/U+FFFF as
// U+FFFD, the replacement character; "_xHHHH_" sequences escaped.
std::string CellText(std::string_view text);

} // namespace tallimer::analysis
