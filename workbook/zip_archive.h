#pragma once
// A workbook's ZIP container (.xlsx, .ods) through libzip, its parts read
// in pieces as they are inflated.

#include "workbook/xml_stream.h"

#include <cstddef>
#include <cstdint>
#include <string>

struct zip;
struct zip_file;

namespace tallimer::workbook {

class ZipArchive {
public:
    // Throws WorkbookError: Unreadable for the system's read errors,
    // Damaged for a file that is no ZIP archive or a damaged one.
    explicit ZipArchive(const std::string& path);
    ~ZipArchive();
    ZipArchive(const ZipArchive&) = delete;
    ZipArchive& operator=(const ZipArchive&) = delete;

    // Part names are compared without regard to case, as the Open
    // Packaging Conventions ask.
    bool Has(const std::string& part) const;

    // Parses the part as XML through handler, a piece at a time, until it
    // ends or the handler stops the stream. Throws WorkbookError (Damaged)
    // for a missing part, a damaged entry or XML that is not well-formed,
    // Unreadable once the parts read from this archive pass kMaxMarkup
    // bytes or kMaxElements elements together: an archive is opened to read
    // one sheet.
    void ParseXml(const std::string& part, XmlHandler& handler, bool namespaces) const;

private:
    zip* archive_;
    mutable XmlBudget budget_;
};

} // namespace tallimer::workbook
