#include "workbook/workbook.h"

#include "base/messages.h"
#include "workbook/html_reader.h"
#include "workbook/mapped_file.h"
#include "workbook/ods_reader.h"
#include "workbook/sheet_request.h"
#include "workbook/spreadsheet_ml.h"
#include "workbook/workbook_errors.h"
#include "workbook/xls_reader.h"
#include "workbook/xlsx_reader.h"

#include <string_view>

namespace tallimer::workbook {
namespace {

// The first bytes of a ZIP archive (.xlsx, .ods) and of a compound file
// (.xls, and any Office file protected by a password).
constexpr std::string_view kZipMagic("PK\x03\x04", 4);
constexpr std::string_view kCompoundMagic("\xd0\xcf\x11\xe0\xa1\xb1\x1a\xe1", 8);

// The file's first bytes, after the system's own reason for a file that
// cannot be read (no such file, no permission, a folder), the same for
// every format: libzip and the .xls container would each word it their own way, or not
// at all.
std::string Signature(const std::string& path)
{
    return std::string(MappedFile(path).bytes().substr(0, kCompoundMagic.size()));
}

// A workbook of another kind than its name says, most often an .xls
// renamed, or a workbook protected by a password (which Excel keeps in a
// compound file whatever its name): said so, rather than called damaged.
void CheckKind(const std::string& signature, Format format)
{
    std::string message;
    if (format != Format::Xls && signature == kCompoundMagic) {
        const char* kind = format == Format::Xlsx ? ".xlsx" : ".ods";
        message = Tr("the file is no %1 workbook but an Excel 97-2003 one, or one protected by a password; open it in "
                     "a spreadsheet program and save it as %1 without a password",
                     {kind});
    } else if (format == Format::Xls && signature.substr(0, kZipMagic.size()) == kZipMagic) {
        message = Tr("the file is no Excel 97-2003 workbook but an .xlsx or .ods one; name it so, or open it in a "
                     "spreadsheet program and save it as .xls");
    } else {
        return;
    }
    throw WorkbookError(WorkbookError::Kind::Damaged, message);
}

} // namespace

SheetText ReadSheet(const std::string& path, Format format, const std::string& sheet, std::size_t from)
{
    const SheetRequest request(sheet, from);
    CheckKind(Signature(path), format);
    switch (format) {
    case Format::Xlsx:
        return ReadXlsxSheet(path, request);
    case Format::Ods:
        return ReadOdsSheet(path, request);
    case Format::Xls:
        return ReadXlsSheet(path, request);
    case Format::Html:
        return ReadHtmlSheet(path, request);
    case Format::SpreadsheetMl:
        return ReadSpreadsheetMlSheet(path, request);
    }
    throw WorkbookError(WorkbookError::Kind::Unreadable, Tr("the workbook's format is not known"));
}

} // namespace tallimer::workbook
