#pragma once
// Little-endian fields of the binary .xls file, read with their bounds
// checked: a field past the end of its bytes is a damaged workbook, said
// as short (what is too short).

#include "workbook/workbook_errors.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace tallimer::workbook {

inline std::uint16_t LittleEndian16(std::string_view bytes, std::size_t at, const char* short_)
{
    if (at + 2 > bytes.size())
        throw Damaged("the workbook", short_);
    return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[at]) |
                                      static_cast<unsigned char>(bytes[at + 1]) << 8);
}

inline std::uint32_t LittleEndian32(std::string_view bytes, std::size_t at, const char* short_)
{
    return static_cast<std::uint32_t>(LittleEndian16(bytes, at, short_)) |
           static_cast<std::uint32_t>(LittleEndian16(bytes, at + 2, short_)) << 16;
}

} // namespace tallimer::workbook
