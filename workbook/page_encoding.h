#pragma once
// The encodings of the web pages and XML files that school systems save
// under a spreadsheet's name: what a page says it is in, what it is in
// when it says nothing, and its text as UTF-8 for the parsers, which read
// nothing else.

#include <optional>
#include <string>
#include <string_view>

namespace tallimer::workbook {

inline constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";

// The iconv name of the encoding a page (<meta charset>) or an XML
// declaration names. Every name of GB2312, GBK and GB18030 is GB18030,
// which holds the other two and which pages name as one another, as
// browsers read them; UTF-16 is UTF-8, since a page whose markup reads as
// ASCII is no UTF-16 (as browsers read it too). nullopt for a name iconv
// does not know.
std::optional<std::string> EncodingOfLabel(std::string_view label);

bool IsValidUtf8(std::string_view bytes);

// The encoding to read bytes in: the one named (an iconv name), else
// UTF-8 when they are valid UTF-8, else GB18030, as Chinese systems write
// a page that names none.
std::string ChooseEncoding(std::string_view bytes, const std::optional<std::string>& named);

// bytes in encoding (an iconv name) as UTF-8; each byte that starts no
// character of it as U+FFFD, as a browser shows it. Throws WorkbookError:
// Unreadable past kTextLimit.
std::string ToUtf8(std::string_view bytes, const std::string& encoding);

} // namespace tallimer::workbook
