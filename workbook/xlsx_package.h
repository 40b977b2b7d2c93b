#pragma once
// The parts of an .xlsx package a sheet's reader needs, found the way the
// Open Packaging Conventions lay them out: the package's relationships
// name the workbook part, the workbook's relationships its sheets, shared
// strings and styles.

#include <string>
#include <vector>

namespace tallimer::workbook {

class ZipArchive;

struct XlsxPackage {
    struct Sheet {
        std::string name;
        std::string part; // "xl/worksheets/sheet1.xml"; empty if the workbook names none
        bool hidden = false; // state="hidden" or "veryHidden"
    };
    std::vector<Sheet> sheets; // in the workbook's order
    bool date1904 = false;
    bool fullCalcOnLoad = false; // the formulas' stored values are stale
    std::string sharedStrings; // the part, or empty when there is none
    std::string styles;        // likewise
};

// Throws WorkbookError (Damaged) when the workbook part is missing or not
// well-formed.
XlsxPackage ReadXlsxPackage(const ZipArchive& archive);

// A relationship's target as a part name: relative to the folder of the
// part that names it ("xl/"), or from the package's root if it starts with
// "/"; "." and ".." resolved.
std::string ResolvePartName(const std::string& folder, const std::string& target);

} // namespace tallimer::workbook
