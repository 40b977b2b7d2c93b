#include "workbook/sheet_text_builder.h"

#include "workbook/csv_cells.h"
#include "workbook/merged_cells.h"
#include "workbook/workbook_errors.h"

#include <utility>

namespace tallimer::workbook {
namespace {

WorkbookError OutOfOrder(std::uint64_t row, std::uint64_t column)
{
    std::string why = "its cell ";
    why += CellName({row, column});
    why += " comes after a cell it should come before";
    return Damaged("the sheet", why);
}

} // namespace

void SheetTextBuilder::AddCell(std::uint64_t row, std::uint64_t column, std::string_view text,
                               std::optional<CellNote> note)
{
    if (text.empty())
        return;
    if (row == 0)
        throw Damaged("the sheet", "it has a cell in row 0, which no sheet has");
    if (row > kMaxRows || column >= kMaxColumns)
        throw OutsideTheGrid(row);
    const auto sheetRow = static_cast<std::uint32_t>(row);
    const auto sheetColumn = static_cast<std::uint32_t>(column);
    if (sheetRow != row_) {
        if (sheetRow < row_)
            throw OutOfOrder(row, column);
        StartRow(sheetRow, sheetColumn);
    } else {
        if (sheetColumn <= column_)
            throw OutOfOrder(row, column);
        text_.csv.append(sheetColumn - column_, ',');
    }
    column_ = sheetColumn;
    line_ += AppendCsvCell(text_.csv, text);
    if (note)
        text_.notes.push_back({sheetRow, sheetColumn, *note});
    if (text_.csv.size() > textLimit_)
        throw TooLarge("the sheet");
}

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
    merges_.push_back(range);
}

SheetText SheetTextBuilder::Finish(std::string sheetName)
{
    if (row_ != 0)
        text_.csv += '\n';
    text_.sheet = std::move(sheetName);
    if (!merges_.empty())
        FillMergedCells(text_, rowStarts_, std::move(merges_), textLimit_);
    return std::move(text_);
}

} // namespace tallimer::workbook
