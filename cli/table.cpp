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
#include <charconv>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <deque>
#include <memory>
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

// Reads the tables, one pass over one input at a time. A file large enough
// is read in parts on other threads at its first pass (cli/table_parts.h),
// which come back through the FirstPassReader side of this class.
class TableReader : private FirstPassReader {
public:
    TableReader(const TableOptions& options, char decimalMark, bool survey = false)
        : options_(options), mark_(decimalMark), survey_(survey)
    {
    }

    // The first pass only, looking at every column: which hold scores.
    std::vector<std::string> Survey(std::deque<Input>& inputs)
    {
        rawToGroup_.resize(inputs.size());
        sources_.resize(inputs.size());
        pass_ = 1;
        for (std::size_t i = 0; i < inputs.size(); ++i)
            Read(inputs[i], i);
        if (problemCount_ > 0)
            throw LineError(Problems());
        if (surveyedRows_ == 0)
            throw LineError(NoScores(inputs));
        std::vector<std::string> names;
        std::vector<std::string> passedOver;
        for (std::size_t i = 0; i < kinds_.size() && i < header_.size(); ++i) {
            const std::string& name = header_[i];
            const bool identifies = name.ends_with("号") || name == "ID" || name == "id";
            if (kinds_[i].scores == 0 || kinds_[i].other || identifies || name.empty() ||
                (group_ && group_->index == i))
                continue;
            // A column of numbers that sums or ranks the subjects is none.
            if (IsTotal(name) || IsRank(name)) {
                passedOver.push_back(Tr("%1 (%2)", {name, IsTotal(name) ? Tr("a total") : Tr("a rank")}));
                continue;
            }
            names.push_back(name);
        }
        if (options_.notes && !names.empty())
            options_.notes->push_back(
                passedOver.empty() ? Tr("the subjects: %1", {Joined(names)})
                                   : Tr("the subjects: %1; passed over: %2", {Joined(names), Joined(passedOver)}));
        if (names.empty())
            throw ColumnError(Tr("no column of %1 holds scores only: name the columns with --column",
                                 {inputs.empty() ? std::string("-") : inputs.front().name()}));
        return names;
    }

    std::vector<GroupFigures> Compute(std::deque<Input>& inputs)
    {
        rawToGroup_.resize(inputs.size());
        sources_.resize(inputs.size());
        if (!options_.group)
            Group(""); // one set of figures for the whole table
        pass_ = 1;
        for (std::size_t i = 0; i < inputs.size(); ++i)
            Read(inputs[i], i);
        NoteSummaryRows(inputs);
        if (problemCount_ > 0)
            throw LineError(Problems());
        // A header alone (or a workbook's sheet that reads as no rows) has
        // nothing to report: figures of nobody would pass for a class that
        // sat no exam, and a save would record them.
        if (std::all_of(accumulators_.begin(), accumulators_.end(),
                        [](const Accumulator& accumulator) { return accumulator.count() == 0; }) &&
            std::all_of(absent_.begin(), absent_.end(), [](std::uint64_t absent) { return absent == 0; }))
            throw LineError(NoScores(inputs));
        if (options_.columnName)
            *options_.columnName = firstScoreName_;
        for (Accumulator& accumulator : accumulators_)
            if (accumulator.count() > 0)
                accumulator.EndFirstPass();

        pass_ = 2;
        if (std::all_of(logs_.begin(), logs_.end(), [](const KeptScores& kept) { return kept.log.kept(); })) {
            for (const KeptScores& kept : logs_)
                kept.Replay([this](std::size_t group, double x) { accumulators_[group].Second(x); });
        } else {
            for (std::size_t i = 0; i < inputs.size(); ++i)
                Read(inputs[i], i);
        }
        std::vector<GroupFigures> out;
        for (std::size_t g = 0; g < groups_.size(); ++g)
            out.push_back({groups_[g], accumulators_[g].Finish(), absent_[g]});
        return out;
    }

private:
    // One note for each input with summary rows, said whatever the user
    // asked: figures that leave rows out must say which.
    void NoteSummaryRows(const std::deque<Input>& inputs)
    {
        constexpr std::size_t kShown = 10;
        for (std::size_t i = 0; i < inputs.size() && options_.warnings; ++i) {
            std::string rows;
            std::size_t count = 0;
            for (const SummaryRow& row : summaryRows_) {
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
            if (std::find(options_.warnings->begin(), options_.warnings->end(), note) == options_.warnings->end())
                options_.warnings->push_back(note);
        }
    }

    // What the scanner hands each row to.
    struct RowTaker {
        TableReader* reader;
        void operator()(const std::vector<std::string_view>& cells, std::uint64_t line) const
        {
            reader->Row(cells, line);
        }
    };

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
        headerPending_ = survey_ || options_.header || !IsNumber(options_.column) ||
                         (options_.group && !IsNumber(*options_.group));
        header_.clear();
        firstRow_.reset();
        searched_ = 0;
        skipLeft_ = options_.skip;
        passedOver_ = 0;
        if (!headerPending_)
            ResolveColumns(SIZE_MAX);
        newLog_ = true;
        atStart_ = true;

        scanner_.emplace(delimiter_, headerPending_ || skipLeft_ > 0 ? SIZE_MAX : columns_.wanted, gbk_);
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
            OwnLog().Allow(piece.size());
        CsvScanner& scanner = *scanner_;
        // No text holds a NUL byte: a device without end (/dev/zero)
        // stops here, at its first piece.
        if (const void* nul = std::memchr(piece.data(), '\0', piece.size())) {
            const auto at = static_cast<std::size_t>(static_cast<const char*>(nul) - piece.data());
            if (!scanner.Feed(piece.substr(0, at), RowTaker{this}) || !scanner.Settle(RowTaker{this}))
                ScanFault();
            throw LineError(Problems(At(scanner.line()) + Tr("the row holds a NUL byte, which no text does")));
        }
        if (!scanner.Feed(piece, RowTaker{this}))
            ScanFault();
    }

