#pragma once
// What FreeXL leaves out of an .xls sheet, read from the workbook's BIFF8
// records themselves: the cached results of formulas (numbers, dates,
// text, Booleans, errors), Boolean and error cells, and merged ranges.
// Without them a total computed by a formula, or a class merged down
// over its students, would read as empty.

#include "workbook/cell_reference.h"
#include "workbook/workbook.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tallimer::workbook {

struct BiffSheet {
    struct Cell {
        std::uint32_t row;    // from 0, as FreeXL counts
        std::uint32_t column; // from 0
        std::string text;
        std::optional<CellNote> note;
    };
    std::vector<Cell> cells; // by row, then column
    std::vector<CellRange> merges;
};

// The sheet named sheetName of a BIFF8 workbook stream (the compound
// file's "Workbook"); nullopt for an older BIFF version, which has no
// merged ranges and keeps text in a code page. Throws WorkbookError
// (Damaged) for records that are not valid, or Unreadable for a workbook
// protected by a password.
std::optional<BiffSheet> ReadBiffSheet(std::string_view workbook, std::string_view sheetName);

} // namespace tallimer::workbook
