#pragma once
// Excel 97-2003 workbooks (.xls, BIFF) through FreeXL.

#include "workbook/workbook.h"

#include <string>

namespace tallimer::workbook {

SheetText ReadXlsSheet(const std::string& path, const std::string& sheet);

} // namespace tallimer::workbook
