/*
 * Names the place of a table's row for messages and finds the notes of a workbook's cells. Callers
 * know a row by the line its text starts on; with a sheet, SheetRow turns that line into the
 * sheet's row, which the messages show and the note searches use as key. All searches are binary,
 * so the sheet's rows must be sorted by line, and its notes by row, then column.
 */
#include "cli/row_place.h"

#include "base/messages.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace tallimer::cli {

std::string RowPlace::At(std::uint64_t line, std::optional<std::size_t> column) const
{
    std::string at = inputName_;
    at += ':';
    // A text file has no cells, so column is ignored.
    if (!sheet_) {
        at += std::to_string(line);
        at += ": ";
        return at;
    }
    const std::uint32_t row = SheetRow(line);
    at += std::to_string(row);
    at += ": ";
    at += column ? Tr("sheet %1, cell %2", {sheet_->sheet, CellAddress(*column, row)}) : Tr("sheet %1", {sheet_->sheet});
    at += ": ";
    return at;
}

std::string RowPlace::Labelled(std::uint64_t line, const std::string& label) const
{
    return sheet_ ? Tr("row %1 %2", {std::to_string(SheetRow(line)), label})
                  : Tr("line %1 %2", {std::to_string(line), label});
}

// The sheet's row of the row of its text that starts on line.
std::uint32_t RowPlace::SheetRow(std::uint64_t line) const
{
    const auto& rows = sheet_->rows;
    auto found = std::upper_bound(rows.begin(), rows.end(), line,
                                  [](std::uint64_t at, const workbook::SheetText::Row& row) { return at < row.line; });
    return found == rows.begin() ? 0 : std::prev(found)->sheetRow;
}

std::optional<workbook::CellNote> RowPlace::SheetNoteOf(std::uint64_t line, std::size_t column) const
{
    if (const workbook::NotedCell* cell = NotedCellOf(line, column))
        return cell->note;
    return std::nullopt;
}

const workbook::NotedCell* RowPlace::NotedCellOf(std::uint64_t line, std::size_t column) const
{
    const std::uint32_t row = SheetRow(line);
    const auto& notes = sheet_->notes;
    const auto found = std::lower_bound(notes.begin(), notes.end(), std::pair(row, column),
                                        [](const workbook::NotedCell& cell, const auto& key) {
                                            return std::pair<std::uint32_t, std::size_t>(cell.row, cell.column) < key;
                                        });
    // The search gives the first note not before the key, which may be another cell's.
    if (found != notes.end() && found->row == row && found->column == column)
        return &*found;
    return nullptr;
}

bool RowPlace::SheetHoldsNote(std::uint64_t line, workbook::CellNote note) const
{
    const std::uint32_t row = SheetRow(line);
    const auto& notes = sheet_->notes;
    // A row's notes stand together, so the walk begins at its first and ends where the row
    // changes.
    auto found = std::lower_bound(notes.begin(), notes.end(), row,
                                  [](const workbook::NotedCell& cell, std::uint32_t key) { return cell.row < key; });
    for (; found != notes.end() && found->row == row; ++found)
        if (found->note == note)
            return true;
    return false;
}

std::string CellAddress(std::size_t column, std::uint32_t row)
{
    std::string letters;
    // No letter stands for zero, so 1 is taken off at each step: column 27 starts as n = 28 and
    // gives B, then n = 1 gives A, making AB.
    for (std::size_t n = column + 1; n > 0; n = (n - 1) / 26)
        letters.insert(letters.begin(), static_cast<char>('A' + (n - 1) % 26));
    return letters + std::to_string(row);
}

} // namespace tallimer::cli
