#pragma once
// What the PDF module and the code that loads it share: the module's file
// and its entry (base/module.h), which takes a ReportRequest
// (analysis/analysis_record.h) and answers with nothing but, when it
// fails, the message (a PdfWriteError's).

#include "base/module.h"

namespace tallimer::analysis {

// Where the module lies, from the folder of the program that loads it; the
// build places it the same way as the package does.
constexpr const char* kPdfModuleFromProgram = TALLIMER_PDF_MODULE;
constexpr const char* kPdfModuleEntry = "tallimer_write_pdf";

} // namespace tallimer::analysis

// The module hides all else it holds.
extern "C" {
[[gnu::visibility("default")]] void tallimer_write_pdf(const char* request, std::size_t size, void* context,
                                                       TallimerReply* reply) noexcept;
[[gnu::visibility("default")]] void tallimer_write_pdf_release(TallimerReply* reply) noexcept;
}
