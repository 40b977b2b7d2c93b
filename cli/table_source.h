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

struct SourceOptions {
    // One character, UTF-8; none: ',' or, for UTF-16 text, a tab.
    std::optional<std::string> delimiter;
    // A workbook's sheet: its name or number from 1; empty, the first.
    std::string sheet;
    // Where a note goes of a delimiter found other than the comma; none,
    // it is not made.
    std::vector<std::string>* notes = nullptr;
};

// Settles input for its table to be read; a second call gives what the
// first did. Throws LineError for text that is no table (named with what
// it is, and what to do), ColumnError for a workbook without the sheet
// asked for, InputError when the input cannot be read or copied.
TableSource SettleTable(Input& input, const SourceOptions& options);

} // namespace tallimer::cli
