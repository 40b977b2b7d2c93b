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

// Settles input for its table to be read; a second call gives what the
// first did. Throws LineError for text that is no table (named with what
// it is, and what to do), ColumnError for a workbook without the sheet
// asked for, InputError when the input cannot be read or copied.
TableSource SettleTable(Input& input, const SourceOptions& options);

} // namespace tallimer::cli
