#pragma once
// What the workbook module and the code that loads it share: the module's
// file and its entry (base/module.h), which takes a ReportRequest
// (analysis/analysis_record.h) and answers with nothing but, when it
// fails, the message.

#include "base/module.h"

namespace tallimer::analysis {

// Where the module lies, from the folder of the program that loads it; the
// build places it the same way as the package does.
constexpr const char* kXlsxModuleFromProgram = TALLIMER_XLSX_MODULE;
constexpr const char* kXlsxModuleEntry = "tallimer_write_workbook";

} // namespace tallimer::analysis

extern "C" {
[[gnu::visibility("default")]] void tallimer_write_workbook(const char* request, std::size_t size, void* context,
                                                            TallimerReply* reply) noexcept;
[[gnu::visibility("default")]] void tallimer_write_workbook_release(TallimerReply* reply) noexcept;
}
