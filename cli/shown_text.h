#pragma once
// Text of the user's as the tool's messages and terminal output show it:
// one line of plain text, with whatever a terminal would obey or not show
// escaped in C style.

#include <string>
#include <string_view>

namespace tallimer::cli {

// An item as a message shows it: control characters, NUL bytes, a
// byte-order mark, the bidirectional controls and line separators, and
// bytes that are not UTF-8 are escaped; past 80 characters it is cut, with
// "…".
std::string ShownItem(std::string_view item);

// The same escaping, whole: a text of the user's that the tool shows on a
// terminal, where an escape sequence would be obeyed rather than shown.
std::string ShownText(std::string_view text);

} // namespace tallimer::cli
