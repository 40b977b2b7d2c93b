#include "workbook/xls_reader.h"

#include "base/messages.h"
#include "workbook/biff_sheet.h"
#include "workbook/compound_file.h"
#include "workbook/limits.h"
#include "workbook/number_format.h"
#include "workbook/sheet_request.h"
#include "workbook/sheet_text_builder.h"
#include "workbook/workbook_errors.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <freexl.h>
#include <new>
#include <optional>
#include <string_view>
#include <vector>

namespace tallimer::workbook {
namespace {

std::string_view FreexlReason(int code)
{
    switch (code) {
    case FREEXL_INVALID_CFBF_HEADER:
    case FREEXL_CFBF_INVALID_SIGNATURE:
        return "it is no Excel 97-2003 workbook";
    case FREEXL_CFBF_READ_ERROR:
    case FREEXL_CFBF_SEEK_ERROR:
        return "it ends before its last part";
    case FREEXL_CFBF_INVALID_SECTOR_SIZE:
    case FREEXL_CFBF_EMPTY_FAT_CHAIN:
    case FREEXL_CFBF_ILLEGAL_FAT_ENTRY:
    case FREEXL_INVALID_MINI_STREAM:
    case FREEXL_CFBF_ILLEGAL_MINI_FAT_ENTRY:
        return "its container's table of parts is not valid";
    case FREEXL_BIFF_WORKBOOK_NOT_FOUND:
        return "it holds no workbook";
    case FREEXL_BIFF_INVALID_BOF:
    case FREEXL_BIFF_INVALID_SST:
    case FREEXL_BIFF_ILLEGAL_SST_INDEX:
    case FREEXL_ILLEGAL_RK_VALUE:
    case FREEXL_ILLEGAL_CELL_ROW_COL:
    case FREEXL_CRAFTED_FILE:
        return "its records are not valid";
    case FREEXL_INVALID_CHARACTER:
    case FREEXL_UNSUPPORTED_CHARSET:
        return "its text is in an encoding that cannot be read";
    default:
        return "FreeXL cannot read it";
    }
}

WorkbookError FreexlError(int code)
{
    if (code == FREEXL_INSUFFICIENT_MEMORY)
        throw std::bad_alloc();
    if (code == FREEXL_FILE_NOT_FOUND)
        return SystemError(ENOENT);
    std::string why(FreexlReason(code));
    why += " (FreeXL error ";
    why += std::to_string(code);
    why += ')';
    return Damaged("the workbook", why);
}

void Check(int code)
{
    if (code != FREEXL_OK)
        throw FreexlError(code);
}

class Workbook {
public:
    explicit Workbook(const std::string& path)
    {
        const int code = freexl_open(path.c_str(), &handle_);
        if (code != FREEXL_OK) {
            freexl_close(handle_); // FreeXL asks for it even after a failure
            throw FreexlError(code);
        }
    }
    ~Workbook() { freexl_close(handle_); }
    Workbook(const Workbook&) = delete;
    Workbook& operator=(const Workbook&) = delete;

    unsigned Info(unsigned short what) const
    {
        unsigned value = 0;
        Check(freexl_get_info(handle_, what, &value));
        return value;
    }

    std::vector<std::string> SheetNames() const
    {
        std::vector<std::string> names;
        const unsigned count = Info(FREEXL_BIFF_SHEET_COUNT);
        for (unsigned i = 0; i < count; ++i) {
            const char* name = nullptr;
            Check(freexl_get_worksheet_name(handle_, static_cast<unsigned short>(i), &name));
            names.emplace_back(name ? name : "");
        }
        return names;
    }

