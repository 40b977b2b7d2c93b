#pragma once
// The first stage of reading a table: before any row is read, every input
// becomes one kind of thing, a text that can be read again, in UTF-8 or
// GB18030, whose encoding is known. A stream is copied to a file (the
// input's own doing); a workbook's sheet, UTF-16 text and a table whose
// delimiter is of more than one byte are converted once, to UTF-8 text
// held in the input's place; and the encoding is decided from the text's
// first bytes past ASCII (cli/table_encoding.h). Text given no delimiter
// is read with the one its first lines show (SniffDelimiter).

#include "cli/input.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tallimer::cli {

// How a settled input's rows are to be read.
struct TableSource {
    char delimiter = ',';
    bool gbk = false;
    // A workbook's sheet: where each row of its text stands in the sheet.
    const workbook::SheetText* sheet = nullptr;
};

// The rows from the top within which a table's header is looked for: a
// title, a date or a blank row may stand above it.
inline constexpr std::uint64_t kHeaderSearchRows = 20;

struct SourceOptions {
    // One character, UTF-8; none: ',' or, for UTF-16 text, a tab.
    std::optional<std::string> delimiter;
    // A workbook's sheet: its name or number from 1, hidden sheets
    // counted; empty, the first sheet not hidden that holds the columns
    // (holdsColumns), or the first not hidden when none does.
    std::string sheet;
    // Where a note goes of a delimiter found other than the comma, or of
    // the sheet read; none, it is not made.
    std::vector<std::string>* notes = nullptr;
    // Whether a row, its cells' text trimmed, names every column the run
    // asks for; none, any row does. A sheet holds the columns when one of
    // its first kHeaderSearchRows rows does.
    std::function<bool(const std::vector<std::string>&)> holdsColumns;
};

// The sheets --sheet asks for: one (a name, or a number from 1), several
// between commas, or "all".
struct SheetList {
    bool all = false;
    std::vector<std::string> sheets;

    static SheetList Parse(const std::string& text);
    // Whether each sheet read is a group of its own: "all", or more than
    // one named.
    bool many() const { return all || sheets.size() > 1; }
};

// Puts in the place of each workbook input an input for each sheet the
// list asks for, each holding its sheet as SettleTable would (named sheets
// in the order given; "all": each sheet not hidden that holds the columns
// and a number, in the workbook's order, as a sheet of instructions holds
// none). Inputs that are no workbook stay as they are.
// Gives each input's sheet name, empty for those that stayed. Throws as
// SettleTable does, and ColumnError when "all" finds no sheet that holds
// the columns.
std::vector<std::string> SplitSheets(std::deque<Input>& inputs, const SheetList& list, const SourceOptions& options);

// Settles input for its table to be read; a second call gives what the
// first did. Throws LineError for text that is no table (named with what
// it is, and what to do), ColumnError for a workbook without the sheet
// asked for, InputError when the input cannot be read or copied.
TableSource SettleTable(Input& input, const SourceOptions& options);

} // namespace tallimer::cli
