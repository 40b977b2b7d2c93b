/*
 * Rebuilds a sheet's CSV with the text of its merged ranges repeated over the cells they cover.
 * FillMergedCells sorts the ranges by first row, refuses overlaps, fetches the top-left texts from
 * the built CSV and judges the growth, and then Refill writes a new text row by row. The order
 * matters: the sweeps need sorted ranges, and the growth depends on the texts. ActiveRanges serves
 * both the overlap check and Refill. Cell views point into the old text and the Merge records, so
 * both must stay unchanged until the new text is finished.
 */
#include "workbook/merged_cells.h"

#include "base/messages.h"
#include "workbook/csv_cells.h"
#include "workbook/limits.h"
#include "workbook/workbook_errors.h"

#include <algorithm>
#include <functional>
#include <iterator>
#include <limits>
#include <map>
#include <queue>
#include <string>
#include <string_view>
#include <utility>

namespace tallimer::workbook {
namespace {

// One merged range, both ends included. Rows count from 1 and columns from 0, so A2:B4 is rows 2
// to 4, columns 0 to 1.
struct Merge {
    std::uint32_t firstRow, firstColumn, lastRow, lastColumn;
    std::string text; // the top-left cell's

    // Tests the columns and leaves out the top-left cell. The row is taken as given, so the answer
    // holds only for a row from firstRow to lastRow.
    bool Covers(std::uint32_t row, std::uint32_t column) const
    {
        return column >= firstColumn && column <= lastColumn && (row != firstRow || column != firstColumn);
    }
};

// The sheet as the readers built it, row by row.
class BuiltRows {
public:
    BuiltRows(const SheetText& text, const std::vector<std::size_t>& starts) : text_(text), starts_(starts) {}

    std::size_t size() const { return text_.rows.size(); }
    std::uint32_t SheetRow(std::size_t i) const { return text_.rows[i].sheetRow; }

    // Row i's text without its line end.
    std::string_view Text(std::size_t i) const
    {
        const std::size_t end = i + 1 < starts_.size() ? starts_[i + 1] : text_.csv.size();
        // Each built row ends in a one-byte line end, the last row too; the 1 taken off is that
        // byte.
        return std::string_view(text_.csv).substr(starts_[i], end - 1 - starts_[i]);
    }

