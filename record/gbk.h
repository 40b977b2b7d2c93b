#pragma once

#include <string>
#include <string_view>

namespace tallimer {

// UTF-8 text to GBK bytes. A character GBK cannot represent, and every byte
// of a malformed UTF-8 sequence, becomes "?".
std::string EncodeGbk(std::string_view utf8);

} // namespace tallimer
