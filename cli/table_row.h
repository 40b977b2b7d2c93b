#pragma once
// One data row of a table, read the same way by the plain reading and by a
// part read on another thread: only what each does with a group cell, a
// score, an absent student and a fault differs.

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
// a group column), how many cells a row must have, and how many it may
// hold text in (the header's, with a header).
struct RowColumns {
    std::size_t score = 0;
    std::optional<std::size_t> group;
    std::size_t wanted = 1;
    std::size_t limit = SIZE_MAX;

    static RowColumns Of(std::size_t score, std::optional<std::size_t> group, std::size_t limit = SIZE_MAX)
    {
        const std::size_t wanted = std::max(score, group.value_or(0)) + 1;
        return {score, group, wanted, std::max(limit, wanted)};
    }
};

// How a score cell is read: the decimal mark, the texts that mark an
// absent student (in the table's encoding), and whether the table is GBK,
// whose full-width digits are other bytes than UTF-8's.
struct CellRules {
    char decimalMark = '.';
    std::vector<std::string> absent;
    bool gbk = false;
    // The labels of a row that sums up others (平均分, 合计 ...), in the
    // table's encoding (SummaryLabels).
    std::vector<std::string> summary;
};

// The labels that mark a row of figures over the rows above it, a class's
// or the grade's, rather than a student's (UTF-8).
std::vector<std::string> SummaryLabels();

// The cell that labels a summary row: the first of the row's cells up to
// the wanted ones that holds text other than a number, or its group cell,
// when it is one of rules.summary. Nothing for a student's row. Every row
// is looked at: a row whose first cell of text and group cell start with
// ASCII other than a blank costs a byte's look or two, as every label is
// Chinese; any other goes on to SummaryLabelOf.
std::optional<std::size_t> SummaryLabelOf(const std::vector<std::string_view>& cells, const RowColumns& columns,
                                          const CellRules& rules);

[[gnu::always_inline]] inline std::optional<std::size_t> SummaryLabel(const std::vector<std::string_view>& cells,
                                                                      const RowColumns& columns, const CellRules& rules)
{
    const auto mayLabel = [](std::string_view cell) {
        const auto first = static_cast<unsigned char>(cell.front());
        return first >= 0x80 || first == ' ' || first == '\t';
    };
    if (columns.group && *columns.group < cells.size() && !cells[*columns.group].empty() &&
        mayLabel(cells[*columns.group])) [[unlikely]]
        return SummaryLabelOf(cells, columns, rules);
    for (std::size_t i = 0; i < columns.wanted && i < cells.size(); ++i) {
        const std::string_view cell = cells[i];
        if (cell.empty())
            continue;
        if (mayLabel(cell)) [[unlikely]]
            return SummaryLabelOf(cells, columns, rules);
        const char first = cell.front();
        if ((first >= '0' && first <= '9') || first == '-' || first == '+' || first == '.')
            continue; // a number, such as a student's, or a score
        return std::nullopt;
    }
    return std::nullopt;
}

// Whether a cell holds nothing but blanks.
inline bool IsBlank(std::string_view cell)
{
    return TrimBlanks(cell).empty();
}

// The wider blanks a spreadsheet or an input method leaves around a number
// (the no-break space, U+3000) taken off a cell already trimmed of the
// ASCII ones, and what they stood beside trimmed again.
std::string_view TrimWideBlanks(std::string_view cell, bool gbk);

// A score cell's text without blanks at either end, the wide ones too.
[[gnu::always_inline]] inline std::string_view TrimScoreCell(std::string_view cell, bool gbk)
{
    cell = TrimBlanks(cell);
    // Only a byte past ASCII at either end can begin or end a wide blank.
    if (!cell.empty() && (static_cast<unsigned char>(cell.front()) >= 0x80 ||
                          static_cast<unsigned char>(cell.back()) >= 0x80)) [[unlikely]]
        return TrimWideBlanks(cell, gbk);
    return cell;
}

// The cells of a row's rest (CsvScanner::rest) up to its last that is not
// blank: 0 for a rest of blank cells. A quoted cell counts as one, though
// it may hold the delimiter.
std::size_t FilledCells(std::string_view rest, char delimiter);

// Whether the text of a row's rest holds nothing but delimiters, blanks
// and quotes.
bool IsBlankRest(std::string_view rest, char delimiter);

// A score cell's text with full-width digits, full stop and minus made
// ASCII, as an input method types them; nothing when it holds none.
std::optional<std::string> FoldFullWidth(std::string_view text, bool gbk);

// What to add to the message of a cell that is no score when it would
// read as one with a decimal comma: an export of a system whose decimal
// mark is the comma. Empty for any other.
std::string DecimalCommaHint(std::string_view score, char decimalMark);

// The shape of a row beyond its wanted cells, as CsvScanner gives it.
struct RowRest {
    std::size_t cellCount = 0;
    std::string_view text;
    char delimiter = ',';
};

template <class Host>
void TakeScore(const std::vector<std::string_view>& cells, const RowRest& rest, const RowColumns& columns,
               const CellRules& rules, Host& host);