    // The index of the row with this sheet row, or size().
    std::size_t Find(std::uint32_t sheetRow) const
    {
        // The binary search needs the rows in ascending order of their sheet row.
        const auto it = std::lower_bound(text_.rows.begin(), text_.rows.end(), sheetRow,
                                         [](const SheetText::Row& row, std::uint32_t r) { return row.sheetRow < r; });
        return it != text_.rows.end() && it->sheetRow == sheetRow ? static_cast<std::size_t>(it - text_.rows.begin())
                                                                   : size();
    }

private:
    const SheetText& text_;
    const std::vector<std::size_t>& starts_;
};

std::vector<Merge> Validated(const std::vector<CellRange>& ranges)
{
    std::vector<Merge> merges;
    merges.reserve(ranges.size());
    for (const CellRange& range : ranges) {
        // Rows count from 1 and columns from 0, hence > for the one and >= for the other: row
        // 1048576 and column 16383 are the last allowed.
        if (range.last.row > kMaxRows || range.last.column >= kMaxColumns)
            throw OutsideTheGrid(range.last.row);
        if (range.first.row == range.last.row && range.first.column == range.last.column)
            continue; // a block of one covers nothing
        merges.push_back({static_cast<std::uint32_t>(range.first.row), static_cast<std::uint32_t>(range.first.column),
                          static_cast<std::uint32_t>(range.last.row), static_cast<std::uint32_t>(range.last.column),
                          {}});
    }
    // CheckOverlaps and Refill::Run step through the ranges by index and rely on this order.
    std::sort(merges.begin(), merges.end(), [](const Merge& a, const Merge& b) {
        return a.firstRow != b.firstRow ? a.firstRow < b.firstRow : a.firstColumn < b.firstColumn;
    });
    return merges;
}

// Ranges sorted by their first row: a row holding many ranges' top-left
// cells is split once, not once a range.
void TakeTopLeftTexts(std::vector<Merge>& merges, const BuiltRows& rows)
{
    std::vector<std::string_view> cells;
    std::string scratch;
    // No row Find returns can equal rows.size() here, so the first row found is always split.
    std::size_t split = rows.size();
    for (Merge& merge : merges) {
        const std::size_t i = rows.Find(merge.firstRow);
        if (i == rows.size())
            continue;
        if (i != split) {
            const std::string_view row = rows.Text(i);
            scratch.reserve(row.size());
            SplitCsvRow(row, cells, scratch);
            split = i;
        }
        // A row shorter than the range's first column has no such cell: the text stays empty, and
        // the range will blank what it covers. The text is copied because cells and scratch are
        // used again for the next row.
        if (merge.firstColumn < cells.size())
            merge.text = cells[merge.firstColumn];
    }
}

// The most the filled copies can add to the text, judged before any is
// made: a range over the whole grid must be refused, not filled. Returns
// that most.
std::size_t CheckGrowth(const std::vector<Merge>& merges, std::size_t size, std::size_t limit, std::size_t cellRoom)
{
    // A sheet already at or past the limit has no room, so the first range with text is refused.
    const std::size_t start = limit > size ? limit - size : 0;
    std::size_t room = start;
    for (const Merge& merge : merges) {
        if (merge.text.empty())
            continue;
        const std::uint64_t rows = merge.lastRow - merge.firstRow + 1;
        // The top-left cell is already there, so it is not counted. For A2:B4 holding 7A, rows is
        // 3 and cells 3 * 2 - 1 = 5; perCell is 2 + 3 = 5 and perRow 0 + 1 = 1, so the range takes
        // 5 * 5 + 3 * 1 = 28 bytes of room.
        const std::uint64_t cells = rows * (merge.lastColumn - merge.firstColumn + 1) - 1;
        if (cells > cellRoom)
            throw PastLimit(Tr("the sheet has more than %1 cells with text", {std::to_string(kMaxCells)}));
        // cellRoom and room shrink from range to range, so the limits hold for all the ranges
        // together.
        cellRoom -= static_cast<std::size_t>(cells);
        // The quoted text and its comma; for each row, the commas before
        // the range and a line end.
        const std::uint64_t perCell =
            merge.text.size() + 3 + static_cast<std::uint64_t>(std::count(merge.text.begin(), merge.text.end(), '"'));
        const std::uint64_t perRow = std::uint64_t{merge.firstColumn} + 1;
        // The divisions come first: once they pass, each product is at most room, and their sum
        // cannot overflow. Neither divisor can be zero.
        if (cells > room / perCell || rows > room / perRow || cells * perCell + rows * perRow > room)
            throw TooLarge("the sheet with its merged cells filled in");
        room -= static_cast<std::size_t>(cells * perCell + rows * perRow);
    }
    return start - room;
}

// The ranges that cover the row being written, by their first column:
// ranges never overlap, so a column lies in at most one.
class ActiveRanges {
public:
    explicit ActiveRanges(const std::vector<Merge>& merges) : merges_(merges) {}

    // Active ranges share no column, so in each map only the one starting nearest at or before the
    // new range's last column needs a look. With columns 2 to 4 active, 3 to 5 finds 4 >= 3 and is
    // refused, while 5 to 6 passes. Ranges that ended above must have been taken out first, or
    // they would count as overlaps.
    void Start(std::size_t index)
    {
        const Merge& merge = merges_[index];
        for (const auto* active : {&empty_, &filled_}) {
            auto it = active->upper_bound(merge.lastColumn);
            if (it != active->begin() && merges_[std::prev(it)->second].lastColumn >= merge.firstColumn)
                throw Overlap(merges_[std::prev(it)->second], merge);
        }
        (merge.text.empty() ? empty_ : filled_).emplace(merge.firstColumn, index);
        ends_.emplace(merge.lastRow, index);
    }

    // Ends the ranges whose last row is at most row.
    void EndThrough(std::uint32_t row)
    {
        while (!ends_.empty() && ends_.top().first <= row) {
            // The map is chosen by the text again, as in Start, so a range's text must not change
            // while it is active.
            const Merge& merge = merges_[ends_.top().second];
            (merge.text.empty() ? empty_ : filled_).erase(merge.firstColumn);
            ends_.pop();
        }
    }

