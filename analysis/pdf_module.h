#pragma once
// What the PDF module and the code that loads it share: the module's file
// and its one entry point.

#include "analysis/analysis.h"

#include <string>

namespace tallimer::analysis {

// Where the module lies, from the folder of the program that loads it; the
// build places it the same way as the package does.
constexpr const char* kPdfModuleFromProgram = TALLIMER_PDF_MODULE;
constexpr const char* kPdfModuleEntry = "tallimer_write_pdf";

// Writes the analysis as a PDF report to path. Nothing is thrown across
// the module's edge: a failure returns false with the message (a
// PdfWriteError's) in error.
using PdfModuleEntry = bool (*)(const Analysis& analysis, const std::string& path, std::string& error) noexcept;

} // namespace tallimer::analysis

// The module hides all else it holds.
extern "C" [[gnu::visibility("default")]] bool tallimer_write_pdf(const tallimer::analysis::Analysis& analysis,
                                                                const std::string& path, std::string& error) noexcept;
