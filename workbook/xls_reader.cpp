/*
 * Builds a SheetText from an Excel 5.0-2003 file in two steps: ReadBiffSheet turns the workbook
 * stream into cells and merges, then a SheetTextBuilder takes those in, cells before merges, and
 * is finished with the sheet's name.
 */
#include "workbook/xls_reader.h"

#include "base/messages.h"
#include "workbook/biff_sheet.h"
#include "workbook/compound_file.h"
#include "workbook/mapped_file.h"
#include "workbook/sheet_text_builder.h"
#include "workbook/workbook_errors.h"

#include <optional>

namespace tallimer::workbook {

SheetText ReadXlsBytes(std::string_view file, const SheetRequest& request)
{
    const CompoundFile container(file);
    // Excel 97 and later write "Workbook"; Excel 5.0 and 95 wrote "Book",
    // and a workbook saved for both keeps both, the newer one complete.
    std::optional<std::string> stream = container.Stream("Workbook");
    if (!stream)
        stream = container.Stream("Book");
    if (!stream)
        throw Damaged("the workbook", TrNoop("it holds no workbook"));
    const BiffSheet records = ReadBiffSheet(*stream, request);
    SheetTextBuilder builder;
    // The records count rows from 0 and the builder from 1, so row 0 is passed as 1; the 64-bit
    // one widens the row before the addition.
    for (const BiffSheet::Cell& cell : records.cells)
        builder.AddCell(cell.row + std::uint64_t{1}, cell.column, cell.text, cell.note, cell.decimals);
    for (const CellRange& range : records.merges)
        builder.AddMerge(range);
    SheetText text = builder.Finish(records.name);
    text.index = records.index;
    return text;
}

SheetText ReadXlsSheet(const std::string& path, const SheetRequest& request)
{
    // The mapping must outlive the call, because ReadXlsBytes works on a view of its bytes.
    const MappedFile file(path);
    return ReadXlsBytes(file.bytes(), request);
}

} // namespace tallimer::workbook
