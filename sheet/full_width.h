#pragma once
// The full-width forms an input method types into a score, in UTF-8 and
// in GBK: the digits, the full stop and the minus. The window's pasted
// text and the report tool's tables fold them the same way.

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

namespace tallimer {

struct FullWidthForm {
    std::string_view utf8;
    std::string_view gbk;
    char ascii;
};

inline constexpr std::array<FullWidthForm, 12> kFullWidthScoreForms = {{
    {"\xEF\xBC\x90", "\xA3\xB0", '0'}, // ０
    {"\xEF\xBC\x91", "\xA3\xB1", '1'},
    {"\xEF\xBC\x92", "\xA3\xB2", '2'},
    {"\xEF\xBC\x93", "\xA3\xB3", '3'},
    {"\xEF\xBC\x94", "\xA3\xB4", '4'},
    {"\xEF\xBC\x95", "\xA3\xB5", '5'},
    {"\xEF\xBC\x96", "\xA3\xB6", '6'},
    {"\xEF\xBC\x97", "\xA3\xB7", '7'},
    {"\xEF\xBC\x98", "\xA3\xB8", '8'},
    {"\xEF\xBC\x99", "\xA3\xB9", '9'}, // ９
    {"\xEF\xBC\x8E", "\xA3\xAE", '.'}, // ．
    {"\xEF\xBC\x8D", "\xA3\xAD", '-'}, // －
}};

// The full-width form text starts with, if any (in GBK when gbk, else in
// UTF-8).
inline const FullWidthForm* FullWidthFormAt(std::string_view text, bool gbk)
{
    for (const FullWidthForm& form : kFullWidthScoreForms)
        if (text.starts_with(gbk ? form.gbk : form.utf8))
            return &form;
    return nullptr;
}

} // namespace tallimer
