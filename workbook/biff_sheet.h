#pragma once
// One sheet of an Excel 5.0-2003 workbook stream (BIFF5, the compound
// file's "Book", or BIFF8, its "Workbook"), read from its records: every
// kind of cell (numbers, text in all its records, the cached results of
// formulas, Booleans and errors), the shared strings, the merged ranges,
// the sheets' names and whether each is hidden. Every length is checked
// against its record and every record against its stream; and the
// sheet's records against each other (its stated size, its rows, its
// index of rows, the count of shared strings), so that a damaged workbook
// is named damaged rather than read as one with fewer students.

#include "workbook/cell_reference.h"
#include "workbook/sheet_request.h"
#include "workbook/workbook.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tallimer::workbook {

struct BiffSheet {
    struct Cell {
        std::uint32_t row;    // from 0
        std::uint32_t column; // from 0
        std::string text;     // never empty
        std::optional<CellNote> note;
        int decimals = 0; // a percentage's, as its format shows it
    };
    std::string name;
    std::size_t index = 0; // its place among the workbook's sheets, from 0
    bool hidden = false; // hidden, or "very hidden" (only a macro shows it)
    std::vector<Cell> cells; // by row, then column
    std::vector<CellRange> merges;
};

// A sheet as the workbook lists it.
struct BiffSheetEntry {
    std::string name;
    bool hidden = false;
};

// The sheets of the workbook stream, in its order. Throws WorkbookError as
// ReadBiffSheet does.
std::vector<BiffSheetEntry> ReadBiffSheetList(std::string_view workbook);

// The sheet of the workbook stream that request asks for. Throws
// WorkbookError: Damaged for records that are not valid, Unreadable for a
// workbook protected by a password, NoSheet for no such sheet.
BiffSheet ReadBiffSheet(std::string_view workbook, const SheetRequest& request);

} // namespace tallimer::workbook
