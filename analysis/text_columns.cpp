#include "analysis/text_columns.h"

#include "base/utf8.h"

#include <array>
#include <utility>

namespace tallimer::analysis {
namespace {

// The blocks that Unicode's East Asian Width property gives as Wide or
// Fullwidth, merged where they touch: enough for a column width, which only
// has to be near, not exact to the last rare character.
constexpr std::array<std::pair<char32_t, char32_t>, 11> kWide{{
    {0x1100, 0x115F},   // Hangul leading consonants
    {0x2E80, 0x303E},   // CJK radicals, ideographic description, CJK punctuation
    {0x3041, 0x33FF},   // kana, bopomofo, Hangul compatibility, CJK compatibility
    {0x3400, 0x4DBF},   // CJK extension A
    {0x4E00, 0xA4CF},   // CJK unified ideographs, Yi
    {0xAC00, 0xD7A3},   // Hangul syllables
    {0xF900, 0xFAFF},   // CJK compatibility ideographs
    {0xFE30, 0xFE4F},   // CJK compatibility forms
    {0xFF00, 0xFF60},   // full-width forms
    {0xFFE0, 0xFFE6},   // full-width signs
    {0x20000, 0x3FFFD}, // CJK extensions B and on
}};

bool IsWide(char32_t code)
{
    for (const auto& [first, last] : kWide)
        if (code >= first && code <= last)
            return true;
    return false;
}

} // namespace

std::size_t TextColumns(std::string_view utf8)
{
    std::size_t columns = 0;
    for (std::size_t at = 0; at < utf8.size();) {
        const Utf8Sequence sequence = ReadUtf8(utf8, at);
        columns += sequence.length > 0 && IsWide(sequence.code) ? 2 : 1;
        at += sequence.length > 0 ? sequence.length : 1;
    }
    return columns;
}

} // namespace tallimer::analysis
