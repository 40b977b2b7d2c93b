#pragma once
// Excel 5.0-2003 workbooks (.xls): the compound file's workbook stream, its
// BIFF records read by our own reader (biff_sheet.h), every cell of the
// sheet in its place.

#include "workbook/sheet_request.h"
#include "workbook/workbook.h"

#include <string>
#include <string_view>

namespace tallimer::workbook {

SheetText ReadXlsSheet(const std::string& path, const SheetRequest& request);

// The same from the file's bytes.
SheetText ReadXlsBytes(std::string_view file, const SheetRequest& request);

} // namespace tallimer::workbook
