#include "cli/shown_text.h"

#include "base/utf8.h"

#include <cstdint>
#include <cstdio>

namespace tallimer::cli {

namespace {

std::string Shown(std::string_view item, std::size_t shownCharacters)
{
    std::string shown;
    std::size_t characters = 0;
    std::size_t i = 0;
    const auto escape = [&](const char* text) { shown += text; };
    while (i < item.size()) {
        if (characters == shownCharacters) {
            shown += "…";
            break;
        }
        ++characters;
        const auto c = static_cast<unsigned char>(item[i]);
        if (c < 0x20 || c == 0x7f) {
            switch (c) {
            case '\r': escape("\\r"); break;
            case '\n': escape("\\n"); break;
            case '\t': escape("\\t"); break;
            case '\0': escape("\\0"); break;
            default: {
                char hex[8];
                std::snprintf(hex, sizeof hex, "\\x%02x", c);
                shown += hex;
            }
            }
            ++i;
            continue;
        }
        if (c < 0x80) {
            shown += static_cast<char>(c);
            ++i;
            continue;
        }
        // A UTF-8 sequence is shown as it is, but for a byte-order mark, the
        // C1 controls and the characters that change the layout of what is
        // around them (U+202E, U+2028); a byte that starts no valid
        // sequence is escaped.
        const Utf8Sequence sequence = ReadUtf8(item, i);
        if (sequence.length == 0) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02x", c);
            shown += hex;
            ++i;
        } else if (sequence.code == 0xfeff || sequence.code <= 0x9f || IsLayoutControl(sequence.code)) {
            char escaped[12];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(sequence.code));
            shown += escaped;
            i += sequence.length;
        } else {
            shown.append(item.substr(i, sequence.length));
            i += sequence.length;
        }
    }
    return shown;
}

} // namespace

std::string ShownItem(std::string_view item)
{
    return Shown(item, 80);
}

std::string ShownText(std::string_view text)
{
    return Shown(text, SIZE_MAX);
}

} // namespace tallimer::cli
