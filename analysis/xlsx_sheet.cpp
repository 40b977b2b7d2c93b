/*
 * Puts texts and numbers into a worksheet and notes how wide its columns must become. Cell hands
 * on to Text, Figure or Count; Count goes through Figure, and Figure falls back to Text when its
 * text is no number. Text and Figure report what they wrote to Shown, and Finish turns the
 * gathered widths into column widths, so it has to come after the last cell. A refusal by
 * libxlsxwriter ends in CannotPut, which throws.
 */
#include "analysis/xlsx_sheet.h"

#include "analysis/cell_text.h"
#include "analysis/figure_cell.h"
#include "analysis/report_write_error.h"
#include "analysis/text_columns.h"
#include "base/utf8.h"

#include <algorithm>
#include <optional>

namespace tallimer::analysis {
namespace {

// Excel's widest column, in the widths of a digit; and the room a bold
// header and the cell's margins take beyond the text.
constexpr std::size_t kMaxColumnWidth = 255;
constexpr std::size_t kColumnMargin = 2;

} // namespace

void CannotPut(std::string_view what, lxw_error error)
{
    std::string message = "cannot put ";
    message += what;
    message += " into the workbook: ";
    message += lxw_strerror(error);
    // libxlsxwriter refuses a cell only for reasons of size, of memory, or
    // of a mistake of ours.
    switch (error) {
    case LXW_ERROR_MAX_STRING_LENGTH_EXCEEDED: message += " Shorten that text in the table."; break;
    case LXW_ERROR_WORKSHEET_INDEX_OUT_OF_RANGE: message += " Split the table into smaller ones."; break;
    case LXW_ERROR_MEMORY_MALLOC_FAILED: message += " Close other programs and try again."; break;
    // Also reached by the validation error that the XlsxSheet constructor passes for a sheet that
    // was not added.
    default: message += " Please report this as a bug."; break;
    }
    throw ReportWriteError(message);
}

void CheckPut(lxw_error error, std::string_view what)
{
    if (error != LXW_NO_ERROR)
        CannotPut(what, error);
}

std::string Mention(std::string_view text)
{
    constexpr std::size_t kShown = 24; // bytes, whole characters
    std::string shown = "\"";
    std::size_t at = 0;
    // The limit is tested before a character is taken, so the last one may run past it: 23 ASCII
    // letters and then a three-byte character give 26 bytes.
    while (at < text.size() && at < kShown) {
        // A malformed byte has length 0 and is taken as one byte; without that the loop would
        // never advance.
        const std::size_t length = std::max<std::size_t>(ReadUtf8(text, at).length, 1);
        for (std::size_t k = at; k < at + length; ++k)
            shown += static_cast<unsigned char>(text[k]) < 0x20 ? ' ' : text[k];
        at += length;
    }
    // Bytes left over mean the text was cut, which the dots show.
    shown += at < text.size() ? "...\"" : "\"";
    return shown;
}

XlsxFormats::XlsxFormats(lxw_workbook* book) : book_(book)
{
    header_ = workbook_add_format(book_);
    if (!header_)
        CannotPut("a format", LXW_ERROR_MEMORY_MALLOC_FAILED);
    format_set_bold(header_);
    format_set_bottom(header_, LXW_BORDER_THIN);
}

lxw_format* XlsxFormats::number(const std::string& code)
{
    // An entry already there is left alone, so a format is made only at the first use of its code.
    auto [it, added] = numbers_.try_emplace(code, nullptr);
    if (added) {
        it->second = workbook_add_format(book_);
        if (!it->second)
            CannotPut("a format", LXW_ERROR_MEMORY_MALLOC_FAILED);
        format_set_num_format(it->second, code.c_str());
    }
    return it->second;
}

XlsxSheet::XlsxSheet(lxw_workbook* book, XlsxFormats& formats, const std::string& name)
    : formats_(formats), name_(name)
{
    sheet_ = workbook_add_worksheet(book, name.c_str());
    // The library returns just a null pointer here, without an error code, so the validation error
    // stands for it.
    if (!sheet_)
        CannotPut("the sheet " + Mention(name), LXW_ERROR_PARAMETER_VALIDATION);
}

void XlsxSheet::Header(lxw_col_t column, const std::string& caption)
{
    Text(0, column, caption, formats_.header());
}

void XlsxSheet::Text(lxw_row_t row, lxw_col_t column, const std::string& text, lxw_format* format)
{
    CheckPut(worksheet_write_string(sheet_, row, column, CellText(text).c_str(), format), Mention(text));
    Shown(column, text);
}

void XlsxSheet::Figure(lxw_row_t row, lxw_col_t column, const std::string& text)
{
    if (text.empty())
        return;
    const std::optional<FigureCell> cell = FigureCellOf(text);
    if (!cell) {
        // Text notes the width itself, hence the return before Shown below.
        Text(row, column, text);
        return;
    }
    CheckPut(worksheet_write_number(sheet_, row, column, cell->value, formats_.number(cell->format)),
             Mention(text));
    Shown(column, text);
}

void XlsxSheet::Count(lxw_row_t row, lxw_col_t column, std::uint64_t count)
{
    // Taking the way of a figure's text gives a count its number format and its column width as
    // well.
    Figure(row, column, std::to_string(count));
}

void XlsxSheet::Cell(lxw_row_t row, lxw_col_t column, const SummaryCell& cell)
{
    switch (cell.type) {
    case SummaryCell::Type::Text:
        Text(row, column, cell.text);
        break;
    case SummaryCell::Type::Figure:
        Figure(row, column, cell.text);
        break;
    case SummaryCell::Type::Count:
        Count(row, column, cell.count);
        break;
    case SummaryCell::Type::Empty:
        break;
    }
}

void XlsxSheet::Finish()
{
    worksheet_freeze_panes(sheet_, 1, 0);
    CheckPut(worksheet_repeat_rows(sheet_, 0, 0), "the header row");
    worksheet_set_landscape(sheet_);
    // One page wide; the 0 lets the height run to as many pages as the rows need.
    worksheet_fit_to_pages(sheet_, 1, 0);
    for (lxw_col_t column = 0; column < widths_.size(); ++column) {
        // A longest text of 10 gives a width of 12, one of 300 is held at 255, and a column
        // without text that lies before a filled one gets the margin alone, 2.
        const std::size_t width = std::min(widths_[column] + kColumnMargin, kMaxColumnWidth);
        CheckPut(worksheet_set_column(sheet_, column, column, static_cast<double>(width), nullptr),
                 "a column width");
    }
}

void XlsxSheet::Shown(lxw_col_t column, const std::string& text)
{
    // Columns may come in any order: a first text in column 3 makes four entries, the earlier ones
    // 0 until they get a text.
    if (column >= widths_.size())
        widths_.resize(column + 1u, 0);
    widths_[column] = std::max(widths_[column], TextColumns(text));
}

} // namespace tallimer::analysis
