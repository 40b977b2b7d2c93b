#pragma once
// The workbook's first sheet: a row per class (in the order the classes
// first appear, subject by subject) and the whole grade's last, a column
// per subject, each cell the class's mean in that subject.

#include "analysis/analysis.h"
#include "analysis/xlsx_sheet.h"

namespace tallimer::analysis {

// The header row holds the subjects' names, in order from column 1: the
// charts' titles refer to them.
void WriteSummarySheet(lxw_workbook* book, XlsxFormats& formats, const Analysis& analysis);

} // namespace tallimer::analysis
