#pragma once
// Merged ranges filled in: every cell a range covers, other than its
// top-left cell, takes the top-left cell's text and is noted MergedCopy.
// A class name merged down over its class's rows thus stands on each
// student's row, as the teacher sees it.

#include "workbook/cell_reference.h"
#include "workbook/workbook.h"

#include <cstddef>
#include <vector>

namespace tallimer::workbook {

// Rewrites text (its CSV, rows and notes) with the ranges filled in;
// rowStarts holds where each of its rows starts in its CSV. Cells a range
// covers lose what they held, as a spreadsheet program shows them. Throws
// WorkbookError, each judged before any copy is made: Unreadable for a
// range past the grid, text past textLimit or more than cellRoom copies,
// Damaged for ranges that overlap.
void FillMergedCells(SheetText& text, const std::vector<std::size_t>& rowStarts, std::vector<CellRange> ranges,
                     std::size_t textLimit, std::size_t cellRoom);

} // namespace tallimer::workbook