    [[noreturn]] void ScanFault()
    {
        const CsvScanner& scanner = *scanner_;
        switch (scanner.fault()) {
        case CsvScanner::Fault::LongCell:
            throw LineError(Problems(At(scanner.line()) + Tr("a cell is longer than 1 MiB")));
        case CsvScanner::Fault::LongRow:
            throw LineError(Problems(At(scanner.line()) + Tr("a row is longer than 16 MiB")));
        default:
            throw LineError(Problems(At(scanner.line()) + Tr("a quote is not closed, or stands inside a cell")));
        }
    }

    // The reader's side of reading in parts.
    std::optional<PartRows> Rows() const override
    {
        if (headerPending_ || skipLeft_ > 0)
            return std::nullopt;
        return PartRows{delimiter_, columns_, rules_, gbk_ ? EncodingDecider::Encoding::Gbk : EncodingDecider::Encoding::Utf8};
    }

    bool SettleAtRowStart() override
    {
        if (!scanner_->Settle(RowTaker{this}))
            ScanFault();
        return scanner_->atRowStart();
    }

    void SkipLines(std::uint64_t lines) override { scanner_->AddLines(lines); }

    void TakePart(ScoreLog log, const std::vector<std::string>& rawCells,
                  const std::vector<std::uint64_t>& absent) override
    {
        KeptScores kept{std::move(log), {}};
        for (const std::string& raw : rawCells)
            kept.groups.push_back(GroupOfRaw(raw, 0));
        if (!group_)
            kept.groups.push_back(0); // every row's number, the one group's
        for (std::size_t i = 0; i < absent.size(); ++i)
            absent_[kept.groups[i]] += absent[i];
        kept.Replay([this](std::size_t group, double x) { accumulators_[group].First(x); });
        logs_.push_back(std::move(kept));
    }

