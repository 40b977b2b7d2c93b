/*
 * Reads one sheet of an .ods archive in two steps: the percentage styles of styles.xml, then
 * content.xml with those styles at hand. The content is read by the root's prefixes and, only if
 * these prove unreliable, a second time with namespaces resolved.
 */
#include "workbook/ods_reader.h"

#include "workbook/ods_content.h"
#include "workbook/ods_styles.h"
#include "workbook/sheet_request.h"
#include "workbook/zip_archive.h"

namespace tallimer::workbook {
namespace {

// These end in the separator because Element takes whole qualifiers, as a resolving stream reports
// them.
constexpr std::string_view kStyle = "urn:oasis:names:tc:opendocument:xmlns:style:1.0|";
constexpr std::string_view kNumber = "urn:oasis:names:tc:opendocument:xmlns:datastyle:1.0|";

// styles.xml, read for its data and cell styles alone.
class StylesHandler final : public XmlHandler {
public:
    void StartElement(std::string_view name, const char** attributes) override
    {
        styles.Element(name, attributes, kStyle, kNumber);
    }
    void EndElement(std::string_view) override {}
    void Text(std::string_view) override {}

    OdsPercentStyles styles;
};

// An archive without styles.xml gives an empty set, to which the content's own styles can still be
// added.
OdsPercentStyles ReadStyles(const ZipArchive& archive)
{
    StylesHandler handler;
    if (archive.Has("styles.xml"))
        archive.ParseXml("styles.xml", handler, true);
    return std::move(handler.styles);
}

} // namespace

SheetText ReadOdsSheet(const std::string& path, const SheetRequest& request)
{
    const ZipArchive archive(path);
    const OdsPercentStyles styles = ReadStyles(archive);
    // By the root's prefixes first, as every known writer has them.
    try {
        OdsContentHandler content(request, false, styles);
        // The last argument must agree with the handler's, or no name would match.
        archive.ParseXml("content.xml", content, false);
        if (auto text = content.TakeSheet())
            return std::move(*text);
        throw request.NotFound(content.names());
    } catch (const OdsContentHandler::PrefixesMoved&) {
    }
    // A new handler, as the first one stopped partway with names and styles already gathered. A
    // sheet that is not found does not lead here: that error passes the catch.
    OdsContentHandler content(request, true, styles);
    archive.ParseXml("content.xml", content, true);
    if (auto text = content.TakeSheet())
        return std::move(*text);
    throw request.NotFound(content.names());
}

} // namespace tallimer::workbook
