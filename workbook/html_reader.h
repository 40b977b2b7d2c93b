#pragma once
// Web pages saved as a spreadsheet (school systems' ".xls" exports): each
// of a page's tables is a sheet, read through libgumbo, the HTML5 parser,
// from the markup html_markup.h cuts out of the page.

#include "workbook/sheet_request.h"
#include "workbook/workbook.h"

#include <string>
#include <string_view>

namespace tallimer::workbook {

// page: the file's bytes, in the encoding its byte-order mark or a meta
// element names, else in UTF-8 when they are valid UTF-8, else in GB18030.
SheetText ReadHtmlBytes(std::string_view page, const SheetRequest& request);

SheetText ReadHtmlSheet(const std::string& path, const SheetRequest& request);

} // namespace tallimer::workbook
