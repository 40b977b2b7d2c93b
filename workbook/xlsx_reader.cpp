/*
 * Reads one sheet of an .xlsx file: the package gives the list of sheets, the request chooses one,
 * and that sheet's XML is streamed through XlsxSheetHandler into a SheetTextBuilder.
 */
#include "workbook/xlsx_reader.h"

#include "base/messages.h"
#include "workbook/date_styles.h"
#include "workbook/shared_strings.h"
#include "workbook/sheet_request.h"
#include "workbook/sheet_text_builder.h"
#include "workbook/workbook_errors.h"
#include "workbook/xlsx_package.h"
#include "workbook/xlsx_sheet.h"
#include "workbook/zip_archive.h"

namespace tallimer::workbook {

SheetText ReadXlsxSheet(const std::string& path, const SheetRequest& request)
{
    const ZipArchive archive(path);
    XlsxPackage package = ReadXlsxPackage(archive);
    std::vector<SheetEntry> sheets;
    std::vector<std::string> names;
    for (const XlsxPackage::Sheet& entry : package.sheets) {
        sheets.push_back({entry.name, entry.hidden});
        names.push_back(entry.name);
    }
    // The index counts hidden sheets too, so it fits package.sheets directly.
    const auto index = request.Choose(sheets);
    if (!index)
        throw request.NotFound(names);
    XlsxPackage::Sheet& chosen = package.sheets[*index];
    if (chosen.part.empty()) {
        throw Damaged("the workbook", Tr("its sheet \"%1\" has no part of its own", {chosen.name}));
    }

    // Shared strings and styles must be complete before the sheet is parsed, because the handler
    // looks them up as each cell ends.
    SharedStrings strings;
    strings.Read(archive, package.sharedStrings);
    DateStyles styles;
    styles.Read(archive, package.styles);
    SheetTextBuilder builder;
    XlsxSheetHandler handler(builder, strings, styles, package.date1904, package.fullCalcOnLoad);
    archive.ParseXml(chosen.part, handler, false);
    // The name can be moved out here, since nothing reads chosen.name afterwards.
    SheetText text = builder.Finish(std::move(chosen.name));
    text.index = *index;
    return text;
}

} // namespace tallimer::workbook
