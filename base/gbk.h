#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tallimer {

// UTF-8 text to GBK bytes. A character GBK cannot represent, and every byte
// of a malformed UTF-8 sequence, becomes "?".
std::string EncodeGbk(std::string_view utf8);

// The UTF-8 sequence that starts at text[at]: its length and code point,
// or length 0 when no well-formed sequence starts there (overlong forms,
// surrogates and code points past U+10FFFF are not well-formed).
struct Utf8Sequence {
    std::size_t length = 0;
    char32_t code = 0;
};
Utf8Sequence ReadUtf8(std::string_view text, std::size_t at);

// GBK bytes to UTF-8 text; each byte that starts no GBK character becomes
// U+FFFD.
std::string DecodeGbk(std::string_view gbk);

} // namespace tallimer
