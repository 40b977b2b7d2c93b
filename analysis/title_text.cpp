/*
 * Rebuilds a title sequence by sequence, so that a character of several bytes is copied, blanked
 * or dropped as a whole.
 */
#include "analysis/title_text.h"

#include "base/utf8.h"

namespace tallimer::analysis {

std::string TitleText(std::string_view title)
{
    std::string out;
    out.reserve(title.size());
    for (std::size_t at = 0; at < title.size();) {
        const Utf8Sequence sequence = ReadUtf8(title, at);
        if (sequence.length == 0) {
            out += "\xEF\xBF\xBD";
            // Only this byte is passed over, so reading resumes at the very next one.
            ++at;
            continue;
        }
        const char32_t code = sequence.code;
        if (code < 0x20 || (code >= 0x7f && code <= 0x9f) || code == 0x2028 || code == 0x2029)
            out += ' ';
        else if (!IsLayoutControl(code))
            out.append(title.substr(at, sequence.length));
        at += sequence.length;
    }
    return out;
}

} // namespace tallimer::analysis
