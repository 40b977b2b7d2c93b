#pragma once
// A subject's 一分一段 as a sheet of a workbook: every score of the whole
// grade from the highest down, how many have it, how many have it or more,
// and their share in percent.

#include "analysis/analysis.h"
#include "analysis/xlsx_sheet.h"

#include <string>

namespace tallimer::analysis {

void WriteOnePointSheet(lxw_workbook* book, XlsxFormats& formats, const Subject& subject, const std::string& name);

} // namespace tallimer::analysis
