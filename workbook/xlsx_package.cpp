/*
 * Finds the parts of an .xlsx package by following relationships from the root to the workbook and
 * from there to its sheets, shared strings and styles. Two XML handlers gather plain lists first,
 * and ReadXlsxPackage joins them by relationship id once both parts have been parsed. Targets
 * become archive names through ResolvePartName, always against the folder of the part that named
 * them. Entry counts and name lengths are checked while parsing, before anything is stored.
 */
#include "workbook/xlsx_package.h"

#include "workbook/limits.h"
#include "workbook/workbook_errors.h"
#include "workbook/xml_stream.h"
#include "workbook/zip_archive.h"

#include <cstring>
#include <map>
#include <string_view>

namespace tallimer::workbook {
namespace {

struct Relationship {
    std::string type; // the last segment of its type's URI: "worksheet", "styles", ...
    std::string target;
};

// A .rels part: Id -> relationship. External targets (links to other
// files) are left out.
class RelationshipsHandler final : public XmlHandler {
public:
    void StartElement(std::string_view name, const char** attributes) override
    {
        if (LocalName(name) != "Relationship")
            return;
        const char* id = Attribute(attributes, "Id");
        const char* type = Attribute(attributes, "Type");
        const char* target = Attribute(attributes, "Target");
        const char* mode = Attribute(attributes, "TargetMode");
        if (!id || !type || !target || (mode && std::string_view(mode) == "External"))
            return;
        // Checked before the insertion, so the map holds at most kMaxEntries relationships.
        if (relationships.size() >= kMaxEntries)
            throw TooManyEntries();
        const std::string_view uri(type);
        CheckNamesText(namesText_, std::strlen(id) + uri.size() + std::strlen(target));
        // A type without a slash is kept whole, since rfind then gives npos and npos + 1 is 0. A
        // repeated Id replaces the earlier relationship.
        relationships[id] = {std::string(uri.substr(uri.rfind('/') + 1)), target};
    }
    void EndElement(std::string_view) override {}
    void Text(std::string_view) override {}

    std::map<std::string, Relationship> relationships;

private:
    std::size_t namesText_ = 0;
};

class WorkbookHandler final : public XmlHandler {
public:
    struct Entry {
        std::string name;
        std::string relationship;
        bool hidden = false;
    };

    void StartElement(std::string_view name, const char** attributes) override
    {
        const std::string_view local = LocalName(name);
        if (local == "workbookPr") {
            // Both flags stay false when the attribute is absent, and only "1" and "true" set
            // them.
            const char* value = Attribute(attributes, "date1904");
            date1904 = value && (std::string_view(value) == "1" || std::string_view(value) == "true");
        } else if (local == "calcPr") {
            const char* value = Attribute(attributes, "fullCalcOnLoad");
            fullCalcOnLoad = value && (std::string_view(value) == "1" || std::string_view(value) == "true");
        } else if (local == "sheet") {
            const char* sheetName = Attribute(attributes, "name");
            const char* id = Attribute(attributes, "id");
            if (sheets.size() >= kMaxEntries)
                throw TooManyEntries();
            CheckNamesText(namesText_, (sheetName ? std::strlen(sheetName) : 0) + (id ? std::strlen(id) : 0));
            const char* state = Attribute(attributes, "state");
            const bool hidden = state && (std::string_view(state) == "hidden" || std::string_view(state) == "veryHidden");
            // A sheet without a name or id is still added, with an empty string in its place, so
            // that positions in the list stay those of the workbook; ReadXlsxSheet reports such a
            // position as the sheet's index.
            sheets.push_back({sheetName ? sheetName : "", id ? id : "", hidden});
        }
    }
    void EndElement(std::string_view) override {}
    void Text(std::string_view) override {}

