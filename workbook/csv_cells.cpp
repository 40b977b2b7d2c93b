/*
 * Splits one CSV row into views: an unquoted cell points into row, a quoted one into scratch, so
 * both must stay alive and unchanged while the cells are used.
 */
#include "workbook/csv_cells.h"

#include <algorithm>

namespace tallimer::workbook {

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
        // Tested before the comma is passed, so "a," goes round again for an empty second cell,
        // and an empty row gives one.
        if (pos >= row.size())
            return;
        ++pos; // the comma
    }
}

} // namespace tallimer::workbook
