#pragma once
// Excel 2003 XML workbooks (SpreadsheetML), which Excel wrote as "XML
// Spreadsheet" and school systems still export, named .xml or .xls: one
// XML document, read through expat as it streams by. Its worksheets are
// the sheets; a cell's ss:Index and a row's skip the empty ones, and
// ss:MergeAcross and ss:MergeDown merge cells as a workbook's merged
// ranges do.

#include "workbook/sheet_request.h"
#include "workbook/workbook.h"

#include <string>
#include <string_view>

namespace tallimer::workbook {

// bytes: the file's, in UTF-8 or in the encoding its XML declaration
// names; naming none and no UTF-8, in GB18030.
SheetText ReadSpreadsheetMlBytes(std::string_view bytes, const SheetRequest& request);

SheetText ReadSpreadsheetMlSheet(const std::string& path, const SheetRequest& request);

// "2024-01-15T08:30:00.000", as SpreadsheetML writes a date, as the
// other readers write it: "2024-01-15T08:30:00", "2024-01-15" at
// midnight, "08:30:00" on Excel's day 0 (1899-12-31), which holds a time
// alone; nullopt for text of another form.
std::optional<std::string> SpreadsheetMlDateText(std::string_view text);

} // namespace tallimer::workbook
