#pragma once
// ReadSheet through the workbook module (tallimer-workbook.so), loaded at
// the first workbook: a program linked with this library alone starts
// without libzip and expat. The module lies where the package
// installs it, found from the running program's folder.

#include "workbook/workbook.h"

#include <string>

namespace tallimer::workbook {

// As ReadSheet. Throws WorkbookError; Unreadable, naming the loader's
// reason, when the module cannot be loaded.
SheetText LoadSheet(const std::string& path, Format format, const std::string& sheet, std::size_t from = 0);

// For tests only: load the module from modulePath instead of from its
// place next to the running program; an empty path goes back to that.
void UseModuleForTests(const std::string& modulePath);

} // namespace tallimer::workbook
