#pragma once
// One cell of the CSV text the program writes and hands between its
// readers: a cell that holds ',', '"', CR or LF stands in double quotes
// with its quotes doubled; any other as it is (RFC 4180). A header alone,
// for the workbook module too, which links nothing of ours.

#include <cstddef>
#include <string>
#include <string_view>

namespace tallimer {

// Appends text as one cell, quoted also when quote says so (a cell that
// was quoted where it was read); returns the line feeds it holds, for the
// lines of the text that follows.
inline std::size_t AppendCsvCell(std::string& csv, std::string_view text, bool quote = false)
{
    // Most cells are short numbers and names: one pass without a branch a
    // byte tells whether the cell needs its quotes.
    bool special = quote;
    for (const char c : text)
        special |= (c == ',') | (c == '"') | (c == '\n') | (c == '\r');
    if (!special) {
        csv.append(text);
        return 0;
    }
    std::size_t lineFeeds = 0;
    csv += '"';
    for (const char c : text) {
        if (c == '"')
            csv += '"';
        lineFeeds += c == '\n';
        csv += c;
    }
    csv += '"';
    return lineFeeds;
}

} // namespace tallimer
