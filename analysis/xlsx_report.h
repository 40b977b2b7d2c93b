#pragma once
// The exam analysis as an Excel workbook: a summary of every class's mean
// by subject, then a sheet per subject with its table of figures and a bar
// chart of its score bands.

#include "analysis/analysis.h"
#include "analysis/report_write_error.h"

#include <string>

namespace tallimer::analysis {

// Writes the workbook to path, replacing what is there only once the whole
// new file is on the disk. Every text (a class named "=1+1" too) is a
// text cell, never a formula; every figure is a number shown with its
// text's digits. Throws ReportWriteError when it cannot: path then holds
// what it held before, and no other file is left behind.
void WriteWorkbook(const Analysis& analysis, const std::string& path);

} // namespace tallimer::analysis