    const Merge* Covering(std::uint32_t row, std::uint32_t column) const
    {
        // In each map, the last range starting at or before the column is the only one that could
        // hold it. Ranges without text are searched too, since they blank the cells they cover.
        for (const auto* active : {&empty_, &filled_}) {
            auto it = active->upper_bound(column);
            if (it != active->begin()) {
                const Merge& merge = merges_[std::prev(it)->second];
                if (merge.Covers(row, column))
                    return &merge;
            }
        }
        return nullptr;
    }

    bool AnyFilled() const { return !filled_.empty(); }

    template <class Visit>
    void ForEachFilled(Visit&& visit) const
    {
        for (const auto& [column, index] : filled_)
            visit(merges_[index]);
    }

private:
    static WorkbookError Overlap(const Merge& a, const Merge& b)
    {
        const auto name = [](const Merge& m) {
            std::string text = CellName({m.firstRow, m.firstColumn});
            text += ':';
            text += CellName({m.lastRow, m.lastColumn});
            return text;
        };
        return Damaged("the sheet", Tr("its merged ranges %1 and %2 overlap", {name(a), name(b)}));
    }

    const std::vector<Merge>& merges_;
    // Ranges are held by first column, those without text apart from the others, so that AnyFilled
    // and ForEachFilled meet only ranges that have copies to write.
    std::map<std::uint32_t, std::size_t> empty_;
    std::map<std::uint32_t, std::size_t> filled_;
    using End = std::pair<std::uint32_t, std::size_t>;
    // The smallest last row is on top, so EndThrough can stop at the first range that reaches
    // further down.
    std::priority_queue<End, std::vector<End>, std::greater<End>> ends_;
};

// Writes the rows again, in order, with the ranges filled in.
class Refill {
public:
    Refill(const SheetText& text, const BuiltRows& rows, const std::vector<Merge>& merges)
        : text_(text), rows_(rows), merges_(merges), active_(merges)
    {
    }

    // reserve is all the text can take, so that it is never copied as it
    // grows.
    void Run(std::size_t reserve)
    {
        csv_.reserve(reserve);
        // Rows are counted in 64 bits here, so this value lies past any sheet row and can mean
        // that nothing is left to write.
        constexpr std::uint64_t kNone = std::numeric_limits<std::uint64_t>::max();
        std::uint64_t row = 0;
        for (;;) {
            std::uint64_t next = kNone;
            if (nextBuilt_ < rows_.size())
                next = rows_.SheetRow(nextBuilt_);
            if (nextMerge_ < merges_.size())
                next = std::min<std::uint64_t>(next, merges_[nextMerge_].firstRow);
            // A range with text needs its copies on each row down to its last, even where the
            // readers built no row, so the very next row is visited. Without one, the sweep jumps
            // straight to the next built row or range.
            if (active_.AnyFilled())
                next = std::min(next, row + 1);
            if (next == kNone)
                return;
            row = next;
            const auto sheetRow = static_cast<std::uint32_t>(row);
            // Ranges that start on this row must be active before it is written, as they already
            // cover the cells right of their top-left one.
            while (nextMerge_ < merges_.size() && merges_[nextMerge_].firstRow <= sheetRow)
                active_.Start(nextMerge_++);
            WriteRow(sheetRow);
            active_.EndThrough(sheetRow);
        }
    }

