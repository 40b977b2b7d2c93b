#pragma once
// A stream of a compound file (the container of .xls workbooks, [MS-CFB]):
// the file's sectors followed through its allocation table, or through
// the mini allocation table for a stream under the cutoff size. Every
// sector number and chain is checked against the file, so that a damaged
// or crafted file gives an error rather than a read out of bounds or a
// loop.

#include <optional>
#include <string>
#include <string_view>

namespace tallimer::workbook {

// The bytes of the stream named name (ASCII, without regard to case) that
// the root storage holds, or nullopt when it holds none. Throws
// WorkbookError: Unreadable for a read error, Damaged for a structure
// that is not valid.
std::optional<std::string> ReadCompoundStream(const std::string& path, std::string_view name);

} // namespace tallimer::workbook
