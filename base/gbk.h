#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tallimer {

// UTF-8 text to GBK bytes. A character GBK cannot represent, and every byte
// of a malformed UTF-8 sequence, becomes "?".
std::string EncodeGbk(std::string_view utf8);

// Whether lead and trail make one two-byte GBK character: a lead from 0x81
// to 0xFE and a trail from 0x40 to 0xFE but 0x7F (whether GBK assigns the
// pair a character or not).
constexpr bool IsGbkPair(unsigned char lead, unsigned char trail)
{
    return lead >= 0x81 && lead <= 0xFE && trail >= 0x40 && trail <= 0xFE && trail != 0x7F;
}

// Text converted by the system's iconv, from one encoding to another.
// Where a unit of unitSize bytes cannot be converted (no form in the
// target, not valid in the source, or cut off at the end), replacement is
// written in its place and the conversion goes on after it; without a
// replacement the conversion stops there, gives nothing, and sets *badAt
// to the unit's offset. Nothing too when iconv lacks either encoding.
std::optional<std::string> ConvertText(const char* to, const char* from, std::string_view bytes,
                                       std::size_t unitSize, std::optional<std::string_view> replacement,
                                       std::uint64_t* badAt = nullptr);

// GBK bytes to UTF-8 text; each byte that starts no GBK character becomes
// U+FFFD.
std::string DecodeGbk(std::string_view gbk);

} // namespace tallimer
