/*
 * Reads UTF-8 one sequence at a time and builds the checks and the width folding on that. ReadUtf8
 * takes the length from LeadOf and has a Utf8Stream judge the bytes, so both ways of reading keep
 * one rule. IsUtf8 and FoldWidth walk the text by the lengths it returns, and must stop at length
 * 0 or they would loop forever. HasNonAscii looks at bytes alone.
 */
#include "base/utf8.h"

#include <algorithm>
#include <cstring>

namespace tallimer {

Utf8Sequence ReadUtf8(std::string_view text, std::size_t at)
{
    // at must lie within text; nothing here checks it.
    const auto lead = static_cast<unsigned char>(text[at]);
    if (lead < 0x80)
        return {1, lead};
    const Utf8Lead form = LeadOf(lead);
    const auto length = static_cast<std::size_t>(form.following) + 1;
    if (form.following == 0 || at + length > text.size())
        return {};
    // The mask keeps the lead's payload bits, 0x0F for two following bytes: E4 B8 AD gives 4, then
    // 0x138, then 0x4E2D.
    char32_t code = lead & (0x3Fu >> form.following);
    Utf8Stream stream;
    stream.Take(lead);
    for (std::size_t k = 1; k < length; ++k) {
        const auto next = static_cast<unsigned char>(text[at + k]);
        if (!stream.Take(next))
            return {};
        code = (code << 6) | (next & 0x3Fu);
    }
    return {length, code};
}

bool IsUtf8(std::string_view text)
{
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t length = ReadUtf8(text, i).length;
        if (length == 0)
            return false;
        i += length;
    }
    return true;
}

std::string FoldWidth(std::string_view text)
{
    std::string folded;
    folded.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const Utf8Sequence sequence = ReadUtf8(text, i);
        if (sequence.length == 0)
            return std::string(text);
        // U+FF11 becomes 0x31, the digit "1".
        if (sequence.code >= 0xFF01 && sequence.code <= 0xFF5E)
            folded += static_cast<char>(sequence.code - 0xFF01 + 0x21);
        else if (sequence.code == 0x3000 || sequence.code == 0xA0)
            folded += ' ';
        else
            folded.append(text.substr(i, sequence.length));
        i += sequence.length;
    }
    // Trimmed after folding, so that ideographic and no-break spaces at the ends go too.
    const std::size_t first = folded.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    return folded.substr(first, folded.find_last_not_of(" \t") - first + 1);
}

bool HasNonAscii(std::string_view text)
{
    std::size_t i = 0;
    // memcpy because the text need not be aligned for a word; of ten bytes, eight are tested here
    // and two below.
    for (std::uint64_t word = 0; i + 8 <= text.size(); i += 8)
        if (std::memcpy(&word, text.data() + i, 8), (word & 0x8080808080808080u) != 0)
            return true;
    return std::any_of(text.begin() + static_cast<std::ptrdiff_t>(i), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
}

} // namespace tallimer
