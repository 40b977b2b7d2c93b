#include "cli/table.h"

#include "base/errors.h"
#include "base/gbk.h"
#include "base/utf8.h"
#include "cli/cell_messages.h"
#include "cli/csv_scan.h"
#include "cli/header_columns.h"
#include "cli/raw_groups.h"
#include "cli/row_place.h"
#include "cli/score_lane.h"
#include "cli/shown_text.h"
#include "cli/subject_trial.h"
#include "cli/table_encoding.h"
#include "cli/table_notes.h"
#include "cli/table_parts.h"
#include "cli/table_row.h"
#include "cli/table_source.h"
#include "cli/table_text.h"
#include "sheet/sheet.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <deque>
#include <unordered_map>

namespace tallimer::cli {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr std::uint64_t kKeptScoresBeyondFiles = std::uint64_t{64} << 20;
// More columns than a sheet of subjects has: a table this wide is named
// by its subjects.
constexpr std::size_t kMostColumnsOnTrial = 4096;

std::string Trimmed(std::string_view text)
{
    return std::string(TrimBlanks(text));
}

// Reads the tables for one or more score columns (cli/score_lane.h), one
// pass over one input at a time: settles each input, finds its header and
// the columns (cli/header_columns.h), hands each row to the columns
// (cli/table_row.h), and says what stops them (cli/table_notes.h). A file
// large enough is read in parts on other threads at its first pass
// (cli/table_parts.h), which come back through the FirstPassReader side
// of this class.
class TableReader : private FirstPassReader {
public:
    // inputUnits: without a group column, the group of each input's rows
    // (a workbook's sheet per class); none, all rows are one group's.
    TableReader(const TableOptions& options, const ColumnRequest& request, char decimalMark,
                std::vector<std::string> inputUnits = {})
        : options_(options), request_(request), mark_(decimalMark),
          inputUnits_(options.group ? std::vector<std::string>{} : std::move(inputUnits)),
          wholeGrade_(request.wholeGrade && (options.group || !inputUnits_.empty()))
    {
        if (!request.all)
            for (const std::string& given : request.given)
                lanes_.emplace_back(given, options.bands, wholeGrade_, request.spreads);
        SetLogBudget();
    }

