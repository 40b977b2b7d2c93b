/*
 * Writes a sheet's cells to one CSV string as they arrive, with commas for the gaps. AddCell
 * checks order and limits before it writes, and StartRow notes each row's CSV line, sheet row and
 * byte offset; sheet rows without text get no line, so the two numberings differ. AddMerge just
 * stores ranges, which Finish fills in last, when the text of all cells is there.
 */
#include "workbook/sheet_text_builder.h"

#include "base/messages.h"
#include "workbook/csv_cells.h"
#include "workbook/merged_cells.h"
#include "workbook/number_format.h"
#include "workbook/text_room.h"
#include "workbook/workbook_errors.h"

#include <algorithm>
#include <utility>

namespace tallimer::workbook {
namespace {

WorkbookError OutOfOrder(std::uint64_t row, std::uint64_t column)
{
    return Damaged("the sheet", Tr("its cell %1 comes after a cell it should come before", {CellName({row, column})}));
}

// The bytes AppendCsvCell writes for text.
std::size_t CsvSize(std::string_view text)
{
    // A quote is doubled and the cell enclosed in two more: a"b has 3 bytes and takes 6.
    std::size_t quotes = 0;
    bool special = false;
    for (const char c : text) {
        quotes += c == '"';
        special |= (c == ',') | (c == '\n') | (c == '\r');
    }
    return special || quotes > 0 ? text.size() + quotes + 2 : text.size();
}

} // namespace

WorkbookError SheetTextBuilder::TooManyMergedRanges()
{
    return PastLimit(Tr("the sheet has more than %1 merged ranges", {std::to_string(kMaxMergedRanges)}));
}

void SheetTextBuilder::AddCell(std::uint64_t row, std::uint64_t column, std::string_view text,
                               std::optional<CellNote> note, int decimals)
{
    // Left before the order check and the count; the commas for the gap come with the next cell
    // that has text.
    if (text.empty())
        return;
    if (row == 0)
        throw Damaged("the sheet", TrNoop("it has a cell in row 0, which no sheet has"));
    if (row > kMaxRows || column >= kMaxColumns)
        throw OutsideTheGrid(row);
    const auto sheetRow = static_cast<std::uint32_t>(row);
    const auto sheetColumn = static_cast<std::uint32_t>(column);
    // row_ starts at 0 and row 0 was refused above, so the first cell always opens a row, and
    // column_ is not read before it is set.
    const bool newRow = sheetRow != row_;
    // The <= refuses the same cell given twice as well.
    if (newRow ? sheetRow < row_ : sheetColumn <= column_)
        throw OutOfOrder(row, column);
    if (++cells_ > kMaxCells)
        throw PastLimit(Tr("the sheet has more than %1 cells with text", {std::to_string(kMaxCells)}));
    // The commas before the cell, the line end before its row and the one
    // Finish adds after the last.
    const std::size_t before = newRow ? sheetColumn + (row_ != 0 ? 1 : 0) : sheetColumn - column_;
    // After column 1, an "x" at column 3 takes 2 commas, 1 byte and the line end to come, 4 in
    // all.
    if (!MakeRoom(text_.csv, before + CsvSize(text) + 1, textLimit_))
        throw TooLarge("the sheet");
    if (newRow)
        StartRow(sheetRow, sheetColumn);
    else
        text_.csv.append(sheetColumn - column_, ',');
    column_ = sheetColumn;
    // A quoted cell may hold line breaks, which move line_ on within the row.
    line_ += AppendCsvCell(text_.csv, text);
    if (note)
        text_.notes.push_back(
            {sheetRow, sheetColumn, *note, static_cast<std::uint8_t>(std::clamp(decimals, 0, kMaxPercentDecimals))});
}

// The offset and line are noted after the previous row's line end and before the leading commas,
// so both mark the row's first byte.
void SheetTextBuilder::StartRow(std::uint32_t row, std::uint32_t column)
{
    if (row_ != 0) {
        text_.csv += '\n';
        ++line_;
    }
    row_ = row;
    rowStarts_.push_back(text_.csv.size());
    text_.rows.push_back({line_, row});
    text_.csv.append(column, ',');
}

void SheetTextBuilder::AddMerge(const CellRange& range)
{
    if (range.last.row > kMaxRows || range.last.column >= kMaxColumns)
        throw OutsideTheGrid(range.last.row);
    if (merges_.size() >= kMaxMergedRanges)
        throw TooManyMergedRanges();
    merges_.push_back(range);
}

SheetText SheetTextBuilder::Finish(std::string sheetName)
{
    if (row_ != 0)
        text_.csv += '\n';
    text_.sheet = std::move(sheetName);
    // The copies may use what is left of the cell limit after the cells already written.
    if (!merges_.empty())
        FillMergedCells(text_, rowStarts_, std::move(merges_), textLimit_, kMaxCells - cells_);
    return std::move(text_);
}

} // namespace tallimer::workbook
