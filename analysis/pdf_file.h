#pragma once
// The printed analysis as a PDF file.

#include "analysis/analysis.h"

#include <string>

namespace tallimer::analysis {

// Writes PaintAnalysis's pages to a PDF file at path, its fonts embedded.
// The file is made beside path under a passing name and renamed over it
// once whole, so that path holds the whole report or what it held before.
// Needs a QGuiApplication. Throws PdfWriteError, and leaves nothing behind,
// when it cannot be written.
void WritePdf(const Analysis& analysis, const std::string& path);

// The same with PaintClass's page: the window's one class.
void WriteClassPdf(const Analysis& analysis, const std::string& path);

} // namespace tallimer::analysis
