#include "cli/table.h"

#include "base/errors.h"
#include "base/gbk.h"
#include "base/utf8.h"
#include "cli/csv_scan.h"
#include "cli/raw_groups.h"
#include "cli/score_log.h"
#include "cli/shown_text.h"
#include "cli/table_encoding.h"
#include "cli/table_parts.h"
#include "cli/table_row.h"
#include "cli/table_source.h"
#include "cli/table_text.h"
#include "sheet/sheet.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <deque>
#include <memory>
#include <system_error>
#include <thread>
#include <unordered_map>

namespace tallimer::cli {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr std::uint64_t kKeptScoresBeyondFiles = std::uint64_t{64} << 20;

bool IsNumber(std::string_view text)
{
    return !text.empty() && text.size() < 10 &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::string Trimmed(std::string_view text)
{
    return std::string(TrimBlanks(text));
}

// A column that sums the subjects: 总分, 总成绩, 合计, 总计, 总分(750).
bool IsTotal(std::string_view name)
{
    return name.starts_with("总分") || name == "总成绩" || name == "合计" || name == "总计";
}

// A column of ranks: 名次, 排名, 班排, 级排, 校排, 年级排名, 班名次.
bool IsRank(std::string_view name)
{
    return name.ends_with("名次") || name.ends_with("排名") || name.ends_with("排");
}

std::string Joined(const std::vector<std::string>& names)
{
    std::string text;
    for (const std::string& name : names)
        text += (text.empty() ? "" : ", ") + name;
    return text;
}

// One column picked by the command line, as it stands in one table.
struct Column {
    std::size_t index = 0;
    std::string name; // for messages: the header's name, or the number
};

// A bad row or cell of one score column: the run goes on to find the
// others, and ends at the end of its first pass with all of them.
struct ProblemList {
    std::vector<std::string> shown; // the first kProblemsShown
    std::uint64_t count = 0;

    void Add(std::string message)
    {
        if (shown.size() < kProblemsShown)
            shown.push_back(std::move(message));
        ++count;
    }

    // The problems found, one a line, and a last one that stops the run.
    std::string Text(std::string last = {})
    {
        if (!last.empty())
            Add(std::move(last));
        std::string text;
        for (const std::string& problem : shown) {
            if (!text.empty())
                text += '\n';
            text += problem;
        }
        if (count > shown.size())
            text += '\n' + Tr("… and %1 more", {std::to_string(count - shown.size())});
        return text;
    }
};

// A row passed over as a summary of others.
struct SummaryRow {
    std::size_t input = 0;
    std::string where; // "line 12 平均分"
};

// The scores of the first pass, in file order, for the second: the rows
// this reader read, and the parts read on other threads, whose group
// numbers are the part's own (groups tells each one's).
struct KeptScores {
    ScoreLog log;
    std::vector<std::size_t> groups; // empty: the numbers are the groups
    bool firstTaken = true; // its scores are in the first pass's sums
    template <class Take>
    void Replay(Take&& take) const
    {
        if (groups.empty())
            log.Replay(take);
        else
            log.Replay([&](std::size_t group, double x) { take(groups[group], x); });
    }
};

// One score column as it is read: where it stands, its figures by group
// (the reader's numbers), and what stops it.
struct Lane {
    std::string given;
    Column score;
    RowColumns columns;
    BandRule bands;
    bool named = false; // the rule is set from the column's name
    std::vector<Accumulator> accumulators; // by group
    std::vector<std::uint64_t> absent;     // by group, from the first pass
    std::vector<std::size_t> order;        // the groups as this column met them
    std::vector<std::uint8_t> met;         // by group
    Accumulator whole;                     // of every group, in file order
    ProblemList problems;
    std::vector<SummaryRow> summaryRows; // of the first pass
    std::vector<KeptScores> logs;
    bool newLog = true; // each input's rows start a log of their own
    ScoreLog* own = nullptr; // the log of the rows this reader reads
    bool pending = false; // a log's scores are not yet in the sums
    // On trial (ColumnRequest::all): whether its cells held a score, and
    // whether one said it is no column of scores, which ends its reading.
    bool onTrial = false;
    bool passOver = false; // a total or a rank: never a subject
    bool placed = false;   // its place in the table being read is known
    bool present = false;  // the table being read has it
    std::uint64_t scores = 0;
    bool noScores = false;
    bool stopped = false; // its problems stop it before the second pass

    explicit Lane(BandRule rule) : bands(rule), whole(bands) {}
    Lane(const Lane&) = delete; // its accumulators point at its bands

    bool reading() const { return !noScores && !stopped; }

    [[gnu::always_inline]] void Meet(std::size_t group)
    {
        if (group < met.size() && met[group]) [[likely]]
            return;
        if (group >= met.size())
            met.resize(group + 1, 0);
        met[group] = 1;
        order.push_back(group);
    }
};

// Reads the tables for one or more score columns, one pass over one input
// at a time. A file large enough is read in parts on other threads at its
// first pass (cli/table_parts.h), which come back through the
// FirstPassReader side of this class.
class TableReader : private FirstPassReader {
public:
    TableReader(const TableOptions& options, const ColumnRequest& request, char decimalMark)
        : options_(options), request_(request), mark_(decimalMark),
          wholeGrade_(request.wholeGrade && options.group.has_value())
    {
        if (!request.all)
            for (const std::string& given : request.given)
                lanes_.emplace_back(options.bands).given = given;
    }

    std::vector<ColumnFigures> Compute(std::deque<Input>& inputs)
    {
        rawToGroup_.resize(inputs.size());
        sources_.resize(inputs.size());
        if (!options_.group)
            Group(""); // one set of figures for the whole table
        pass_ = 1;
        try {
            for (std::size_t i = 0; i < inputs.size(); ++i)
                Read(inputs[i], i);
        } catch (const LineError& e) {
            return StoppedAll(e.what());
        }
        EachLaneAtOnce([this](Lane& lane) { SumPending(lane); });
        if (request_.all)
            ChooseSubjects(inputs);
        for (Lane& lane : lanes_)
            NoteSummaryRows(inputs, lane);
        for (Lane& lane : lanes_) {
            if (lane.problems.count > 0) {
                lane.stopped = true;
                continue;
            }
            // A header alone (or a workbook's sheet that reads as no rows)
            // has nothing to report: figures of nobody would pass for a
            // class that sat no exam, and a save would record them.
            const bool none =
                std::all_of(lane.accumulators.begin(), lane.accumulators.end(),
                            [](const Accumulator& accumulator) { return accumulator.count() == 0; }) &&
                std::all_of(lane.absent.begin(), lane.absent.end(), [](std::uint64_t absent) { return absent == 0; });
            if (none) {
                lane.problems.Add(NoScores(inputs));
                lane.stopped = true;
                continue;
            }
            for (Accumulator& accumulator : lane.accumulators)
                if (accumulator.count() > 0)
                    accumulator.EndFirstPass();
            if (lane.whole.count() > 0)
                lane.whole.EndFirstPass();
        }

        pass_ = 2;
        if (std::all_of(lanes_.begin(), lanes_.end(), [](const Lane& lane) {
                return !lane.reading() || std::all_of(lane.logs.begin(), lane.logs.end(),
                                                      [](const KeptScores& kept) { return kept.log.kept(); });
            })) {
            EachLaneAtOnce([this](Lane& lane) {
                for (const KeptScores& kept : lane.logs)
                    kept.Replay([&](std::size_t group, double x) { Second(lane, group, x); });
            });
        } else if (std::any_of(lanes_.begin(), lanes_.end(), [](const Lane& lane) { return lane.reading(); })) {
            try {
                for (std::size_t i = 0; i < inputs.size(); ++i)
                    Read(inputs[i], i);
            } catch (const LineError& e) {
                return StoppedAll(e.what());
            }
        }
        return Results();
    }

private:
    std::vector<ColumnFigures> Results()
    {
        std::vector<ColumnFigures> out;
        for (Lane& lane : lanes_) {
            if (lane.noScores || lane.passOver)
                continue;
            ColumnFigures column;
            column.given = lane.given;
            column.name = lane.score.name.empty() ? lane.given : lane.score.name;
            column.fullMark = lane.bands.fullMark();
            if (lane.stopped) {
                column.problems = lane.problems.Text();
            } else {
                for (const std::size_t group : lane.order)
                    column.groups.push_back({groups_[group], lane.accumulators[group].Finish(), lane.absent[group]});
                if (wholeGrade_) {
                    std::uint64_t absent = 0;
                    for (const std::uint64_t each : lane.absent)
                        absent += each;
                    column.whole = GroupFigures{{}, lane.whole.Finish(), absent};
                }
            }
            out.push_back(std::move(column));
        }
        return out;
    }

    // A fault that ends the reading ends every column still read, each
    // with its own problems before it. A column on trial has none: the
    // fault is the run's.
    std::vector<ColumnFigures> StoppedAll(const std::string& fault)
    {
        if (request_.all)
            throw LineError(fault);
        for (Lane& lane : lanes_)
            if (!lane.stopped) {
                lane.problems.Add(fault);
                lane.stopped = true;
            }
        return Results();
    }

    // Of the columns on trial, those of scores only are the subjects; a
    // note names them and the totals and ranks passed over.
    void ChooseSubjects(const std::deque<Input>& inputs)
    {
        if (rowsUnderHeader_ == 0)
            throw LineError(NoScores(inputs));
        std::vector<std::string> names;
        std::vector<std::string> passedOver;
        for (Lane& lane : lanes_) {
            if (lane.scores == 0)
                lane.noScores = true;
            if (lane.noScores)
                continue;
            if (lane.passOver) {
                passedOver.push_back(
                    Tr("%1 (%2)", {lane.score.name, IsTotal(lane.score.name) ? Tr("a total") : Tr("a rank")}));
                lane.noScores = true; // read no further
                continue;
            }
            names.push_back(lane.score.name);
        }
        if (names.empty())
            throw ColumnError(Tr("no column of %1 holds scores only: name the columns with --column",
                                 {inputs.empty() ? std::string("-") : inputs.front().name()}));
        if (options_.notes)
            options_.notes->push_back(
                passedOver.empty() ? Tr("the subjects: %1", {Joined(names)})
                                   : Tr("the subjects: %1; passed over: %2", {Joined(names), Joined(passedOver)}));
    }

    // One note for each input with summary rows, said whatever the user
    // asked: figures that leave rows out must say which.
    void NoteSummaryRows(const std::deque<Input>& inputs, const Lane& lane)
    {
        constexpr std::size_t kShown = 10;
        if (lane.noScores || lane.passOver)
            return;
        for (std::size_t i = 0; i < inputs.size() && options_.warnings; ++i) {
            std::string rows;
            std::size_t count = 0;
            for (const SummaryRow& row : lane.summaryRows) {
                if (row.input != i)
                    continue;
                if (count < kShown)
                    rows += (count ? ", " : "") + row.where;
                else if (count == kShown)
                    rows += ", …";
                ++count;
            }
            if (count == 0)
                continue;
            const std::string note =
                count == 1 ? Tr("%1: passed over 1 summary row: %2", {inputs[i].name(), rows})
                           : Tr("%1: passed over %2 summary rows: %3", {inputs[i].name(), std::to_string(count), rows});
            Warn(note);
        }
    }

    void Warn(const std::string& note)
    {
        if (std::find(options_.warnings->begin(), options_.warnings->end(), note) == options_.warnings->end())
            options_.warnings->push_back(note);
    }

    // What the scanner hands each row to.
    struct RowTaker {
        TableReader* reader;
        void operator()(const std::vector<std::string_view>& cells, std::uint64_t line) const
        {
            reader->Row(cells, line);
        }
    };

    // Whether the header must be looked for: some column is named, or the
    // user said there is one.
    bool HeaderWanted() const
    {
        if (request_.all || options_.header || (options_.group && !IsNumber(*options_.group)))
            return true;
        return std::any_of(request_.given.begin(), request_.given.end(),
                           [](const std::string& given) { return !IsNumber(given); });
    }

    // One pass over one input, settled first (cli/table_source.h). A scan
    // fault stops the reading.
    void Read(Input& input, std::size_t inputIndex)
    {
        if (pass_ == 1) {
            sources_[inputIndex] =
                SettleTable(input, {options_.delimiter, options_.sheet, options_.notes,
                                    [this](const std::vector<std::string>& names) { return HoldsNamedColumns(names); }});
            if (options_.sheetName && inputIndex == 0 && sources_[0].sheet)
                *options_.sheetName = sources_[0].sheet->sheet;
        }
        const TableSource& source = sources_[inputIndex];
        sheet_ = source.sheet;
        input_ = &input;
        inputIndex_ = inputIndex;
        delimiter_ = source.delimiter;
        rules_.decimalMark = mark_;
        UseEncoding(source.gbk);
        headerPending_ = HeaderWanted();
        header_.clear();
        firstRow_.reset();
        searched_ = 0;
        skipLeft_ = options_.skip;
        passedOver_ = 0;
        if (!headerPending_)
            ResolveColumns(SIZE_MAX);
        for (Lane& lane : lanes_)
            lane.newLog = true;
        atStart_ = true;

        scanner_.emplace(delimiter_, headerPending_ || skipLeft_ > 0 ? SIZE_MAX : wanted_, gbk_);
        if (const std::vector<std::uint64_t> starts =
                pass_ == 1 ? PartStarts(input, options_.partBytes) : std::vector<std::uint64_t>{};
            !starts.empty())
            ReadInParts(input, starts, options_.keptScoresLimit, *this);
        else
            input.ForEachPiece([this](std::string_view piece) { Feed(piece); });
        if (!scanner_->Finish(RowTaker{this}))
            ScanFault();
        if (headerPending_ && firstRow_)
            throw NoColumn(*firstRow_);
        if (headerPending_)
            throw LineError(Tr("%1: the table is empty: it has no header and no scores", {input.name()}));
    }

    // The next piece of the input, in order from its start, less a UTF-8
    // byte-order mark.
    void Feed(std::string_view piece) override
    {
        static_assert(Input::kSlack >= CsvScanner::kReadable);
        if (atStart_ && piece.starts_with(kByteOrderMark))
            piece.remove_prefix(kByteOrderMark.size());
        atStart_ = false;
        Scan(piece);
    }

    // What the cell rules compare in the table's encoding.
    void UseEncoding(bool gbk)
    {
        gbk_ = gbk;
        rules_.gbk = gbk;
        rules_.absent.clear();
        for (const std::string& mark : options_.absent)
            rules_.absent.push_back(gbk ? EncodeGbk(mark) : mark);
        rules_.summary.clear();
        for (const std::string& label : SummaryLabels())
            rules_.summary.push_back(gbk ? EncodeGbk(label) : label);
    }

    void Scan(std::string_view piece)
    {
        if (pass_ == 1 && !options_.keptScoresLimit)
            for (Lane& lane : lanes_)
                if (lane.reading())
                    OwnLog(lane).Allow(piece.size() / std::max<std::size_t>(lanes_.size(), 1));
        CsvScanner& scanner = *scanner_;
        // No text holds a NUL byte: a device without end (/dev/zero)
        // stops here, at its first piece.
        if (const void* nul = std::memchr(piece.data(), '\0', piece.size())) {
            const auto at = static_cast<std::size_t>(static_cast<const char*>(nul) - piece.data());
            if (!scanner.Feed(piece.substr(0, at), RowTaker{this}) || !scanner.Settle(RowTaker{this}))
                ScanFault();
            throw LineError(At(scanner.line()) + Tr("the row holds a NUL byte, which no text does"));
        }
        if (!scanner.Feed(piece, RowTaker{this}))
            ScanFault();
    }

    [[noreturn]] void ScanFault()
    {
        const CsvScanner& scanner = *scanner_;
        switch (scanner.fault()) {
        case CsvScanner::Fault::LongCell:
            throw LineError(At(scanner.line()) + Tr("a cell is longer than 1 MiB"));
        case CsvScanner::Fault::LongRow:
            throw LineError(At(scanner.line()) + Tr("a row is longer than 16 MiB"));
        default:
            throw LineError(At(scanner.line()) + Tr("a quote is not closed, or stands inside a cell"));
        }
    }

    // The reader's side of reading in parts.
    std::optional<PartRows> Rows() const override
    {
        if (headerPending_ || skipLeft_ > 0)
            return std::nullopt;
        PartRows rows;
        rows.delimiter = delimiter_;
        rows.lanes = laneColumns_;
        rows.rules = rules_;
        rows.encoding = gbk_ ? EncodingDecider::Encoding::Gbk : EncodingDecider::Encoding::Utf8;
        for (const Lane& lane : lanes_) {
            rows.onTrial.push_back(lane.onTrial);
            rows.done.push_back(!lane.reading());
        }
        return rows;
    }

    bool SettleAtRowStart() override
    {
        if (!scanner_->Settle(RowTaker{this}))
            ScanFault();
        return scanner_->atRowStart();
    }

    void SkipLines(std::uint64_t lines) override { scanner_->AddLines(lines); }

    void TakePart(std::vector<PartLane>& parts, const std::vector<std::string>& rawCells) override
    {
        std::vector<std::size_t> groups;
        for (const std::string& raw : rawCells)
            groups.push_back(GroupOfRaw(raw, 0));
        if (!group_)
            groups.push_back(0); // every row's number, the one group's
        for (std::size_t i = 0; i < lanes_.size(); ++i) {
            Lane& lane = lanes_[i];
            PartLane& part = parts[i];
            if (!lane.reading())
                continue;
            if (part.noScores) {
                lane.noScores = true;
                continue;
            }
            // A part's rows met their groups in the same order in every
            // column: none of them was passed over.
            for (std::size_t g = 0; g < rawCells.size(); ++g)
                lane.Meet(groups[g]);
            for (std::size_t g = 0; g < part.absent.size(); ++g)
                lane.absent[groups[g]] += part.absent[g];
            lane.scores += part.scores;
            // Its sums are taken with the other columns' at once, on
            // threads of their own (SumPending), or before the next score
            // this reader reads.
            lane.logs.push_back({std::move(part.log), groups, false});
            lane.pending = true;
            lane.newLog = true;
        }
    }

    // The first pass's sums of the scores of the parts taken, in file
    // order: before a score read after them, or at the end of the pass.
    void SumPending(Lane& lane)
    {
        for (KeptScores& kept : lane.logs) {
            if (!kept.firstTaken)
                kept.Replay([&](std::size_t group, double x) { First(lane, group, x); });
            kept.firstTaken = true;
        }
        lane.pending = false;
    }

    // fn(lane) for each column still read, the columns on threads of their
    // own (up to the machine's cores): each column's sums are its own.
    template <class Fn>
    void EachLaneAtOnce(Fn&& fn)
    {
        std::vector<Lane*> reading;
        for (Lane& lane : lanes_)
            if (lane.reading())
                reading.push_back(&lane);
        std::atomic<std::size_t> next{0};
        const auto work = [&] {
            for (std::size_t i; (i = next.fetch_add(1)) < reading.size();)
                fn(*reading[i]);
        };
        std::vector<std::jthread> helpers;
        const std::size_t threads = std::min<std::size_t>({reading.size(), std::thread::hardware_concurrency(), 4});
        try {
            for (std::size_t t = 1; t < threads; ++t)
                helpers.emplace_back(work);
        } catch (const std::system_error&) {
            // No more threads: fewer sum the columns.
        }
        work();
    }

    void First(Lane& lane, std::size_t group, double x)
    {
        lane.accumulators[group].First(x);
        if (wholeGrade_)
            lane.whole.First(x);
    }
    void Second(Lane& lane, std::size_t group, double x)
    {
        lane.accumulators[group].Second(x);
        if (wholeGrade_)
            lane.whole.Second(x);
    }

    // The log the rows this reader reads go to.
    [[gnu::always_inline]] ScoreLog& OwnLog(Lane& lane)
    {
        if (!lane.newLog) [[likely]]
            return *lane.own;
        const std::uint64_t share = kKeptScoresBeyondFiles / std::max<std::size_t>(lanes_.size(), 1);
        lane.logs.push_back(
            {ScoreLog(options_.keptScoresLimit.value_or(std::max<std::uint64_t>(share, ScoreLog::kChunkBytes))), {}});
        lane.newLog = false;
        lane.own = &lane.logs.back().log;
        return *lane.own;
    }

    // Where a row stands: FILE:LINE, or in a workbook FILE:ROW and its
    // sheet, and with a column the cell, "FILE:5: sheet 成绩, cell D5: ".
    std::string At(std::uint64_t line, std::optional<std::size_t> column = std::nullopt) const
    {
        std::string at = input_->name();
        at += ':';
        if (!sheet_) {
            at += std::to_string(line);
            at += ": ";
            return at;
        }
        const std::uint32_t row = SheetRow(line);
        at += std::to_string(row);
        at += ": ";
        at += column ? Tr("sheet %1, cell %2", {sheet_->sheet, CellAddress(*column, row)})
                     : Tr("sheet %1", {sheet_->sheet});
        at += ": ";
        return at;
    }

    // The sheet's row of the row of its text that starts on line.
    std::uint32_t SheetRow(std::uint64_t line) const
    {
        const auto& rows = sheet_->rows;
        auto found = std::upper_bound(rows.begin(), rows.end(), line,
                                      [](std::uint64_t at, const workbook::SheetText::Row& row) { return at < row.line; });
        return found == rows.begin() ? 0 : std::prev(found)->sheetRow;
    }

    static std::string CellAddress(std::size_t column, std::uint32_t row)
    {
        std::string letters;
        for (std::size_t n = column + 1; n > 0; n = (n - 1) / 26)
            letters.insert(letters.begin(), static_cast<char>('A' + (n - 1) % 26));
        return letters + std::to_string(row);
    }

    // What a workbook's cell held beyond its text, if anything.
    std::optional<workbook::CellNote> NoteOf(std::uint64_t line, std::size_t column) const
    {
        if (!sheet_ || sheet_->notes.empty())
            return std::nullopt;
        const std::uint32_t row = SheetRow(line);
        const auto& notes = sheet_->notes;
        const auto found = std::lower_bound(notes.begin(), notes.end(), std::pair(row, column),
                                            [](const workbook::NotedCell& cell, const auto& key) {
                                                return std::pair<std::uint32_t, std::size_t>(cell.row, cell.column) < key;
                                            });
        if (found != notes.end() && found->row == row && found->column == column)
            return found->note;
        return std::nullopt;
    }
    std::string Text(std::string_view raw) const
    {
        if (!gbk_)
            return std::string(raw);
        std::optional<std::string> text = Gb18030ToUtf8(raw);
        return text ? std::move(*text) : DecodeGbk(raw);
    }

    // A cell's text that the table's encoding does not hold stops the run,
    // named by its row's line and its column.
    void CheckCell(std::string_view raw, std::uint64_t line, const std::string& column) const
    {
        try {
            CheckCellText(raw, gbk_);
        } catch (const CellTextError& e) {
            throw LineError(At(line) + Tr("column %1: %2", {column, e.what()}));
        }
    }

    // This reader's side of TakeRow for one score column: a fault is a
    // problem of the column, named by the row's line and column, and the
    // row is passed over. Whether a column on trial is one of scores its
    // cells have said before (TryColumns).
    struct RowsHere {
        TableReader& reader;
        Lane& lane;
        std::uint64_t line;

        void LongRow(std::size_t cells)
        {
            lane.problems.Add(reader.At(line) + Tr("the row has %1 cells, the header %2",
                                                   {std::to_string(cells), std::to_string(lane.columns.limit)}));
        }
        void ShortRow(std::size_t cells)
        {
            const Column& missing = lane.score.index >= cells ? lane.score : *reader.group_;
            const std::string count = std::to_string(cells);
            lane.problems.Add(reader.At(line, missing.index) +
                              (cells == 1 ? Tr("column %1: the row has only %2 cell", {missing.name, count})
                                          : Tr("column %1: the row has only %2 cells", {missing.name, count})));
        }
        // Passed over, and named in the run's note of summary rows.
        void Summary(std::string_view label)
        {
            if (reader.pass_ != 1)
                return;
            const std::string text = Trimmed(reader.Text(label));
            lane.summaryRows.push_back(
                {reader.inputIndex_, reader.sheet_ ? Tr("row %1 %2", {std::to_string(reader.SheetRow(line)), text})
                                                   : Tr("line %1 %2", {std::to_string(line), text})});
        }
        void EmptyGroup()
        {
            lane.problems.Add(reader.At(line, reader.group_->index) +
                              Tr("column %1 is empty: a summary row?", {reader.group_->name}));
        }
        // A row whose group cell is a formula never calculated is passed
        // over once its problem is said.
        bool passedOver = false;

        [[gnu::always_inline]] std::size_t GroupOf(std::string_view raw)
        {
            if (reader.sheet_ && reader.NoteOf(line, reader.group_->index) == workbook::CellNote::Uncalculated)
                [[unlikely]] {
                lane.problems.Add(reader.At(line, reader.group_->index) +
                                  Tr("column %1: %2", {reader.group_->name, NeverCalculated()}));
                passedOver = true;
                return 0;
            }
            if (reader.rowGroup_ == RawGroups::kNone)
                reader.rowGroup_ = reader.GroupOfRaw(raw, line);
            lane.Meet(reader.rowGroup_);
            return reader.rowGroup_;
        }
        void Absent(std::size_t group)
        {
            if (passedOver) [[unlikely]]
                return;
            if (reader.pass_ == 1)
                ++lane.absent[group];
        }
        void BadScore(std::string_view score, const std::string& message)
        {
            if (passedOver) [[unlikely]]
                return;
            const std::size_t column = lane.score.index;
            const std::optional<workbook::CellNote> note = reader.NoteOf(line, column);
            std::string said = ErrorBoxTextInLanguage(message) + DecimalCommaHint(score, reader.mark_);
            if (note) {
                const std::string shown = ShownItem(score);
                said = *note == workbook::CellNote::Date      ? Tr("a date cell (%1), not a score", {shown})
                       : *note == workbook::CellNote::Boolean ? Tr("a TRUE/FALSE cell (%1), not a score", {shown})
                       : *note == workbook::CellNote::Error   ? Tr("an error value (%1), not a score: mend its formula", {shown})
                       : *note == workbook::CellNote::Uncalculated ? NeverCalculated()
                       : *note == workbook::CellNote::Percent      ? PercentCell(score)
                                                                   : said;
            }
            lane.problems.Add(reader.At(line, column) + Tr("column %1: %2", {lane.score.name, said}));
        }
        void Take(std::size_t group, double x)
        {
            if (reader.sheet_ && !TakesNoted(x)) [[unlikely]]
                return;
            if (reader.pass_ == 1) {
                if (lane.pending) [[unlikely]]
                    reader.SumPending(lane);
                reader.First(lane, group, x);
                reader.OwnLog(lane).Add(group, x);
            } else
                reader.Second(lane, group, x);
        }
        // Whether a workbook's score cell that reads as a number is one.
        bool TakesNoted(double x)
        {
            if (passedOver)
                return false;
            const std::optional<workbook::CellNote> note = reader.NoteOf(line, lane.score.index);
            if (!note)
                return true;
            const std::string& name = lane.score.name;
            std::string said;
            switch (*note) {
            case workbook::CellNote::MergedCopy: // it would count once a row
                lane.problems.Add(reader.At(line, lane.score.index) +
                                  Tr("column %1: a score merged over several rows: unmerge it and give each row its own",
                                     {name}));
                return false;
            case workbook::CellNote::Uncalculated: // its 0 is no one's score
                said = NeverCalculated();
                break;
            case workbook::CellNote::Percent:
                said = PercentCell(x);
                break;
            default:
                return true;
            }
            lane.problems.Add(reader.At(line, lane.score.index) + Tr("column %1: %2", {name, said}));
            return false;
        }
        static std::string NeverCalculated()
        {
            return Tr("a formula that was never calculated: open the workbook in a spreadsheet program and save it");
        }
        // 0.85 as the sheet shows it, "85%".
        static std::string PercentCell(double x)
        {
            char shown[40];
            const int length = std::snprintf(shown, sizeof shown, "%.15g%%", x * 100);
            return Tr("a percentage cell (%1), not a score", {std::string(shown, static_cast<std::size_t>(length))});
        }
        static std::string PercentCell(std::string_view score)
        {
            double x = 0;
            const auto [end, error] = std::from_chars(score.data(), score.data() + score.size(), x);
            if (error != std::errc() || end != score.data() + score.size())
                return Tr("a percentage cell (%1), not a score", {ShownItem(score)});
            return PercentCell(x);
        }
    };

    // The header's names, as the user gives them.
    std::vector<std::string> Names(const std::vector<std::string_view>& cells, std::uint64_t line) const
    {
        std::vector<std::string> names;
        for (std::size_t i = 0; i < cells.size(); ++i) {
            CheckCell(cells[i], line, std::to_string(i + 1));
            names.push_back(Trimmed(Text(cells[i])));
        }
        return names;
    }

    // Whether a row holds every column the command line names.
    bool HoldsNamedColumns(const std::vector<std::string>& names) const
    {
        const auto holds = [&](const std::string& given) {
            return IsNumber(given) || std::find(names.begin(), names.end(), Trimmed(given)) != names.end();
        };
        return std::all_of(request_.given.begin(), request_.given.end(), holds) &&
               (!options_.group || holds(*options_.group));
    }

    void Row(const std::vector<std::string_view>& cells, std::uint64_t line)
    {
        if (skipLeft_ > 0) [[unlikely]] {
            --skipLeft_;
            ++passedOver_;
            if (skipLeft_ == 0 && !headerPending_)
                scanner_->Want(wanted_);
            return;
        }
        if (headerPending_) [[unlikely]]
            return Header(cells, line);
        if (request_.all && pass_ == 1) [[unlikely]]
            TryColumns(cells, line);
        rowGroup_ = RawGroups::kNone;
        const RowRest rest{scanner_->cellCount(), scanner_->rest(), delimiter_};
        // A workbook's row ends at its last cell that holds anything: the
        // cells after it, up to the header's, are blank in the sheet, as
        // a text export writes them.
        if (sheet_ && cells.size() < wanted_) [[unlikely]] {
            std::vector<std::string_view> blanked = cells;
            blanked.resize(wanted_);
            return TakeRowAllLanes(blanked, rest, line);
        }
        TakeRowAllLanes(cells, rest, line);
    }

    // What a row's cells say of the columns on trial, whatever the row's
    // shape: a cell that is no score, absent mark or blank says its column
    // is none of scores. A summary row (its label looked for in all its
    // cells) says nothing: its rates and counts are no scores of a column.
    void TryColumns(const std::vector<std::string_view>& cells, std::uint64_t line)
    {
        RowColumns every = RowColumns::Of(0, group_ ? std::optional<std::size_t>(group_->index) : std::nullopt);
        every.wanted = cells.size();
        if (SummaryLabel(cells, every, rules_))
            return;
        ++rowsUnderHeader_;
        for (Lane& lane : lanes_) {
            if (lane.noScores || lane.score.index >= cells.size())
                continue;
            const std::string_view cell = TrimScoreCell(cells[lane.score.index], rules_.gbk);
            if (cell.empty() || std::find(rules_.absent.begin(), rules_.absent.end(), cell) != rules_.absent.end())
                continue;
            double x = 0;
            bool score = ReadShortItem(cell.data(), cell.size(), mark_, x);
            // A formula never calculated may hold anything: taken as a
            // score, its column is read and each such cell said, where
            // passed over the subject would be lost in silence.
            if (!score && sheet_ && NoteOf(line, lane.score.index) == workbook::CellNote::Uncalculated) [[unlikely]] {
                ++lane.scores;
                continue;
            }
            if (!score) {
                const std::optional<std::string> folded = FoldFullWidth(cell, rules_.gbk);
                try {
                    x = ScoreOf(folded ? std::string_view(*folded) : cell, mark_);
                    score = true;
                } catch (const Error&) {
                }
            }
            // A number past the largest full mark is no score of a paper
            // (an identity number, a year).
            if (score && x <= BandRule::kMaxFullMark)
                ++lane.scores;
            else
                lane.noScores = true;
        }
    }

    void TakeRowAllLanes(const std::vector<std::string_view>& cells, const RowRest& rest, std::uint64_t line)
    {
        TakeRowOfEach(cells, rest, laneColumns_, rules_, [&](auto&& take) {
            for (std::size_t i = 0; i < reading_.size(); ++i) {
                Lane& lane = *reading_[i];
                if (!lane.reading()) [[unlikely]]
                    continue;
                RowsHere here{*this, lane, line};
                take(i, here);
            }
        });
    }

    void Header(const std::vector<std::string_view>& cells, std::uint64_t line)
    {
        std::vector<std::string> names = Names(cells, line);
        // The header is the first row that holds every column named,
        // within the first few: a title, a date or a blank row may stand
        // above it.
        if (!HoldsNamedColumns(names)) {
            if (!firstRow_)
                firstRow_ = names;
            if (++searched_ < kHeaderSearchRows) {
                ++passedOver_;
                return;
            }
            throw NoColumn(*firstRow_);
        }
        header_ = std::move(names);
        headerPending_ = false;
        std::size_t named = header_.size();
        while (named > 0 && header_[named - 1].empty())
            --named;
        ResolveColumns(named);
        scanner_->Want(wanted_);
        if (passedOver_ > 0 && pass_ == 1 && options_.notes)
            options_.notes->push_back(Tr("%1:%2: the header; %3 rows above it were passed over",
                                         {input_->name(), std::to_string(line), std::to_string(passedOver_)}));
    }

    // The message for a named column no row holds: the columns of the
    // first row are listed.
    ColumnError NoColumn(const std::vector<std::string>& firstRow)
    {
        header_ = firstRow;
        try {
            for (const std::string& given : request_.given)
                Find(given);
            if (options_.group)
                Find(*options_.group);
        } catch (const ColumnError& e) {
            return e;
        }
        return ColumnError(Tr("%1: no header row to find the column in", {input_->name()}));
    }

    // The column a command-line name or number picks in this table.
    std::optional<Column> Seek(const std::string& given) const
    {
        if (IsNumber(given)) {
            const std::size_t number = std::stoul(given);
            if (number == 0)
                throw ColumnError(Tr("column numbers count from 1"));
            const bool named = number <= header_.size() && !header_[number - 1].empty();
            return Column{number - 1, named ? header_[number - 1] : given};
        }
        const std::string wanted = Trimmed(given);
        std::optional<std::size_t> found;
        for (std::size_t i = 0; i < header_.size(); ++i) {
            if (header_[i] != wanted)
                continue;
            // Two columns of one name: which one is meant is for the user
            // to say, by number.
            if (found)
                throw ColumnError(Tr("column '%1' is in %2 twice, as columns %3 and %4: give its number instead",
                                     {ShownItem(given), input_->name(), std::to_string(*found + 1),
                                      std::to_string(i + 1)}));
            found = i;
        }
        if (found)
            return Column{*found, wanted};
        return std::nullopt;
    }

    Column Find(const std::string& given) const
    {
        if (std::optional<Column> column = Seek(given))
            return *column;
        // A header of a million columns is named by its first few.
        constexpr std::size_t kNamesShown = 20;
        std::string names;
        for (std::size_t i = 0; i < std::min(header_.size(), kNamesShown); ++i)
            names += (i ? ", " : "") + ShownItem(header_[i]);
        if (header_.size() > kNamesShown)
            names += Tr(", … (%1 in all)", {std::to_string(header_.size())});
        throw ColumnError(Tr("no column '%1' in %2; its columns are: %3", {ShownItem(given), input_->name(), names}));
    }

    // The columns put on trial as subjects, from the first table's header:
    // every named one but the group's and those that identify.
    void PutColumnsOnTrial()
    {
        for (std::size_t i = 0; i < header_.size(); ++i) {
            const std::string& name = header_[i];
            const bool identifies = name.ends_with("号") || name == "ID" || name == "id";
            if (identifies || name.empty() || (group_ && group_->index == i))
                continue;
            if (lanes_.size() == kMostColumnsOnTrial)
                throw ColumnError(Tr("%1 has more than %2 columns: name the subjects with --column",
                                     {input_->name(), std::to_string(kMostColumnsOnTrial)}));
            Lane& lane = lanes_.emplace_back(options_.bands);
            lane.given = name;
            lane.score = Column{i, name};
            lane.placed = true;
            lane.accumulators.assign(groups_.size(), Accumulator(lane.bands));
            lane.absent.assign(groups_.size(), 0);
            lane.onTrial = true;
            // A column of numbers that sums or ranks the subjects is none.
            lane.passOver = IsTotal(name) || IsRank(name);
        }
    }
    static constexpr std::size_t kMostColumnsOnTrial = 4096;

    // limit: the cells a row may hold text in, the header's.
    void ResolveColumns(std::size_t limit)
    {
        group_.reset();
        if (options_.group)
            group_ = Find(*options_.group);
        const std::optional<std::size_t> group = group_ ? std::optional<std::size_t>(group_->index) : std::nullopt;
        if (request_.all && lanes_.empty())
            PutColumnsOnTrial();
        wanted_ = group ? *group + 1 : 1;
        for (Lane& lane : lanes_)
            lane.present = false;
        for (Lane& lane : lanes_) {
            // The first table's columns on trial stand where its header has
            // them, though two share a name; a later table's are found by
            // name.
            std::optional<Column> score = lane.placed ? std::optional<Column>(lane.score) : Seek(lane.given);
            lane.placed = false;
            if (!score) {
                // A later table without a column on trial that held no
                // score yet leaves it out; a subject it lacks is named.
                if (lane.onTrial && lane.scores == 0) {
                    lane.noScores = true;
                    continue;
                }
                if (lane.reading() || !lane.onTrial)
                    Find(lane.given);
                continue;
            }
            lane.score = *score;
            lane.columns = RowColumns::Of(score->index, group, limit);
            lane.present = true;
            if (!group)
                lane.Meet(0); // the one group

            wanted_ = std::max(wanted_, lane.columns.wanted);
            if (!lane.named) {
                lane.named = true;
                if (request_.fullMark)
                    SetRule(lane, BandRule(request_.fullMark(lane.given, lane.score.name)));
            }
        }
        // A column this table lacks stands where another does: it is read
        // no further.
        RowColumns stand = RowColumns::Of(0, group, limit);
        for (const Lane& lane : lanes_)
            if (lane.present) {
                stand = lane.columns;
                break;
            }
        std::vector<RowColumns> each;
        for (const Lane& lane : lanes_)
            each.push_back(lane.present ? lane.columns : stand);
        laneColumns_ = LaneColumns::Of(each);
        reading_.clear();
        for (Lane& lane : lanes_)
            reading_.push_back(&lane);
        wanted_ = std::max(wanted_, laneColumns_.wanted);
    }

    // A column's rule, before any of its scores is taken.
    void SetRule(Lane& lane, const BandRule& rule)
    {
        lane.bands = rule;
        std::vector<Accumulator>(lane.accumulators.size(), Accumulator(lane.bands)).swap(lane.accumulators);
        lane.whole = Accumulator(lane.bands);
    }

    // The group of a raw group cell on the given line; a value not in the
    // table's encoding stops the run.
    std::size_t GroupOfRaw(std::string_view raw, std::uint64_t line)
    {
        RawGroups& known = rawToGroup_[inputIndex_];
        if (const std::size_t found = known.Find(raw); found != RawGroups::kNone)
            return found;
        CheckCell(raw, line, group_->name);
        const std::string unit = Trimmed(Text(raw));
        // "初二（1）班" and "初二(1)班" are one class, shown as first spelled.
        const auto existing = unitToGroup_.find(FoldWidth(unit));
        // Named as a row's error is, and ending the run as one does.
        if (existing == unitToGroup_.end() && pass_ == 2)
            throw LineError(input_->name() + ": " + Tr("changed while it was read"));
        const std::size_t group = existing != unitToGroup_.end() ? existing->second : Group(unit);
        if (groups_[group] != unit && pass_ == 1 && options_.warnings)
            Warn(Tr("%1 and %2 differ only in full-width forms or blanks: they are one group, %1",
                    {groups_[group], unit}));
        known.Insert(raw, group);
        return group;
    }

    std::size_t Group(const std::string& unit)
    {
        unitToGroup_.emplace(FoldWidth(unit), groups_.size());
        groups_.push_back(unit);
        for (Lane& lane : lanes_) {
            lane.accumulators.emplace_back(lane.bands);
            lane.absent.push_back(0);
        }
        return groups_.size() - 1;
    }

    const TableOptions& options_;
    const ColumnRequest& request_;
    char mark_;
    bool wholeGrade_; // asked for, and grouped
    int pass_ = 1;
    std::vector<TableSource> sources_; // per input, once settled
    // The score columns read; a deque, as each lane's accumulators point
    // at its rule.
    std::deque<Lane> lanes_;
    std::vector<Lane*> reading_; // lanes_, for the rows' loop
    std::size_t wanted_ = 1; // the cells a row must have for every lane
    LaneColumns laneColumns_; // of the table being read
    std::uint64_t rowsUnderHeader_ = 0;

    // The input being read.
    Input* input_ = nullptr;
    std::optional<CsvScanner> scanner_;
    bool atStart_ = true; // no piece of it read yet
    std::size_t inputIndex_ = 0;
    bool gbk_ = false;
    char delimiter_ = ',';
    const workbook::SheetText* sheet_ = nullptr; // of a workbook
    CellRules rules_;
    bool headerPending_ = false;
    std::uint64_t skipLeft_ = 0;   // rows still to pass over before the rest
    std::uint64_t searched_ = 0;   // rows looked at for the header
    std::uint64_t passedOver_ = 0; // rows above the header
    std::optional<std::vector<std::string>> firstRow_; // the first looked at
    std::vector<std::string> header_;
    std::optional<Column> group_;
    std::size_t rowGroup_ = RawGroups::kNone; // the row's group, once looked up

    // What the passes share.
    std::vector<RawGroups> rawToGroup_; // per input
    std::unordered_map<std::string, std::size_t> unitToGroup_;
    std::vector<std::string> groups_;
};

} // namespace

std::string NoScores(const std::deque<Input>& inputs)
{
    std::string names;
    for (const Input& input : inputs)
        names += (names.empty() ? "" : ", ") + input.name();
    return Tr("%1: the table has no scores under its header", {names});
}

std::vector<std::string> DefaultAbsentMarks()
{
    return {"缺考", "缺", "缺席", "免考"};
}

std::vector<ColumnFigures> ComputeColumns(std::deque<Input>& inputs, const TableOptions& options,
                                          const ColumnRequest& request, char decimalMark)
{
    return TableReader(options, request, decimalMark).Compute(inputs);
}

std::vector<GroupFigures> ComputeTable(std::deque<Input>& inputs, const TableOptions& options, char decimalMark)
{
    ColumnRequest request;
    request.given = {options.column};
    std::vector<ColumnFigures> columns = ComputeColumns(inputs, options, request, decimalMark);
    ColumnFigures& column = columns.front();
    if (!column.problems.empty())
        throw LineError(column.problems);
    if (options.columnName)
        *options.columnName = column.name;
    return std::move(column.groups);
}

} // namespace tallimer::cli
