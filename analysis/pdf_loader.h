#pragma once
// The PDF report for a program without Qt: the code that writes it, and
// Qt with it, come in from the PDF module at the first call, so that a run
// that makes no PDF never loads them.

#include "analysis/analysis.h"

#include <string>

namespace tallimer::analysis {

// Writes the analysis as a PDF report to path (see WritePdf). Throws
// PdfWriteError when it cannot be written, and EOutOfResources when the
// module cannot be loaded.
void WritePdfThroughModule(const Analysis& analysis, const std::string& path);

} // namespace tallimer::analysis
