#include "workbook/ods_reader.h"

#include "workbook/ods_content.h"
#include "workbook/sheet_request.h"
#include "workbook/zip_archive.h"

namespace tallimer::workbook {

SheetText ReadOdsSheet(const std::string& path, const SheetRequest& request)
{
    const ZipArchive archive(path);
    // By the root's prefixes first, as every known writer has them.
    try {
        OdsContentHandler content(request, false);
        archive.ParseXml("content.xml", content, false);
        if (auto text = content.TakeSheet())
            return std::move(*text);
        throw request.NotFound(content.names());
    } catch (const OdsContentHandler::PrefixesMoved&) {
    }
    OdsContentHandler content(request, true);
    archive.ParseXml("content.xml", content, true);
    if (auto text = content.TakeSheet())
        return std::move(*text);
    throw request.NotFound(content.names());
}

} // namespace tallimer::workbook