    std::vector<Entry> sheets;
    bool date1904 = false;
    bool fullCalcOnLoad = false;

private:
    std::size_t namesText_ = 0;
};

// A part that is not in the archive gives an empty map rather than an error, which is what lets
// WorkbookPart fall back to the usual name.
std::map<std::string, Relationship> ReadRelationships(const ZipArchive& archive, const std::string& part)
{
    RelationshipsHandler handler;
    if (archive.Has(part))
        archive.ParseXml(part, handler, false);
    return std::move(handler.relationships);
}

// Keeps the trailing slash: "xl/workbook.xml" gives "xl/". A name without a slash gives an empty
// folder, the package's root, because npos + 1 is 0.
std::string FolderOf(const std::string& part) { return part.substr(0, part.rfind('/') + 1); }

// The workbook part, as the package's relationships name it; a package
// without them is taken to follow Excel's layout.
std::string WorkbookPart(const ZipArchive& archive)
{
    // The map is ordered by Id, so of several officeDocument relationships the one with the
    // smallest Id is taken, not the first in the file.
    for (const auto& [id, relationship] : ReadRelationships(archive, "_rels/.rels"))
        if (relationship.type == "officeDocument")
            return ResolvePartName("", relationship.target);
    return "xl/workbook.xml";
}

// "xl/workbook.xml" gives "xl/_rels/workbook.xml.rels".
std::string RelationshipsPartOf(const std::string& part)
{
    std::string rels = FolderOf(part);
    rels += "_rels/";
    rels += part.substr(part.rfind('/') + 1);
    rels += ".rels";
    return rels;
}

} // namespace

// Splits the path at its slashes and keeps a stack of segments, from which ".." removes the last.
// Folder "xl/" with target "../data/./a.xml" gives xl, then nothing, then data and a.xml, so
// "data/a.xml". A ".." at the root is dropped, and so are the empty segments of doubled slashes.
std::string ResolvePartName(const std::string& folder, const std::string& target)
{
    const std::string path = !target.empty() && target[0] == '/' ? target.substr(1) : folder + target;
    // The segments are views into path, which therefore has to stay alive and unchanged until they
    // are joined below.
    std::vector<std::string_view> segments;
    std::string_view rest(path);
    while (!rest.empty()) {
        const std::size_t slash = rest.find('/');
        const std::string_view segment = rest.substr(0, slash);
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
        if (segment == "..") {
            if (!segments.empty())
                segments.pop_back();
        } else if (!segment.empty() && segment != ".") {
            segments.push_back(segment);
        }
    }
    std::string name;
    for (const std::string_view segment : segments) {
        if (!name.empty())
            name += '/';
        name += segment;
    }
    return name;
}

XlsxPackage ReadXlsxPackage(const ZipArchive& archive)
{
    const std::string workbookPart = WorkbookPart(archive);
    WorkbookHandler workbook;
    archive.ParseXml(workbookPart, workbook, false);
    const std::map<std::string, Relationship> relationships =
        ReadRelationships(archive, RelationshipsPartOf(workbookPart));
    const std::string folder = FolderOf(workbookPart);

    XlsxPackage package;
    package.date1904 = workbook.date1904;
    package.fullCalcOnLoad = workbook.fullCalcOnLoad;
    // An id with no relationship leaves the part empty instead of failing here, so one such sheet
    // does not keep the others from being read; ReadXlsxSheet throws only if that sheet is the one
    // chosen.
    for (auto& [name, id, hidden] : workbook.sheets) {
        const auto it = relationships.find(id);
        std::string part = it == relationships.end() ? std::string() : ResolvePartName(folder, it->second.target);
        package.sheets.push_back({std::move(name), std::move(part), hidden});
    }
    // Should a type occur twice, the relationship with the greatest Id wins, as later ones
    // overwrite earlier ones.
    for (const auto& [id, relationship] : relationships) {
        if (relationship.type == "sharedStrings")
            package.sharedStrings = ResolvePartName(folder, relationship.target);
        else if (relationship.type == "styles")
            package.styles = ResolvePartName(folder, relationship.target);
    }
    return package;
}

} // namespace tallimer::workbook
