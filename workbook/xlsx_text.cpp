/*
 * Gathers the visible text of a string item and decodes its escapes. The collector counts open
 * elements in Start and End, lets Text keep only what lies in a t element outside phonetic
 * readings, and leaves decoding to Result, because an escape may be split between two pieces of
 * text. Clear must come between items, or their texts would run together.
 */
#include "workbook/xlsx_text.h"

#include "workbook/text_room.h"
#include "workbook/workbook_errors.h"

#include <cstdint>
#include <optional>

namespace tallimer::workbook {
namespace {

// The code unit of an escape at text[i] ("_x000D_"), if one stands there.
std::optional<std::uint32_t> EscapeAt(std::string_view text, std::size_t i)
{
    // An escape is 7 bytes long: underscore, x, four hex digits, underscore. The length is tested
    // first, which keeps the indexes after it within the text.
    if (i + 7 > text.size() || text[i] != '_' || text[i + 1] != 'x' || text[i + 6] != '_')
        return std::nullopt;
    std::uint32_t unit = 0;
    for (std::size_t k = i + 2; k < i + 6; ++k) {
        const char c = text[k];
        unit <<= 4;
        if (c >= '0' && c <= '9')
            unit |= static_cast<std::uint32_t>(c - '0');
        else if (c >= 'a' && c <= 'f')
            unit |= static_cast<std::uint32_t>(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F')
            unit |= static_cast<std::uint32_t>(c - 'A' + 10);
        else
            return std::nullopt;
    }
    return unit;
}


bool IsHighSurrogate(std::uint32_t unit) { return unit >= 0xd800 && unit < 0xdc00; }
bool IsLowSurrogate(std::uint32_t unit) { return unit >= 0xdc00 && unit < 0xe000; }

} // namespace

// The leading byte tells the length and each further byte carries 6 bits: 0xe9 gives c3 a9, and
// 0x20ac gives e2 82 ac. Surrogates are not filtered here, so callers must replace them first, as
// AppendUnescaped does.
void AppendUtf8(std::string& out, std::uint32_t c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xc0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3f));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xe0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3f));
        out += static_cast<char>(0x80 | (c & 0x3f));
    } else {
        out += static_cast<char>(0xf0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3f));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3f));
        out += static_cast<char>(0x80 | (c & 0x3f));
    }
}

void AppendUnescaped(std::string& out, std::string_view text)
{
    for (std::size_t i = 0; i < text.size();) {
        const auto unit = EscapeAt(text, i);
        if (!unit) {
            out += text[i++];
            continue;
        }
        i += 7;
        std::uint32_t c = *unit;
        if (IsHighSurrogate(c)) {
            // The index already stands past the first escape, so the second half must follow at
            // once. If it does not, the index stays put and whatever stands there is read on its
            // own in the next round.
            const auto low = EscapeAt(text, i);
            if (low && IsLowSurrogate(*low)) {
                // Each half gives 10 bits: d83d and de00 make 0x10000 + 0xf400 + 0x200 = 0x1f600.
                c = 0x10000 + ((c - 0xd800) << 10) + (*low - 0xdc00);
                i += 7;
            }
        }
        // A lone surrogate has no UTF-8 form.
        AppendUtf8(out, IsHighSurrogate(c) || IsLowSurrogate(c) ? 0xfffd : c);
    }
}

void XlsxTextCollector::Start(std::string_view local)
{
    if (local == "t")
        ++inText_;
    else if (local == "rPh")
        ++inPhonetic_;
}

void XlsxTextCollector::End(std::string_view local)
{
    // The test against 0 keeps an end without a start from making the count negative.
    if (local == "t" && inText_ > 0)
        --inText_;
    else if (local == "rPh" && inPhonetic_ > 0)
        --inPhonetic_;
}

void XlsxTextCollector::Text(std::string_view text)
{
    // Drops characters between the elements too, such as the line breaks of indented XML.
    if (inText_ == 0 || inPhonetic_ > 0)
        return;
    if (!AppendWithin(text_, text, limit_))
        throw TooLarge("a text of the workbook");
}

std::string_view XlsxTextCollector::Result()
{
    // Without "_x" there can be no escape, so most texts are returned without a copy.
    if (text_.find("_x") == std::string::npos)
        return text_;
    // Decoded text is never longer than its escapes.
    decoded_.clear();
    // An escape's 7 bytes become at most 3 and a pair's 14 become 4, so this one reservation is
    // enough.
    decoded_.reserve(text_.size());
    AppendUnescaped(decoded_, text_);
    return decoded_;
}

void XlsxTextCollector::Clear()
{
    // decoded_ can keep its old content, since Result empties it before use.
    text_.clear();
    inText_ = 0;
    inPhonetic_ = 0;
}

} // namespace tallimer::workbook
