#pragma once
// Excel 97-2003 workbooks (.xls, BIFF): the cells FreeXL reads, and what
// it leaves out (formula results, Boolean and error cells, merged ranges)
// from the workbook's records themselves.

#include "workbook/workbook.h"

#include <string>

namespace tallimer::workbook {

SheetText ReadXlsSheet(const std::string& path, const std::string& sheet);

} // namespace tallimer::workbook
