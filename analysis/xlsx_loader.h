#pragma once
// The workbook writer as a program that seldom writes a workbook reaches
// it: through a module loaded on the first call, so that the runs that
// write none load neither libxlsxwriter nor zlib.

#include "analysis/analysis.h"
#include "analysis/report_write_error.h"

#include <string>

namespace tallimer::analysis {

// WriteWorkbook (analysis/xlsx_report.h) in the module. Throws
// ReportWriteError with the writer's message when it fails, and when the
// module cannot be loaded.
void WriteWorkbookThroughModule(const Analysis& analysis, const std::string& path);

} // namespace tallimer::analysis
