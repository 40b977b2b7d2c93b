#include "workbook/xlsx_reader.h"

#include "workbook/date_styles.h"
#include "workbook/shared_strings.h"
#include "workbook/sheet_request.h"
#include "workbook/sheet_text_builder.h"
#include "workbook/workbook_errors.h"
#include "workbook/xlsx_package.h"
#include "workbook/xlsx_sheet.h"
#include "workbook/zip_archive.h"

namespace tallimer::workbook {

SheetText ReadXlsxSheet(const std::string& path, const std::string& sheet)
{
    const ZipArchive archive(path);
    XlsxPackage package = ReadXlsxPackage(archive);
    std::vector<std::string> names;
    for (const XlsxPackage::Sheet& entry : package.sheets)
        names.push_back(entry.name);
    const SheetRequest request(sheet);
    const auto index = request.Choose(names);
    if (!index)
        throw request.NotFound(names);
    XlsxPackage::Sheet& chosen = package.sheets[*index];
    if (chosen.part.empty()) {
        std::string why = "its sheet \"";
        why += chosen.name;
        why += "\" has no part of its own";
        throw Damaged("the workbook", why);
    }

    SharedStrings strings;
    strings.Read(archive, package.sharedStrings);
    DateStyles styles;
    styles.Read(archive, package.styles);
    SheetTextBuilder builder;
    XlsxSheetHandler handler(builder, strings, styles, package.date1904, package.fullCalcOnLoad);
    archive.ParseXml(chosen.part, handler, false);
    return builder.Finish(std::move(chosen.name));
}

} // namespace tallimer::workbook
