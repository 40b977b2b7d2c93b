#pragma once
// One sheet of a spreadsheet workbook (.xlsx, .ods, .xls, a web page's
// table or an Excel 2003 XML workbook) as the text of a
// comma-separated table, so that the table reader reads a workbook exactly
// as it reads the same sheet saved as CSV; with where each of its rows
// stands in the sheet, and which cells held no plain text or number, for
// the reader's messages.

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace tallimer::workbook {

// What a cell held that its text alone does not say.
enum class CellNote : std::uint8_t {
    Date,       // a date or time (the text is its ISO 8601 form)
    Boolean,    // TRUE or FALSE
    Error,      // a formula's error value, such as #DIV/0!
    MergedCopy, // a cell covered by a merged range: the text is the range's
    // A formula whose value was never computed (its writer stored none, or
    // 0 and asked for a recalculation on opening): the text is the stored
    // value, or the formula when none was stored.
    Uncalculated,
    Percent, // a number shown as a percentage: the text is the number (0.85)
    // A number a formula sums a range of cells up to (AVERAGE, SUM, MAX
    // ...), as a summary row's cells are: the text is the number.
    RangeSummary,
};

struct NotedCell {
    std::uint32_t row = 0;    // the sheet's row number, from 1
    std::uint32_t column = 0; // from 0 (A)
    CellNote note = CellNote::Date;
    // Of a percentage: the decimals its number format shows it with.
    std::uint8_t decimals = 0;
};

// A sheet as its workbook lists it.
struct SheetEntry {
    std::string name;
    bool hidden = false; // hidden, or "very hidden" (only a macro shows it)
};

struct SheetText {
    std::string sheet; // the sheet's name, UTF-8
    std::size_t index = 0; // its place among the workbook's sheets, from 0
    // The sheet's rows that hold a cell with text, in order, as UTF-8 CSV:
    // ',' between cells, a cell that holds ',', '"', CR or LF in double
    // quotes with its quotes doubled, every row ended by "\n", no empty
    // cells after a row's last cell with text.
    std::string csv;
    // For each row of csv, in order: the line of csv it starts on (from 1)
    // and its row number in the sheet (from 1).
    struct Row {
        std::uint64_t line = 0;
        std::uint32_t sheetRow = 0;
    };
    std::vector<Row> rows;
    // The cells that are not plain text or numbers, sorted by row, then
    // column.
    std::vector<NotedCell> notes;
};

// Why a workbook could not be read. The message is one line, in English,
// and says what to do; it does not name the file (the caller does).
class WorkbookError : public std::runtime_error {
public:
    enum class Kind {
        Unreadable, // a read error of the system, or a file too large
        Damaged,    // not a valid workbook of its kind
        NoSheet,    // no sheet of the name or number asked for
    };
    WorkbookError(Kind kind, const std::string& message) : std::runtime_error(message), kind_(kind) {}
    Kind kind() const { return kind_; }

private:
    Kind kind_;
};

// Html: a web page whose tables are the sheets; SpreadsheetMl: an Excel
// 2003 XML workbook. Both are what school systems save as ".xls".
enum class Format { Xlsx, Ods, Xls, Html, SpreadsheetMl };

// Reads one sheet of the workbook at path: sheet is its name, or its number
// from 1 in the workbook's order, hidden sheets counted; empty, the first
// sheet not hidden whose index is from or later. A hidden sheet (an
// office's import or template sheet) is read only when named. Throws
// WorkbookError; NoSheet when there is no such sheet.
SheetText ReadSheet(const std::string& path, Format format, const std::string& sheet, std::size_t from = 0);

} // namespace tallimer::workbook
