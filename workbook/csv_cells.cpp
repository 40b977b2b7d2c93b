#include "workbook/csv_cells.h"

#include <algorithm>

namespace tallimer::workbook {

std::size_t AppendCsvCell(std::string& csv, std::string_view text)
{
    // Most cells are short numbers and names: one pass without a branch a
    // byte tells whether the cell needs its quotes.
    bool special = false;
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

void SplitCsvRow(std::string_view row, std::vector<std::string_view>& cells, std::string& scratch)
{
    cells.clear();
    scratch.clear();
    std::size_t pos = 0;
    for (;;) {
        if (pos < row.size() && row[pos] == '"') {
            const std::size_t start = scratch.size();
            for (++pos; pos < row.size(); ++pos) {
                if (row[pos] == '"') {
                    if (pos + 1 < row.size() && row[pos + 1] == '"')
                        ++pos;
                    else
                        break;
                }
                scratch += row[pos];
            }
            ++pos; // the closing quote
            cells.emplace_back(scratch.data() + start, scratch.size() - start);
        } else {
            const std::size_t end = std::min(row.find(',', pos), row.size());
            cells.push_back(row.substr(pos, end - pos));
            pos = end;
        }
        if (pos >= row.size())
            return;
        ++pos; // the comma
    }
}

} // namespace tallimer::workbook