    // Moves the buffers out, so it is called once, after Run.
    SheetText Take(std::string sheet)
    {
        SheetText text;
        text.sheet = std::move(sheet);
        text.csv = std::move(csv_);
        text.rows = std::move(rows_out_);
        text.notes = std::move(notes_);
        return text;
    }

private:
    // With A2:A3 holding 7A, a built row 3 of an empty cell and Wu becomes 7A and Wu, with a
    // MergedCopy note at row 3, column 0.
    void WriteRow(std::uint32_t row)
    {
        cells_.clear();
        rowNotes_.clear();
        if (nextBuilt_ < rows_.size() && rows_.SheetRow(nextBuilt_) == row) {
            const std::string_view text = rows_.Text(nextBuilt_++);
            scratch_.reserve(text.size());
            SplitCsvRow(text, cells_, scratch_);
        }
        // The notes are read in one pass, which needs them sorted by row.
        while (nextNote_ < text_.notes.size() && text_.notes[nextNote_].row < row)
            ++nextNote_;
        // A covered cell loses its content, so its old note, such as a date's, must go with it.
        for (; nextNote_ < text_.notes.size() && text_.notes[nextNote_].row == row; ++nextNote_)
            if (!active_.Covering(row, text_.notes[nextNote_].column))
                rowNotes_.push_back(text_.notes[nextNote_]);
        for (std::size_t column = 0; column < cells_.size(); ++column)
            if (const Merge* merge = active_.Covering(row, static_cast<std::uint32_t>(column)))
                cells_[column] = merge->text;
        // Cells past the row's built end are added here; the loop above reached only those the row
        // already had. The views point into the Merge records, which outlive the row.
        active_.ForEachFilled([&](const Merge& merge) {
            if (cells_.size() <= merge.lastColumn)
                cells_.resize(merge.lastColumn + 1);
            for (std::uint32_t column = merge.firstColumn; column <= merge.lastColumn; ++column)
                if (merge.Covers(row, column)) {
                    cells_[column] = merge.text;
                    rowNotes_.push_back({row, column, CellNote::MergedCopy});
                }
        });
        // Trailing empty cells are dropped, and a row left with none gets no line and no entry in
        // rows.
        while (!cells_.empty() && cells_.back().empty())
            cells_.pop_back();
        if (cells_.empty())
            return;
        // The kept notes come first and the copies after them, so they are put back in column
        // order.
        std::sort(rowNotes_.begin(), rowNotes_.end(),
                  [](const NotedCell& a, const NotedCell& b) { return a.column < b.column; });
        notes_.insert(notes_.end(), rowNotes_.begin(), rowNotes_.end());
        // The row's line is recorded before its cells are added, because AppendCsvCell's result
        // moves line_ on.
        rows_out_.push_back({line_, row});
        for (std::size_t column = 0; column < cells_.size(); ++column) {
            if (column > 0)
                csv_ += ',';
            line_ += AppendCsvCell(csv_, cells_[column]);
        }
        csv_ += '\n';
        ++line_;
    }

    const SheetText& text_;
    const BuiltRows& rows_;
    const std::vector<Merge>& merges_;
    ActiveRanges active_;
    std::size_t nextBuilt_ = 0;
    std::size_t nextMerge_ = 0;
    std::size_t nextNote_ = 0;
    std::vector<std::string_view> cells_;
    std::vector<NotedCell> rowNotes_;
    std::string scratch_;
    std::string csv_;
    std::vector<SheetText::Row> rows_out_;
    std::vector<NotedCell> notes_;
    std::uint64_t line_ = 1;
};

// Ranges that overlap, found in one sweep down the rows before anything is
// filled: the ranges sorted by their first row, none with its text yet.
void CheckOverlaps(const std::vector<Merge>& merges)
{
    ActiveRanges active(merges);
    for (std::size_t i = 0; i < merges.size(); ++i) {
        // Ranges that end in the row above make way first: A1:A3 and A4:A6 pass, while A1:A3 and
        // A3:A5 are refused.
        if (merges[i].firstRow > 1)
            active.EndThrough(merges[i].firstRow - 1);
        active.Start(i);
    }
}

} // namespace

void FillMergedCells(SheetText& text, const std::vector<std::size_t>& rowStarts, std::vector<CellRange> ranges,
                     std::size_t textLimit, std::size_t cellRoom)
{
    std::vector<Merge> merges = Validated(ranges);
    ranges = {};
    if (merges.empty())
        return;
    CheckOverlaps(merges);
    const BuiltRows rows(text, rowStarts);
    TakeTopLeftTexts(merges, rows);
    // Comes after TakeTopLeftTexts, as ranges without text add nothing to the count.
    const std::size_t growth = CheckGrowth(merges, text.csv.size(), textLimit, cellRoom);
    Refill refill(text, rows, merges);
    refill.Run(std::min(text.csv.size() + growth, textLimit));
    SheetText filled = refill.Take(std::move(text.sheet));
    // CheckGrowth lets a text already past the limit through when none of its ranges has text to
    // copy, so the result is measured as well.
    if (filled.csv.size() > textLimit)
        throw TooLarge("the sheet with its merged cells filled in");
    // rows and refill refer to text, so it is replaced only once they have finished reading it.
    text = std::move(filled);
}

} // namespace tallimer::workbook
