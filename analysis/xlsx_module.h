#pragma once
// What the workbook module and the code that loads it share: the module's
// file and its one entry point.

#include "analysis/analysis.h"

#include <string>

namespace tallimer::analysis {

// Where the module lies, from the folder of the program that loads it; the
// build places it the same way as the package does.
constexpr const char* kXlsxModuleFromProgram = TALLIMER_XLSX_MODULE;
constexpr const char* kXlsxModuleEntry = "tallimer_write_workbook";

// Writes the workbook as WriteWorkbook does. An exception does not cross
// into a program that may have been built apart from the module, so a
// failure comes back as false with the error's message in error.
using XlsxModuleEntry = bool (*)(const Analysis& analysis, const std::string& path, std::string& error) noexcept;

} // namespace tallimer::analysis

extern "C" bool tallimer_write_workbook(const tallimer::analysis::Analysis& analysis, const std::string& path,
                                        std::string& error) noexcept;
