#pragma once
// Office Open XML workbooks (.xlsx), as Excel, LibreOffice, WPS and the
// Python writers save them.

#include "workbook/sheet_request.h"
#include "workbook/workbook.h"

#include <string>

namespace tallimer::workbook {

SheetText ReadXlsxSheet(const std::string& path, const SheetRequest& request);

} // namespace tallimer::workbook