    // The log the rows this reader reads go to.
    ScoreLog& OwnLog()
    {
        if (newLog_ || logs_.empty() || !logs_.back().groups.empty())
            logs_.push_back({ScoreLog(options_.keptScoresLimit.value_or(kKeptScoresBeyondFiles)), {}});
        newLog_ = false;
        return logs_.back().log;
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

    // A bad row or cell: the run goes on to find the others, and ends at
    // the end of its first pass with all of them.
    void Problem(std::string message)
    {
        if (problems_.size() < kProblemsShown)
            problems_.push_back(std::move(message));
        ++problemCount_;
    }

    // The problems found, one a line, and a last one that stops the run.
    std::string Problems(std::string last = {})
    {
        if (!last.empty())
            Problem(std::move(last));
        std::string text;
        for (const std::string& problem : problems_) {
            if (!text.empty())
                text += '\n';
            text += problem;
        }
        if (problemCount_ > problems_.size())
            text += '\n' + Tr("… and %1 more", {std::to_string(problemCount_ - problems_.size())});
        return text;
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

    // This reader's side of TakeRow: a fault is a problem of the run,
    // named by the row's line and column, and the row is passed over.
    struct RowsHere {
        TableReader& reader;
        std::uint64_t line;

        void LongRow(std::size_t cells)
        {
            reader.Problem(reader.At(line) + Tr("the row has %1 cells, the header %2",
                                                {std::to_string(cells), std::to_string(reader.columns_.limit)}));
        }
        void ShortRow(std::size_t cells)
        {
            const Column& missing = reader.score_.index >= cells ? reader.score_ : *reader.group_;
            const std::string count = std::to_string(cells);
            reader.Problem(reader.At(line, missing.index) +
                           (cells == 1 ? Tr("column %1: the row has only %2 cell", {missing.name, count})
                                       : Tr("column %1: the row has only %2 cells", {missing.name, count})));
        }
        // Passed over, and named in the run's note of summary rows.
        void Summary(std::string_view label)
        {
            if (reader.pass_ != 1)
                return;
            const std::string text = Trimmed(reader.Text(label));
            reader.summaryRows_.push_back(
                {reader.inputIndex_, reader.sheet_ ? Tr("row %1 %2", {std::to_string(reader.SheetRow(line)), text})
                                                   : Tr("line %1 %2", {std::to_string(line), text})});
        }
        void EmptyGroup()
        {
            reader.Problem(reader.At(line, reader.group_->index) +
                           Tr("column %1 is empty: a summary row?", {reader.group_->name}));
        }
        // A row whose group cell is a formula never calculated is passed
        // over once its problem is said.
        bool passedOver = false;

        std::size_t GroupOf(std::string_view raw)
        {
            if (reader.sheet_ && reader.NoteOf(line, reader.group_->index) == workbook::CellNote::Uncalculated)
                [[unlikely]] {
                reader.Problem(reader.At(line, reader.group_->index) +
                               Tr("column %1: %2", {reader.group_->name, NeverCalculated()}));
                passedOver = true;
                return 0;
            }
            return reader.GroupOfRaw(raw, line);
        }
        void Absent(std::size_t group)
        {
            if (passedOver) [[unlikely]]
                return;
            if (reader.pass_ == 1)
                ++reader.absent_[group];
        }
        void BadScore(std::string_view score, const std::string& message)
        {
            if (passedOver) [[unlikely]]
                return;
            const std::size_t column = reader.score_.index;
            std::string said = ErrorBoxTextInLanguage(message) + DecimalCommaHint(score, reader.mark_);
            if (const std::optional<workbook::CellNote> note = reader.NoteOf(line, column)) {
                const std::string shown = ShownItem(score);
                said = *note == workbook::CellNote::Date      ? Tr("a date cell (%1), not a score", {shown})
                       : *note == workbook::CellNote::Boolean ? Tr("a TRUE/FALSE cell (%1), not a score", {shown})
                       : *note == workbook::CellNote::Error   ? Tr("an error value (%1), not a score: mend its formula", {shown})
                       : *note == workbook::CellNote::Uncalculated ? NeverCalculated()
                       : *note == workbook::CellNote::Percent      ? PercentCell(score)
                                                                   : said;
            }
            reader.Problem(reader.At(line, column) + Tr("column %1: %2", {reader.score_.name, said}));
        }
        void Take(std::size_t group, double x)
        {
            if (reader.sheet_ && !TakesNoted(x)) [[unlikely]]
                return;
            if (reader.pass_ == 1) {
                reader.accumulators_[group].First(x);
                reader.OwnLog().Add(group, x);
            } else
                reader.accumulators_[group].Second(x);
        }
        // Whether a workbook's score cell that reads as a number is one.
        bool TakesNoted(double x)
        {
            if (passedOver)
                return false;
            const std::optional<workbook::CellNote> note = reader.NoteOf(line, reader.score_.index);
            if (!note)
                return true;
            const std::string& name = reader.score_.name;
            std::string said;
            switch (*note) {
            case workbook::CellNote::MergedCopy: // it would count once a row
                reader.Problem(reader.At(line, reader.score_.index) +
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
            reader.Problem(reader.At(line, reader.score_.index) + Tr("column %1: %2", {name, said}));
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
        return (survey_ || holds(options_.column)) && (!options_.group || holds(*options_.group));
    }

    void Row(const std::vector<std::string_view>& cells, std::uint64_t line)
    {
        if (skipLeft_ > 0) [[unlikely]] {
            --skipLeft_;
            ++passedOver_;
            if (skipLeft_ == 0 && !headerPending_)
                scanner_->Want(columns_.wanted);
            return;
        }
        if (headerPending_) [[unlikely]] {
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
            if (!survey_)
                scanner_->Want(columns_.wanted);
            if (passedOver_ > 0 && pass_ == 1 && options_.notes)
                options_.notes->push_back(Tr("%1:%2: the header; %3 rows above it were passed over",
                                             {input_->name(), std::to_string(line), std::to_string(passedOver_)}));
            return;
        }
        if (survey_) [[unlikely]] {
            // A summary row's rates and counts are no scores of a column.
            RowColumns all = columns_;
            all.wanted = cells.size();
            if (SummaryLabel(cells, all, rules_))
                return;
            return SurveyRow(cells, line);
        }
        RowsHere here{*this, line};
        const RowRest rest{scanner_->cellCount(), scanner_->rest(), delimiter_};
        // A workbook's row ends at its last cell that holds anything: the
        // cells after it, up to the header's, are blank in the sheet, as
        // a text export writes them.
        if (sheet_ && cells.size() < columns_.wanted) [[unlikely]] {
            std::vector<std::string_view> blanked = cells;
            blanked.resize(columns_.wanted);
            return TakeRow(blanked, rest, columns_, rules_, here);
        }
        TakeRow(cells, rest, columns_, rules_, here);
    }

    // What the cells of each column were, for Survey.
    struct ColumnKind {
        std::uint64_t scores = 0;
        bool other = false; // a cell that is no score, absent mark or blank
    };

    void SurveyRow(const std::vector<std::string_view>& cells, std::uint64_t line)
    {
        ++surveyedRows_;
        if (kinds_.size() < cells.size())
            kinds_.resize(cells.size());
        for (std::size_t i = 0; i < cells.size(); ++i) {
            const std::string_view cell = TrimScoreCell(cells[i], rules_.gbk);
            if (cell.empty() || kinds_[i].other ||
                std::find(rules_.absent.begin(), rules_.absent.end(), cell) != rules_.absent.end())
                continue;
            double x = 0;
            bool score = ReadShortItem(cell.data(), cell.size(), mark_, x);
            // A formula never calculated may hold anything: taken as a
            // score, its column is read and each such cell said, where
            // passed over the subject would be lost in silence.
            if (!score && sheet_ && NoteOf(line, i) == workbook::CellNote::Uncalculated) [[unlikely]] {
                ++kinds_[i].scores;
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
            if (score && x > BandRule::kMaxFullMark)
                score = false;
            if (score)
                ++kinds_[i].scores;
            else
                kinds_[i].other = true;
        }
    }

    // The message for a named column no row holds: the columns of the
    // first row are listed.
    ColumnError NoColumn(const std::vector<std::string>& firstRow)
    {
        header_ = firstRow;
        try {
            ResolveColumns(SIZE_MAX);
        } catch (const ColumnError& e) {
            return e;
        }
        return ColumnError(Tr("%1: no header row to find the column in", {input_->name()}));
    }

    // The column a command-line name or number picks in this table.
    Column Find(const std::string& given)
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
        // A header of a million columns is named by its first few.
        constexpr std::size_t kNamesShown = 20;
        std::string names;
        for (std::size_t i = 0; i < std::min(header_.size(), kNamesShown); ++i)
            names += (i ? ", " : "") + ShownItem(header_[i]);
        if (header_.size() > kNamesShown)
            names += Tr(", … (%1 in all)", {std::to_string(header_.size())});
        throw ColumnError(Tr("no column '%1' in %2; its columns are: %3", {ShownItem(given), input_->name(), names}));
    }

    // limit: the cells a row may hold text in, the header's.
    void ResolveColumns(std::size_t limit)
    {
        score_ = survey_ ? Column{0, {}} : Find(options_.column);
        if (firstScoreName_.empty())
            firstScoreName_ = score_.name;
        group_.reset();
        if (options_.group)
            group_ = Find(*options_.group);
        columns_ = RowColumns::Of(score_.index, group_ ? std::optional<std::size_t>(group_->index) : std::nullopt,
                                  limit);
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
        if (groups_[group] != unit && pass_ == 1 && options_.warnings) {
            const std::string note = Tr("%1 and %2 differ only in full-width forms or blanks: they are one group, %1",
                                        {groups_[group], unit});
            if (std::find(options_.warnings->begin(), options_.warnings->end(), note) == options_.warnings->end())
                options_.warnings->push_back(note);
        }
        known.Insert(raw, group);
        return group;
    }

    std::size_t Group(const std::string& unit)
    {
        unitToGroup_.emplace(FoldWidth(unit), groups_.size());
        groups_.push_back(unit);
        accumulators_.emplace_back(options_.bands);
        absent_.push_back(0);
        return groups_.size() - 1;
    }

    const TableOptions& options_;
    char mark_;
    bool survey_ = false;
    std::string firstScoreName_; // the score column's, in the first table
    std::vector<ColumnKind> kinds_; // of a survey, by column
    std::uint64_t surveyedRows_ = 0; // rows under the header
    int pass_ = 1;
    std::vector<TableSource> sources_; // per input, once settled
    struct SummaryRow {
        std::size_t input = 0;
        std::string where; // "line 12 平均分"
    };
    std::vector<SummaryRow> summaryRows_; // of the first pass
    std::vector<std::string> problems_; // the first kProblemsShown
    std::uint64_t problemCount_ = 0;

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
    Column score_;
    std::optional<Column> group_;
    RowColumns columns_;

    // What the passes share.
    std::vector<RawGroups> rawToGroup_; // per input
    std::unordered_map<std::string, std::size_t> unitToGroup_;
    std::vector<std::string> groups_;
    std::vector<Accumulator> accumulators_;
    std::vector<std::uint64_t> absent_; // per group, from the first pass

    // The scores of the first pass, in file order, for the second: the
    // rows this reader read, and the parts read on other threads, whose
    // group numbers are the part's own (groups tells each one's).
    struct KeptScores {
        ScoreLog log;
        std::vector<std::size_t> groups; // empty: the numbers are the groups
        template <class Take>
        void Replay(Take&& take) const
        {
            if (groups.empty())
                log.Replay(take);
            else
                log.Replay([&](std::size_t group, double x) { take(groups[group], x); });
        }
    };
    std::vector<KeptScores> logs_;
    bool newLog_ = false; // each input's rows start a log of their own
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

std::vector<std::string> ScoreColumns(std::deque<Input>& inputs, const TableOptions& options, char decimalMark)
{
    TableOptions survey = options;
    survey.partBytes = UINT64_MAX; // every cell is looked at: one reading
    survey.keptScoresLimit = 0;
    return TableReader(survey, decimalMark, true).Survey(inputs);
}

std::vector<GroupFigures> ComputeTable(std::deque<Input>& inputs, const TableOptions& options, char decimalMark)
{
    return TableReader(options, decimalMark).Compute(inputs);
}

} // namespace tallimer::cli
