#pragma once
// Builds a sheet's SheetText from its cells, handed over in the order a
// sheet stores them: rows downwards, each row's cells from left to right.
// Each reader only finds cells and their texts; the CSV form, the row map,
// the notes, the merged ranges and the limits are kept here, once for all.

#include "workbook/cell_reference.h"
#include "workbook/limits.h"
#include "workbook/workbook.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tallimer::workbook {

class SheetTextBuilder {
public:
    // textLimit bounds the CSV text; tests set a small one.
    explicit SheetTextBuilder(std::size_t textLimit = kTextLimit) : textLimit_(textLimit) {}

    // A cell at row (from 1) and column (from 0). An empty text is passed
    // over. Throws WorkbookError: Unreadable for a cell past the grid, text
    // past the limit (judged before it is taken) or a cell past kMaxCells,
    // Damaged for a cell out of order. decimals: a percentage's, as its
    // number format shows it.
    void AddCell(std::uint64_t row, std::uint64_t column, std::string_view text,
                 std::optional<CellNote> note = std::nullopt, int decimals = 0);

    // A merged range, in any order: its covered cells get its top-left
    // cell's text when the sheet is finished. Throws WorkbookError
    // (Unreadable) as the range arrives for one past the grid or past
    // kMaxMergedRanges; ranges that overlap, or whose copies would pass
    // the limits, are refused by Finish before any copy is made.
    void AddMerge(const CellRange& range);

    // The error for a sheet past kMaxMergedRanges, for readers that keep
    // ranges of their own before they hand them over.
    static WorkbookError TooManyMergedRanges();

    // The text so far with the merged ranges filled in; the builder is
    // spent.
    SheetText Finish(std::string sheetName);

private:
    void StartRow(std::uint32_t row, std::uint32_t column);

    std::size_t textLimit_;
    SheetText text_;
    std::vector<std::size_t> rowStarts_; // where each row of text_.csv starts
    std::vector<CellRange> merges_;
    std::size_t cells_ = 0;              // cells with text so far
    std::uint32_t row_ = 0;              // the row being written; 0 before the first
    std::uint32_t column_ = 0;           // its last cell written
    std::uint64_t line_ = 1;             // the line the CSV's next character is on
};

} // namespace tallimer::workbook
