#pragma once
// OpenDocument spreadsheets (.ods), as LibreOffice and its kin save them.

#include "workbook/sheet_request.h"
#include "workbook/workbook.h"

#include <string>

namespace tallimer::workbook {

SheetText ReadOdsSheet(const std::string& path, const SheetRequest& request);

} // namespace tallimer::workbook