    const void* handle() const { return handle_; }

private:
    const void* handle_ = nullptr;
};

// The cell's text, in buffer where it must be made; empty for an empty
// cell.
std::string_view CellText(const FreeXL_CellValue& value, char (&buffer)[64], std::optional<CellNote>& note)
{
    note.reset();
    switch (value.type) {
    case FREEXL_CELL_INT: {
        const auto end = std::to_chars(buffer, buffer + sizeof buffer, value.value.int_value).ptr;
        return std::string_view(buffer, static_cast<std::size_t>(end - buffer));
    }
    case FREEXL_CELL_DOUBLE: {
        // The shortest text that reads back as the same number, to the
        // digits a spreadsheet holds.
        const auto end = std::to_chars(buffer, buffer + sizeof buffer, value.value.double_value).ptr;
        const std::string shown = ShownNumber(std::string_view(buffer, static_cast<std::size_t>(end - buffer)));
        const std::size_t size = std::min(shown.size(), sizeof buffer - 1);
        shown.copy(buffer, size);
        return std::string_view(buffer, size);
    }
    case FREEXL_CELL_TEXT:
    case FREEXL_CELL_SST_TEXT:
        return value.value.text_value ? value.value.text_value : "";
    case FREEXL_CELL_DATE:
    case FREEXL_CELL_TIME:
        note = CellNote::Date;
        return value.value.text_value ? value.value.text_value : "";
    case FREEXL_CELL_DATETIME: {
        // FreeXL's "2024-02-20 08:30:00" in ISO 8601's form, as the other
        // readers give it.
        note = CellNote::Date;
        const std::string_view text = value.value.text_value ? value.value.text_value : "";
        const std::size_t length = std::min(text.size(), sizeof buffer);
        std::memcpy(buffer, text.data(), length);
        if (length > 10 && buffer[10] == ' ')
            buffer[10] = 'T';
        return std::string_view(buffer, length);
    }
    default:
        return {};
    }
}

// What FreeXL leaves out of the sheet (formula results, Boolean and
// error cells, merged ranges), from the workbook's records; nullopt for a
// workbook older than Excel 97, whose stream goes by another name.
std::optional<BiffSheet> BiffRecordsOf(const std::string& path, const std::string& sheet)
{
    const std::optional<std::string> stream = ReadCompoundStream(path, "Workbook");
    if (!stream)
        return std::nullopt;
    return ReadBiffSheet(*stream, sheet);
}

// FreeXL's cells, row by row, and in their places what it leaves out.
void AddCells(const Workbook& workbook, unsigned rows, unsigned short columns,
              const std::vector<BiffSheet::Cell>& extra, SheetTextBuilder& builder)
{
    auto next = extra.begin();
    const auto addExtraBefore = [&](std::uint32_t row, std::uint32_t column) {
        for (; next != extra.end() && (next->row < row || (next->row == row && next->column < column)); ++next)
            builder.AddCell(next->row + std::uint64_t{1}, next->column, next->text, next->note);
    };
    char buffer[64];
    std::optional<CellNote> note;
    for (unsigned row = 0; row < rows; ++row) {
        for (unsigned short column = 0; column < columns; ++column) {
            addExtraBefore(row, column);
            if (next != extra.end() && next->row == row && next->column == column) {
                builder.AddCell(row + std::uint64_t{1}, column, next->text, next->note);
                ++next;
                continue;
            }
            FreeXL_CellValue value;
            Check(freexl_get_cell_value(workbook.handle(), row, column, &value));
            builder.AddCell(row + std::uint64_t{1}, column, CellText(value, buffer, note), note);
        }
    }
    addExtraBefore(kMaxRows, 0);
}

} // namespace

SheetText ReadXlsSheet(const std::string& path, const std::string& sheet)
{
    const Workbook workbook(path);
    if (workbook.Info(FREEXL_BIFF_PASSWORD) == FREEXL_BIFF_OBFUSCATED)
        throw WorkbookError(WorkbookError::Kind::Unreadable,
                            Tr("the workbook is protected by a password; open it in a spreadsheet program and save it without one"));
    std::vector<std::string> names = workbook.SheetNames();
    // No program saves an .xls without a sheet: none read is a damaged
    // file (a sector chain that loops, for FreeXL), not one to add scores
    // to. The container's own reading names the damage where it can.
    if (names.empty()) {
        (void)ReadCompoundStream(path, "Workbook");
        throw Damaged("the workbook", "no sheet of it can be read");
    }
    const SheetRequest request(sheet);
    const auto index = request.Choose(names);
    if (!index)
        throw request.NotFound(names);
    Check(freexl_select_active_worksheet(workbook.handle(), static_cast<unsigned short>(*index)));
    unsigned rows = 0;
    unsigned short columns = 0;
    Check(freexl_worksheet_dimensions(workbook.handle(), &rows, &columns));
    if (rows > kMaxRows || columns > kMaxColumns)
        throw OutsideTheGrid(rows);

    const std::optional<BiffSheet> records = BiffRecordsOf(path, names[*index]);
    static const std::vector<BiffSheet::Cell> kNone;
    SheetTextBuilder builder;
    AddCells(workbook, rows, columns, records ? records->cells : kNone, builder);
    if (records)
        for (const CellRange& range : records->merges)
            builder.AddMerge(range);
    return builder.Finish(std::move(names[*index]));
}

} // namespace tallimer::workbook
