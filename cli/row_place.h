#pragma once
// Where a row of a table stands, for messages: its input's line, or in a
// workbook's sheet its row and cell; and what a workbook's cell held
// beyond its text.

#include "workbook/workbook.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace tallimer::cli {

class RowPlace {
public:
    // sheet: the workbook's sheet the text was made of; none for a text
    // file.
    RowPlace(std::string inputName, const workbook::SheetText* sheet) : inputName_(std::move(inputName)), sheet_(sheet)
    {
    }

    // "FILE:LINE: ", or in a workbook "FILE:ROW: sheet 成绩: ", and with a
    // column its cell, "FILE:5: sheet 成绩, cell D5: ", for the row that
    // starts on line.
    std::string At(std::uint64_t line, std::optional<std::size_t> column = std::nullopt) const;

    // What the row's cell in column held beyond its text, if anything.
    std::optional<workbook::CellNote> NoteOf(std::uint64_t line, std::size_t column) const
    {
        if (!sheet_ || sheet_->notes.empty()) [[likely]]
            return std::nullopt;
        return SheetNoteOf(line, column);
    }

    // The decimals the row's cell in column shows its percentage with.
    int PercentDecimalsOf(std::uint64_t line, std::size_t column) const
    {
        const workbook::NotedCell* cell = sheet_ ? NotedCellOf(line, column) : nullptr;
        return cell && cell->note == workbook::CellNote::Percent ? cell->decimals : 0;
    }

    // Whether a cell of the row that starts on line holds note.
    bool HoldsNote(std::uint64_t line, workbook::CellNote note) const
    {
        if (!sheet_ || sheet_->notes.empty()) [[likely]]
            return false;
        return SheetHoldsNote(line, note);
    }

    // "line 12 平均分" or, in a workbook, "row 12 平均分": the row that
    // starts on line, with a label.
    std::string Labelled(std::uint64_t line, const std::string& label) const;

    bool inSheet() const { return sheet_ != nullptr; }

private:
    std::uint32_t SheetRow(std::uint64_t line) const;
    std::optional<workbook::CellNote> SheetNoteOf(std::uint64_t line, std::size_t column) const;
    const workbook::NotedCell* NotedCellOf(std::uint64_t line, std::size_t column) const;
    bool SheetHoldsNote(std::uint64_t line, workbook::CellNote note) const;

    std::string inputName_;
    const workbook::SheetText* sheet_;
};

// A cell's address in a sheet: column 3 (from 0) of row 5 is "D5".
std::string CellAddress(std::size_t column, std::uint32_t row);

} // namespace tallimer::cli