    std::vector<ColumnFigures> Compute(std::deque<Input>& inputs)
    {
        rawToGroup_.resize(inputs.size());
        sources_.resize(inputs.size());
        if (!options_.group && inputUnits_.empty())
            Group(""); // one set of figures for the whole table
        pass_ = 1;
        try {
            for (std::size_t i = 0; i < inputs.size(); ++i)
                Read(inputs[i], i);
        } catch (const LineError& e) {
            return StoppedAll(e.what());
        }
        EachLaneAtOnce(lanes_, [](ScoreLane& lane) { lane.SumPending(); });
        if (request_.all)
            ChooseSubjects(inputs);
        for (const ScoreLane& lane : lanes_)
            NoteSummaryRows(inputs, lane);
        for (ScoreLane& lane : lanes_) {
            if (!lane.reading())
                continue;
            if (lane.problems.count() > 0) {
                lane.stopped = true;
                continue;
            }
            // A header alone (or a workbook's sheet that reads as no rows)
            // has nothing to report: figures of nobody would pass for a
            // class that sat no exam, and a save would record them.
            if (lane.Empty()) {
                lane.problems.Add(NoScores(inputs));
                lane.stopped = true;
                continue;
            }
            lane.EndFirstPass();
        }

        pass_ = 2;
        if (std::all_of(lanes_.begin(), lanes_.end(),
                        [](const ScoreLane& lane) { return !lane.reading() || lane.AllKept(); })) {
            EachLaneAtOnce(lanes_, [](ScoreLane& lane) { lane.Replay(); });
        } else if (std::any_of(lanes_.begin(), lanes_.end(), [](const ScoreLane& lane) { return lane.reading(); })) {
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
    // Hands over the lanes' spreads: the reading is done.
    std::vector<ColumnFigures> Results()
    {
        std::vector<ColumnFigures> out;
        for (ScoreLane& lane : lanes_)
            if (!lane.noScores && !lane.passOver)
                out.push_back(lane.Figures(groups_));
        return out;
    }

    // A fault that ends the reading ends every column still read, each
    // with its own problems before it. Columns on trial have none: the
    // fault is the run's.
    std::vector<ColumnFigures> StoppedAll(const std::string& fault)
    {
        if (request_.all)
            throw LineError(fault);
        for (ScoreLane& lane : lanes_)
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
        std::vector<std::string> subjects;
        std::vector<std::string> passedOver;
        for (ScoreLane& lane : lanes_) {
            if (lane.scores == 0)
                lane.noScores = true;
            if (lane.noScores)
                continue;
            if (lane.passOver) {
                passedOver.push_back(lane.score.name);
                lane.noScores = true; // read no further
                continue;
            }
            subjects.push_back(lane.score.name);
        }
        if (subjects.empty())
            throw ColumnError(Tr("no column of %1 holds scores only: name the columns with --column",
                                 {inputs.empty() ? std::string("-") : inputs.front().name()}));
        if (options_.notes)
            options_.notes->push_back(SubjectsNote(subjects, passedOver));
    }

    // One note for each input with summary rows, said whatever the user
    // asked: figures that leave rows out must say which.
    void NoteSummaryRows(const std::deque<Input>& inputs, const ScoreLane& lane)
    {
        if (lane.noScores || lane.passOver || !options_.warnings)
            return;
        for (std::size_t i = 0; i < inputs.size(); ++i)
            if (const std::string note = SummaryRowsNote(inputs[i].name(), i, lane.summaryRows); !note.empty())
                AddOnce(*options_.warnings, note);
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
        if (request_.all || options_.header || (options_.group && !IsColumnNumber(*options_.group)))
            return true;
        return std::any_of(request_.given.begin(), request_.given.end(),
                           [](const std::string& given) { return !IsColumnNumber(given); });
    }

    // One pass over one input, settled first (cli/table_source.h). A scan
    // fault stops the reading.
    void Read(Input& input, std::size_t inputIndex)
    {
        if (pass_ == 1) {
            sources_[inputIndex] = SettleTable(
                input, {options_.delimiter, options_.sheet, options_.notes, [this](const std::vector<std::string>& names) {
                            return HoldsColumns(names, request_.given, options_.group);
                        }});
            if (options_.sheetName && inputIndex == 0 && sources_[0].sheet)
                *options_.sheetName = sources_[0].sheet->sheet;
        }
        const TableSource& source = sources_[inputIndex];
        place_.emplace(input.name(), source.sheet);
        if (!inputUnits_.empty())
            inputGroup_ = GroupOfUnit(inputUnits_[inputIndex]);
        input_ = &input;
        inputIndex_ = inputIndex;
        delimiter_ = source.delimiter;
        rules_.decimalMark = mark_;
        UseEncoding(source.gbk);
        headerPending_ = HeaderWanted();
        header_.reset();
        topRow_.reset();
        firstRow_.reset();
        searched_ = 0;
        skipLeft_ = options_.skip;
        passedOver_ = 0;
        if (!headerPending_)
            ResolveColumns(HeaderColumns(input.name(), {}), SIZE_MAX);
        for (ScoreLane& lane : lanes_)
            lane.NewInput();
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
        if (topRow_) { // a header and no row under it
            UseHeader(std::move(*topRow_));
            topRow_.reset();
        }
        if (headerPending_ && firstRow_)
            throw NoColumnIn(input.name(), *firstRow_, request_.given, options_.group);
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
            for (ScoreLane& lane : lanes_)
                if (lane.reading())
                    lane.Allow(piece.size() / std::max<std::size_t>(lanes_.size(), 1), logBudget_);
        CsvScanner& scanner = *scanner_;
        // No text holds a NUL byte: a device without end (/dev/zero)
        // stops here, at its first piece.
        if (const void* nul = std::memchr(piece.data(), '\0', piece.size())) {
            const auto at = static_cast<std::size_t>(static_cast<const char*>(nul) - piece.data());
            if (!scanner.Feed(piece.substr(0, at), RowTaker{this}) || !scanner.Settle(RowTaker{this}))
                ScanFault();
            throw LineError(place_->At(scanner.line()) + Tr("the row holds a NUL byte, which no text does"));
        }
        if (!scanner.Feed(piece, RowTaker{this}))
            ScanFault();
    }

    [[noreturn]] void ScanFault()
    {
        const CsvScanner& scanner = *scanner_;
        const std::string at = place_->At(scanner.line());
        switch (scanner.fault()) {
        case CsvScanner::Fault::LongCell:
            throw LineError(at + Tr("a cell is longer than 1 MiB"));
        case CsvScanner::Fault::LongRow:
            throw LineError(at + Tr("a row is longer than 16 MiB"));
        default:
            throw LineError(at + Tr("a quote is not closed, or stands inside a cell"));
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
        for (const ScoreLane& lane : lanes_) {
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
            groups.push_back(inputGroup_); // every row's number, the input's group
        for (std::size_t i = 0; i < lanes_.size(); ++i) {
            ScoreLane& lane = lanes_[i];
            PartLane& part = parts[i];
            if (!lane.reading())
                continue;
            if (part.noScores)
                lane.noScores = true;
            else
                lane.TakePart(std::move(part.log), groups, rawCells.size(), part.absent, part.scores);
        }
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
            throw LineError(place_->At(line) + Tr("column %1: %2", {column, e.what()}));
        }
    }

    // This reader's side of TakeRow for one score column: a fault is a
    // problem of the column, named by the row's line and column, and the
    // row is passed over. Whether a column on trial is one of scores its
    // cells have said before (TryColumns).
    struct RowsHere {
        TableReader& reader;
        ScoreLane& lane;
        std::uint64_t line;
        // A row whose group cell is a formula never calculated is passed
        // over once its problem is said.
        bool passedOver = false;

        const RowPlace& place() const { return *reader.place_; }
        void Problem(std::optional<std::size_t> column, const std::string& message)
        {
            lane.problems.Add(place().At(line, column) + message);
        }

        void LongRow(std::size_t cells)
        {
            Problem(std::nullopt, Tr("the row has %1 cells, the header %2",
                                     {std::to_string(cells), std::to_string(lane.columns.limit)}));
        }
        void ShortRow(std::size_t cells)
        {
            const Column& missing = lane.score.index >= cells ? lane.score : *reader.group_;
            const std::string count = std::to_string(cells);
            Problem(missing.index, cells == 1 ? Tr("column %1: the row has only %2 cell", {missing.name, count})
                                              : Tr("column %1: the row has only %2 cells", {missing.name, count}));
        }
        // Passed over, and named in the run's note of summary rows.
        void Summary(std::string_view label)
        {
            if (reader.pass_ == 1)
                lane.summaryRows.push_back({reader.inputIndex_, place().Labelled(line, Trimmed(reader.Text(label)))});
        }
        void EmptyGroup()
        {
            Problem(reader.group_->index, Tr("column %1 is empty: a summary row?", {reader.group_->name}));
        }
        [[gnu::always_inline]] std::size_t GroupOf(std::string_view raw)
        {
            if (place().NoteOf(line, reader.group_->index) == workbook::CellNote::Uncalculated) [[unlikely]] {
                Problem(reader.group_->index, Tr("column %1: %2", {reader.group_->name, NeverCalculated()}));
                passedOver = true;
                return 0;
            }
            if (reader.rowGroup_ == RawGroups::kNone)
                reader.rowGroup_ = reader.GroupOfRaw(raw, line);
            lane.Meet(reader.rowGroup_);
            return reader.rowGroup_;
        }
        // A row's group: without a group column, its input's.
        std::size_t Of(std::size_t group) const { return reader.group_ ? group : reader.inputGroup_; }

        void Absent(std::size_t group)
        {
            if (!passedOver && reader.pass_ == 1)
                lane.Absent(Of(group));
        }
        void BadScore(std::string_view score, const std::string& message)
        {
            if (passedOver) [[unlikely]]
                return;
            std::string said = ErrorBoxTextInLanguage(message) + DecimalCommaHint(score, reader.mark_);
            if (const std::optional<workbook::CellNote> note = place().NoteOf(line, lane.score.index))
                said = NotedScoreCell(*note, score, std::move(said),
                                      place().PercentDecimalsOf(line, lane.score.index));
            Problem(lane.score.index, Tr("column %1: %2", {lane.score.name, said}));
        }
        void Take(std::size_t group, double x)
        {
            if (place().inSheet() && !TakesNoted(x)) [[unlikely]]
                return;
            if (reader.pass_ == 1)
                lane.First(Of(group), x, reader.logBudget_);
            else
                lane.Second(Of(group), x);
        }
        // Whether a workbook's score cell that reads as a number is one.
        bool TakesNoted(double x)
        {
            if (passedOver)
                return false;
            const std::optional<workbook::CellNote> note = place().NoteOf(line, lane.score.index);
            if (!note)
                return true;
            const std::string& name = lane.score.name;
            switch (*note) {
            case workbook::CellNote::MergedCopy: // it would count once a row
                Problem(lane.score.index,
                        Tr("column %1: a score merged over several rows: unmerge it and give each row its own", {name}));
                return false;
            case workbook::CellNote::Uncalculated: // its 0 is no one's score
                Problem(lane.score.index, Tr("column %1: %2", {name, NeverCalculated()}));
                return false;
            case workbook::CellNote::Percent:
                Problem(lane.score.index,
                        Tr("column %1: %2", {name, PercentCell(x, place().PercentDecimalsOf(line, lane.score.index))}));
                return false;
            default:
                return true;
            }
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

    void Row(const std::vector<std::string_view>& cells, std::uint64_t line)
    {
        if (skipLeft_ > 0) [[unlikely]] {
            --skipLeft_;
            ++passedOver_;
            if (skipLeft_ == 0 && !headerPending_)
                scanner_->Want(wanted_);
            return;
        }
        if (headerPending_ && Header(cells, line)) [[unlikely]]
            return;
        // A row whose cells a formula sums a range up in (=AVERAGE(D2:D40))
        // is a class's or the grade's, whatever its label: passed over by
        // every column, and named in the note of summary rows.
        if (place_->HoldsNote(line, workbook::CellNote::RangeSummary)) [[unlikely]] {
            if (pass_ == 1) {
                // Named by its label when it has one.
                const std::optional<std::size_t> label = SummaryLabel(cells, laneColumns_.widest, rules_);
                const std::string named = place_->Labelled(
                    line, label ? Trimmed(Text(cells[*label])) : std::string(Tr("(formulas over the column)")));
                for (ScoreLane& lane : lanes_)
                    lane.summaryRows.push_back({inputIndex_, named});
            }
            return;
        }
        if (request_.all && pass_ == 1) [[unlikely]]
            TryColumns(cells, line);
        rowGroup_ = RawGroups::kNone;
        const RowRest rest{scanner_->cellCount(), scanner_->rest(), delimiter_};
        // A workbook's row ends at its last cell that holds anything: the
        // cells after it, up to the header's, are blank in the sheet, as
        // a text export writes them.
        if (place_->inSheet() && cells.size() < wanted_) [[unlikely]] {
            std::vector<std::string_view> blanked = cells;
            blanked.resize(wanted_);
            return TakeRowAllLanes(blanked, rest, line);
        }
        TakeRowAllLanes(cells, rest, line);
    }

    // What a row's cells say of the columns on trial, whatever the row's
    // shape (cli/subject_trial.h). A summary row (its label looked for in
    // all its cells) says nothing: its rates and counts are no scores of a
    // column.
    void TryColumns(const std::vector<std::string_view>& cells, std::uint64_t line)
    {
        RowColumns every = RowColumns::Of(0, group_ ? std::optional<std::size_t>(group_->index) : std::nullopt);
        every.wanted = cells.size();
        if (SummaryLabel(cells, every, rules_))
            return;
        ++rowsUnderHeader_;
        for (ScoreLane& lane : lanes_) {
            if (lane.noScores || lane.score.index >= cells.size())
                continue;
            const bool uncalculated =
                place_->NoteOf(line, lane.score.index) == workbook::CellNote::Uncalculated;
            switch (JudgeTrialCell(cells[lane.score.index], rules_, uncalculated)) {
            case TrialCell::Score:
                ++lane.scores;
                break;
            case TrialCell::NoScore:
                lane.noScores = true;
                break;
            case TrialCell::Nothing:
                break;
            }
        }
    }

    void TakeRowAllLanes(const std::vector<std::string_view>& cells, const RowRest& rest, std::uint64_t line)
    {
        TakeRowOfEach(cells, rest, laneColumns_, rules_, [&](auto&& take) {
            for (std::size_t i = 0; i < reading_.size(); ++i) {
                ScoreLane& lane = *reading_[i];
                if (!lane.reading()) [[unlikely]]
                    continue;
                RowsHere here{*this, lane, line};
                take(i, here);
            }
        });
    }

    // A row while the header is looked for: whether it is taken, as a row
    // above the header or as the header itself.
    bool Header(const std::vector<std::string_view>& cells, std::uint64_t line)
    {
        // The row after the header's first may be its second, that names
        // each subject's columns; or the first row of scores.
        if (topRow_) {
            std::vector<std::string> top = std::move(*topRow_);
            topRow_.reset();
            std::vector<std::string> lenient;
            for (const std::string_view cell : cells)
                lenient.push_back(Trimmed(Text(cell)));
            if (!IsSecondHeaderRow(top, lenient)) {
                UseHeader(std::move(top));
                return false;
            }
            if (pass_ == 1 && options_.notes)
                options_.notes->push_back(Tr("%1:%2: the header's second row names each subject's columns",
                                             {input_->name(), std::to_string(line)}));
            std::vector<std::string> second = Names(cells, line);
            const std::vector<std::string> restCells = CellsOfRest(scanner_->rest(), delimiter_, gbk_);
            for (std::string& name : Names({restCells.begin(), restCells.end()}, line))
                second.push_back(std::move(name));
            UseHeader(JoinHeaderRows(top, second));
            return true;
        }
        std::vector<std::string> names = Names(cells, line);
        // The header is the first row that holds every column named,
        // within the first few: a title, a date or a blank row may stand
        // above it.
        if (!HoldsColumns(names, request_.given, options_.group)) {
            if (!firstRow_)
                firstRow_ = names;
            if (++searched_ < kHeaderSearchRows) {
                ++passedOver_;
                return true;
            }
            throw NoColumnIn(input_->name(), *firstRow_, request_.given, options_.group);
        }
        if (passedOver_ > 0 && pass_ == 1 && options_.notes)
            options_.notes->push_back(Tr("%1:%2: the header; %3 rows above it were passed over",
                                         {input_->name(), std::to_string(line), std::to_string(passedOver_)}));
        // The next row is split as far as a row of scores under this
        // header would be: its cells past a long one are not split.
        scanner_->Want(request_.all ? NamedWidth(names) : WidthUnder(names, request_.given, options_.group));
        topRow_ = std::move(names);
        return true;
    }


    void UseHeader(std::vector<std::string> names)
    {
        std::size_t named = names.size();
        while (named > 0 && names[named - 1].empty())
            --named;
        headerPending_ = false;
        ResolveColumns(header_.emplace(input_->name(), std::move(names)), named);
        scanner_->Want(wanted_);
    }

    // The columns put on trial as subjects, from the first table's header
    // (cli/subject_trial.h).
    void PutColumnsOnTrial(const HeaderColumns& header)
    {
        const std::vector<std::string>& names = header.names();
        for (std::size_t i = 0; i < names.size(); ++i) {
            const Trial trial = TrialOf(names[i]);
            if (trial == Trial::None || (group_ && group_->index == i))
                continue;
            if (lanes_.size() == kMostColumnsOnTrial)
                throw ColumnError(Tr("%1 has more than %2 columns: name the subjects with --column",
                                     {input_->name(), std::to_string(kMostColumnsOnTrial)}));
            ScoreLane& lane = lanes_.emplace_back(names[i], options_.bands, wholeGrade_, request_.spreads);
            for (std::size_t g = 0; g < groups_.size(); ++g)
                lane.AddGroup();
            lane.score = Column{i, names[i]};
            lane.placed = true;
            lane.onTrial = true;
            lane.passOver = trial == Trial::PassOver;
        }
    }

    // Where the group column and every score column stand in this table.
    // limit: the cells a row may hold text in, the header's.
    void ResolveColumns(const HeaderColumns& header, std::size_t limit)
    {
        group_.reset();
        if (options_.group)
            group_ = header.Find(*options_.group);
        const std::optional<std::size_t> group = group_ ? std::optional<std::size_t>(group_->index) : std::nullopt;
        if (request_.all && lanes_.empty())
            PutColumnsOnTrial(header);
        wanted_ = group ? *group + 1 : 1;
        for (ScoreLane& lane : lanes_)
            lane.present = false;
        for (ScoreLane& lane : lanes_) {
            // The first table's columns on trial stand where its header has
            // them, though two share a name; a later table's are found by
            // name.
            std::optional<Column> score = lane.placed ? std::optional<Column>(lane.score) : header.Seek(lane.given);
            lane.placed = false;
            if (!score) {
                // A later table without a column on trial that held no
                // score yet leaves it out; a subject it lacks is named.
                if (lane.onTrial && lane.scores == 0) {
                    lane.noScores = true;
                    continue;
                }
                if (lane.reading() || !lane.onTrial)
                    header.Find(lane.given);
                continue;
            }
            lane.score = *score;
            lane.columns = RowColumns::Of(score->index, group, limit);
            lane.present = true;
            if (!group)
                lane.Meet(inputGroup_); // the input's one group
            wanted_ = std::max(wanted_, lane.columns.wanted);
            if (!lane.named) {
                lane.named = true;
                if (request_.fullMark)
                    lane.SetRule(BandRule(request_.fullMark(lane.given, lane.score.name)));
            }
        }
        // A column this table lacks stands where another does: it is read
        // no further.
        RowColumns stand = RowColumns::Of(0, group, limit);
        for (const ScoreLane& lane : lanes_)
            if (lane.present) {
                stand = lane.columns;
                break;
            }
        std::vector<RowColumns> each;
        for (const ScoreLane& lane : lanes_)
            each.push_back(lane.present ? lane.columns : stand);
        laneColumns_ = LaneColumns::Of(each);
        wanted_ = std::max(wanted_, laneColumns_.wanted);
        reading_.clear();
        for (ScoreLane& lane : lanes_)
            reading_.push_back(&lane);
        SetLogBudget();
    }

    // The scores kept of the first pass share one budget, beyond the bytes
    // of the tables read (ScoreLane::Allow), which the page cache holds
    // anyway.
    void SetLogBudget()
    {
        const std::uint64_t share = kKeptScoresBeyondFiles / std::max<std::size_t>(lanes_.size(), 1);
        logBudget_ = options_.keptScoresLimit.value_or(std::max<std::uint64_t>(share, ScoreLog::kChunkBytes));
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
            AddOnce(*options_.warnings, Tr("%1 and %2 differ only in full-width forms or blanks: they are one group, %1",
                                           {groups_[group], unit}));
        known.Insert(raw, group);
        return group;
    }

    // The group named unit, as a group cell of that text would give it.
    std::size_t GroupOfUnit(const std::string& unit)
    {
        const auto existing = unitToGroup_.find(FoldWidth(unit));
        return existing != unitToGroup_.end() ? existing->second : Group(unit);
    }

    std::size_t Group(const std::string& unit)
    {
        unitToGroup_.emplace(FoldWidth(unit), groups_.size());
        groups_.push_back(unit);
        for (ScoreLane& lane : lanes_)
            lane.AddGroup();
        return groups_.size() - 1;
    }

    const TableOptions& options_;
    const ColumnRequest& request_;
    char mark_;
    std::vector<std::string> inputUnits_;
    bool wholeGrade_; // asked for, and grouped
    int pass_ = 1;
    std::vector<TableSource> sources_; // per input, once settled
    // The score columns read; a deque, as each lane's accumulators point
    // at its rule.
    std::deque<ScoreLane> lanes_;
    std::vector<ScoreLane*> reading_; // lanes_, for the rows' loop
    std::size_t wanted_ = 1;          // the cells a row must have for every lane
    LaneColumns laneColumns_;         // of the table being read
    std::uint64_t logBudget_ = 0;     // of each lane's log
    std::uint64_t rowsUnderHeader_ = 0;

    // The input being read.
    Input* input_ = nullptr;
    std::optional<RowPlace> place_;
    std::optional<CsvScanner> scanner_;
    bool atStart_ = true; // no piece of it read yet
    std::size_t inputIndex_ = 0;
    bool gbk_ = false;
    char delimiter_ = ',';
    CellRules rules_;
    bool headerPending_ = false;
    std::uint64_t skipLeft_ = 0;   // rows still to pass over before the rest
    std::uint64_t searched_ = 0;   // rows looked at for the header
    std::uint64_t passedOver_ = 0; // rows above the header
    std::optional<std::vector<std::string>> firstRow_; // the first looked at
    std::optional<std::vector<std::string>> topRow_;   // the header's first row, its second not yet seen
    std::optional<HeaderColumns> header_;
    std::optional<Column> group_;
    std::size_t rowGroup_ = RawGroups::kNone; // the row's group, once looked up
    std::size_t inputGroup_ = 0;              // without a group column, the input's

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
    const SheetList sheets = SheetList::Parse(options.sheet);
    if (!sheets.many())
        return TableReader(options, request, decimalMark).Compute(inputs);
    // Each sheet is read as an input of its own, and without a group column
    // its name is its rows' group: a workbook of a sheet per class.
    TableOptions each = options;
    each.sheet.clear();
    each.sheetName = nullptr;
    std::vector<std::string> units = SplitSheets(
        inputs, sheets, {options.delimiter, "", options.notes, [&](const std::vector<std::string>& names) {
                             return HoldsColumns(names, request.given, options.group);
                         }});
    return TableReader(each, request, decimalMark, std::move(units)).Compute(inputs);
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
