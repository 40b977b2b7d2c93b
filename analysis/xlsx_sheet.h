#pragma once
// A worksheet of the workbook being filled through libxlsxwriter: every
// text goes in as a text cell (never a formula, whatever it starts with),
// every figure as the number its text states, shown with the text's own
// digits, and every column grows to its longest text.

#include "analysis/analysis.h"

#include <xlsxwriter.h>

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace tallimer::analysis {

// Throws ReportWriteError for libxlsxwriter's refusal to take what (as an
// error message names it), with the one thing the user can do about it.
[[noreturn]] void CannotPut(std::string_view what, lxw_error error);
void CheckPut(lxw_error error, std::string_view what);

// A text of the table as an error message names it: in quotes, on one
// line, cut short (it may be the text that was too long).
std::string Mention(std::string_view text);

// The workbook's cell formats, each made once: libxlsxwriter keeps every
// format it made until the workbook is closed.
class XlsxFormats {
public:
    explicit XlsxFormats(lxw_workbook* book);
    lxw_format* header() const { return header_; }
    lxw_format* number(const std::string& code);

private:
    lxw_workbook* book_;
    lxw_format* header_ = nullptr;
    std::map<std::string, lxw_format*> numbers_;
};

class XlsxSheet {
public:
    // Adds the sheet, named as SubjectSheetNames makes names.
    XlsxSheet(lxw_workbook* book, XlsxFormats& formats, const std::string& name);

    lxw_worksheet* sheet() const { return sheet_; }
    const std::string& name() const { return name_; }

    // A caption of the header row (row 0).
    void Header(lxw_col_t column, const std::string& caption);
    void Text(lxw_row_t row, lxw_col_t column, const std::string& text, lxw_format* format = nullptr);
    // A figure's text as the number it states; a text of no number's
    // shape as it stands; no text, no cell.
    void Figure(lxw_row_t row, lxw_col_t column, const std::string& text);
    void Count(lxw_row_t row, lxw_col_t column, std::uint64_t count);
    // A summary table's cell, as its type says.
    void Cell(lxw_row_t row, lxw_col_t column, const SummaryCell& cell);

    // Freezes the header row, repeats it on every printed page, fits the
    // columns to their texts and a page to the table's width.
    void Finish();

private:
    void Shown(lxw_col_t column, const std::string& text);

    XlsxFormats& formats_;
    std::string name_;
    lxw_worksheet* sheet_ = nullptr;
    std::vector<std::size_t> widths_; // in columns of a digit, by column
};

} // namespace tallimer::analysis
