#pragma once
// One data row of a table, read the same way by the plain reading and by a
// part read on another thread: only what each does with a group cell, a
// score and a fault differs.

#include "base/errors.h"
#include "cli/shown_text.h"
#include "sheet/score_scan.h"
#include "sheet/sheet.h"
#include "sheet/statistics.h"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tallimer::cli {

// Where a row's cells are: the score's column, the group's (none without
// a group column), and how many cells a row must have.
struct RowColumns {
    std::size_t score = 0;
    std::optional<std::size_t> group;
    std::size_t wanted = 1;

    static RowColumns Of(std::size_t score, std::optional<std::size_t> group)
    {
        return {score, group, std::max(score, group.value_or(0)) + 1};
    }
};

// Takes one data row: a row without the wanted cells goes to
// host.ShortRow(cell count); the group cell (with a group column) to
// host.GroupOf(raw cell), which gives its group; an empty score cell is an
// absent student, and gives no score; a score cell that is no score goes
// to host.BadScore(message); a score, as the window would take it, to
// host.Take(group, x). The host stops the row on a fault by throwing. The
// cells are followed by readable bytes, as CsvScanner hands them out.
template <class Host>
[[gnu::always_inline]] inline void TakeRow(const std::vector<std::string_view>& cells, const RowColumns& columns,
                                           char decimalMark, Host& host)
{
    if (cells.size() < columns.wanted) [[unlikely]]
        return host.ShortRow(cells.size());
    const std::size_t group = columns.group ? host.GroupOf(cells[*columns.group]) : 0;
    const std::string_view score = TrimBlanks(cells[columns.score]);
    if (score.empty())
        return;
    // The short forms at once, anything else through the full parse.
    double x = 0;
    if (!ReadShortItem(score.data(), score.size(), decimalMark, x)) {
        try {
            x = ScoreOf(score, decimalMark);
        } catch (const EConvertError&) {
            return host.BadScore(ConvertErrorMessage(ShownItem(score)));
        } catch (const Error& e) {
            return host.BadScore(e.what());
        }
    }
    host.Take(group, x);
}

} // namespace tallimer::cli
