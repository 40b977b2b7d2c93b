#pragma once

#include <string>
#include <string_view>

namespace tallimer {

// UTF-8 text to GBK bytes. A character GBK cannot represent, and every byte
// of a malformed UTF-8 sequence, becomes "?".
std::string EncodeGbk(std::string_view utf8);

// GBK bytes to UTF-8 text; each byte that starts no GBK character becomes
// U+FFFD.
std::string DecodeGbk(std::string_view gbk);

} // namespace tallimer