// Takes one data row: a row of nothing but blank cells is passed over; a
// row with text in more cells than limit goes to host.LongRow(cells up to
// its last with text); a row without the wanted cells to
// host.ShortRow(cell count); a summary row (SummaryLabel) to
// host.Summary(its label cell); an empty group cell to host.EmptyGroup(); the
// group cell (with a group column) to host.GroupOf(raw cell), which gives
// its group; an empty score cell or an absent mark is an absent student,
// host.Absent(group); a score cell that is no score goes to
// host.BadScore(score text, message); a score, as the window would take
// it, to host.Take(group, x). The cells are followed by readable bytes, as
// CsvScanner hands them out.
template <class Host>
[[gnu::always_inline]] inline void TakeRow(const std::vector<std::string_view>& cells, const RowRest& rest,
                                           const RowColumns& columns, const CellRules& rules, Host& host)
{
    if (rest.cellCount > columns.limit) [[unlikely]] {
        const std::size_t filled = cells.size() + FilledCells(rest.text, rest.delimiter);
        if (filled > columns.limit)
            return host.LongRow(filled);
    }
    const auto emptyRow = [&] {
        return std::all_of(cells.begin(), cells.end(), IsBlank) && IsBlankRest(rest.text, rest.delimiter);
    };
    if (cells.size() < columns.wanted) [[unlikely]] {
        if (emptyRow())
            return;
        return host.ShortRow(cells.size());
    }
    if (const std::optional<std::size_t> label = SummaryLabel(cells, columns, rules)) [[unlikely]]
        return host.Summary(cells[*label]);
    TakeScore(cells, rest, columns, rules, host);
}

// What TakeRow does once a row is known to be neither long nor short nor
// a summary's: its group, and its score.
template <class Host>
[[gnu::always_inline]] inline void TakeScore(const std::vector<std::string_view>& cells, const RowRest& rest,
                                             const RowColumns& columns, const CellRules& rules, Host& host)
{
    const auto emptyRow = [&] {
        return std::all_of(cells.begin(), cells.end(), IsBlank) && IsBlankRest(rest.text, rest.delimiter);
    };
    const std::string_view score = TrimScoreCell(cells[columns.score], rules.gbk);
    std::size_t group = 0;
    if (columns.group) {
        const std::string_view raw = cells[*columns.group];
        if (IsBlank(raw)) [[unlikely]] {
            if (score.empty() && emptyRow())
                return;
            return host.EmptyGroup();
        }
        group = host.GroupOf(raw);
    }
    if (score.empty()) {
        if (!columns.group && emptyRow())
            return;
        return host.Absent(group);
    }
    // The short forms at once, anything else through the full parse.
    double x = 0;
    if (!ReadShortItem(score.data(), score.size(), rules.decimalMark, x)) {
        if (std::find(rules.absent.begin(), rules.absent.end(), score) != rules.absent.end())
            return host.Absent(group);
        const std::optional<std::string> folded = FoldFullWidth(score, rules.gbk);
        try {
            x = ScoreOf(folded ? std::string_view(*folded) : score, rules.decimalMark);
        } catch (const EConvertError&) {
            return host.BadScore(score, ConvertErrorMessage(ShownItem(score)));
        } catch (const Error& e) {
            return host.BadScore(score, e.what());
        }
    }
    host.Take(group, x);
}

// Where the cells of several score columns read from one row are: each
// one's, and what the row's own checks need (the most cells any needs,
// the fewest any allows, and every column's cells for a summary's label).
struct LaneColumns {
    std::vector<RowColumns> each;
    std::size_t wanted = 1;
    std::size_t limit = SIZE_MAX;
    RowColumns widest;

    static LaneColumns Of(const std::vector<RowColumns>& each)
    {
        LaneColumns lanes{each, 1, SIZE_MAX, {}};
        std::size_t score = 0;
        for (const RowColumns& columns : each) {
            lanes.wanted = std::max(lanes.wanted, columns.wanted);
            lanes.limit = std::min(lanes.limit, columns.limit);
            score = std::max(score, columns.score);
            lanes.widest.group = columns.group;
        }
        lanes.widest = RowColumns::Of(score, lanes.widest.group);
        lanes.widest.wanted = std::max(lanes.widest.wanted, lanes.wanted);
        return lanes;
    }
};

// TakeRow for each of several score columns: forEach(take) calls
// take(i, host) for each column i still read, with its host. A row that
// is neither long nor short for any column and holds no summary's label
// in any column's cells is checked once, as no column's reading of it can
// find more; any other row is taken by TakeRow for each column, which says
// what each finds.
template <class ForEach>
[[gnu::always_inline]] inline void TakeRowOfEach(const std::vector<std::string_view>& cells, const RowRest& rest,
                                                 const LaneColumns& lanes, const CellRules& rules, ForEach&& forEach)
{
    const bool plain = rest.cellCount <= lanes.limit && cells.size() >= lanes.wanted &&
                       !SummaryLabel(cells, lanes.widest, rules);
    if (plain) [[likely]]
        forEach([&](std::size_t i, auto& host) { TakeScore(cells, rest, lanes.each[i], rules, host); });
    else
        forEach([&](std::size_t i, auto& host) { TakeRow(cells, rest, lanes.each[i], rules, host); });
}

} // namespace tallimer::cli
