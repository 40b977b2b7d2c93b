#pragma once
// A title as a report shows it and keeps it in its properties: one line
// that reads as it was typed. A bidirectional control (U+202E would print
// the rest of the title reversed) is dropped; a control character or a
// line separator, which a document's properties would carry raw to
// whatever shows them, stands as a blank; a byte that is not UTF-8 as
// U+FFFD.

#include <string>
#include <string_view>

namespace tallimer::analysis {

std::string TitleText(std::string_view title);

} // namespace tallimer::analysis
