#pragma once
// What the workbook module and the loader that opens it share: the entry
// (base/module.h) and its records. The request is the flat record of the
// path, the format, the sheet asked for and the row to start from (as
// ReadSheet takes them); the answer the record of the SheetText; a
// failure's status kModuleOwnFailure plus the WorkbookError's kind, with
// its message.

#include "base/flat_record.h"
#include "base/module.h"
#include "workbook/workbook.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace tallimer::workbook {

inline constexpr const char* kModuleEntry = "tallimer_workbook_read_sheet";

inline std::string SheetRequest(const std::string& path, Format format, const std::string& sheet, std::size_t from)
{
    return flat::Record(path, format, sheet, static_cast<std::uint64_t>(from));
}

inline int FailureStatus(WorkbookError::Kind kind)
{
    return kModuleOwnFailure + static_cast<int>(kind);
}

} // namespace tallimer::workbook

extern "C" {
[[gnu::visibility("default")]] void tallimer_workbook_read_sheet(const char* request, std::size_t size, void* context,
                                                                 TallimerReply* reply) noexcept;
[[gnu::visibility("default")]] void tallimer_workbook_read_sheet_release(TallimerReply* reply) noexcept;
}
