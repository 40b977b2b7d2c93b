/*
 * Copies a text one UTF-8 sequence at a time, replacing what XML cannot hold and marking what
 * would be read back as an escape.
 */
#include "analysis/cell_text.h"

#include "base/utf8.h"

namespace tallimer::analysis {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD"; // U+FFFD

bool IsHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

bool XmlCannotHold(char32_t code)
{
    return (code < 0x20 && code != '\t' && code != '\n' && code != '\r') || code == 0xFFFE || code == 0xFFFF;
}

} // namespace

bool EscapeAt(std::string_view text, std::size_t at)
{
    // The position must not lie past the end, as the subtraction is unsigned. Seven is the length
    // of "_x0041_".
    if (text.size() - at < 7 || text[at] != '_' || text[at + 1] != 'x' || text[at + 6] != '_')
        return false;
    for (std::size_t k = at + 2; k < at + 6; ++k)
        if (!IsHexDigit(text[k]))
            return false;
    return true;
}

std::string CellText(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        const Utf8Sequence sequence = ReadUtf8(text, at);
        if (sequence.length == 0 || XmlCannotHold(sequence.code)) {
            out += kReplacement;
            // A malformed byte comes with length 0; stepping over one byte keeps the loop moving.
            at += sequence.length > 0 ? sequence.length : 1;
            continue;
        }
        // The text's own underscore closes the escape: "_x0041_" becomes "_x005F_x0041_", which
        // reads back as "_" followed by "x0041_".
        if (EscapeAt(text, at))
            out += "_x005F";
        out.append(text.substr(at, sequence.length));
        at += sequence.length;
    }
    return out;
}

} // namespace tallimer::analysis
