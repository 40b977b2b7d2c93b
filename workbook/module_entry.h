#pragma once
// What the workbook module and the loader that opens it share: the one
// entry point. Errors cross it as values: an exception thrown in the
// module and caught in the program would depend on both agreeing on the
// exception's type information across the dlopen boundary.

#include "workbook/workbook.h"

#include <cstddef>
#include <string>

namespace tallimer::workbook {

inline constexpr const char* kModuleEntry = "tallimer_workbook_read_sheet";

// ReadSheet: true and text filled, or false and the error's kind and
// message.
using ModuleEntry = bool (*)(const std::string& path, Format format, const std::string& sheet, std::size_t from,
                             SheetText& text, WorkbookError::Kind& kind, std::string& message) noexcept;

} // namespace tallimer::workbook

extern "C" __attribute__((visibility("default"))) bool
tallimer_workbook_read_sheet(const std::string& path, tallimer::workbook::Format format, const std::string& sheet,
                             std::size_t from, tallimer::workbook::SheetText& text, tallimer::workbook::WorkbookError::Kind& kind,
                             std::string& message) noexcept;
