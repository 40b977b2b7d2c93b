#include "cli/table.h"

#include "base/errors.h"
#include "base/gbk.h"
#include "cli/csv_scan.h"
#include "cli/raw_groups.h"
#include "cli/score_log.h"
#include "cli/shown_text.h"
#include "cli/table_encoding.h"
#include "cli/table_parts.h"
#include "cli/table_row.h"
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

bool IsNumber(std::string_view text)
{
    return !text.empty() && text.size() < 10 &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::string Trimmed(std::string_view text)
{
    return std::string(TrimBlanks(text));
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
    TableReader(const TableOptions& options, char decimalMark) : options_(options), mark_(decimalMark) {}

    std::vector<GroupFigures> Compute(std::deque<Input>& inputs)
    {
        rawToGroup_.resize(inputs.size());
        if (!options_.group)
            Group(""); // one set of figures for the whole table
        // The first pass reads each input as UTF-8 until its encoding is
        // decided; one found to be GBK is read again, as GBK, from the state
        // before it.
        std::vector<bool> gbk(inputs.size(), false);
        pass_ = 1;
        for (std::size_t i = 0; i < inputs.size(); ++i) {
            const std::size_t groups = groups_.size();
            const std::vector<Accumulator> accumulators = accumulators_;
            const std::size_t logs = logs_.size();
            if (!Read(inputs[i], i, false)) {
                std::erase_if(unitToGroup_, [&](const auto& unit) { return unit.second >= groups; });
                groups_.resize(groups);
                accumulators_ = accumulators;
                logs_.erase(logs_.begin() + static_cast<std::ptrdiff_t>(logs), logs_.end());
                rawToGroup_[i] = RawGroups();
                gbk[i] = true;
                Read(inputs[i], i, true);
            }
        }
        for (Accumulator& accumulator : accumulators_)
            if (accumulator.count() > 0)
                accumulator.EndFirstPass();

        pass_ = 2;
        if (std::all_of(logs_.begin(), logs_.end(), [](const KeptScores& kept) { return kept.log.kept(); })) {
            for (const KeptScores& kept : logs_)
                kept.Replay([this](std::size_t group, double x) { accumulators_[group].Second(x); });
        } else {
            for (std::size_t i = 0; i < inputs.size(); ++i)
                Read(inputs[i], i, gbk[i]);
        }
        std::vector<GroupFigures> out;
        for (std::size_t g = 0; g < groups_.size(); ++g)
            out.push_back({groups_[g], accumulators_[g].Finish()});
        return out;
    }

private:
    using Encoding = EncodingDecider::Encoding;
    struct ReadAsGbk {};

    // What the scanner hands each row to.
    struct RowTaker {
        TableReader* reader;
        void operator()(const std::vector<std::string_view>& cells, std::uint64_t line) const
        {
            reader->Row(cells, line);
        }
    };

    // One pass over one input. The first pass over an input not known to
    // be GBK decides its encoding from its first bytes past ASCII, each
    // piece before any row in it is taken; it returns false, having taken
    // no row past the piece that decided, for GBK. The first error stops
    // the reading: the rows before it were read in the encoding decided.
    bool Read(Input& input, std::size_t inputIndex, bool gbk)
    {
        input_ = &input;
        inputIndex_ = inputIndex;
        gbk_ = gbk;
        headerPending_ = options_.header || !IsNumber(options_.column) ||
                         (options_.group && !IsNumber(*options_.group));
        header_.clear();
        if (!headerPending_)
            ResolveColumns();
        newLog_ = true;
        atStart_ = true;

        decider_ = EncodingDecider();
        if (gbk || pass_ == 2)
            decider_.Finish(); // known: the decider is not asked
        scanner_.emplace(options_.delimiter, headerPending_ ? SIZE_MAX : columns_.wanted, gbk);
        try {
            if (const std::vector<std::uint64_t> starts =
                    pass_ == 1 ? PartStarts(input, options_.partBytes) : std::vector<std::uint64_t>{};
                !starts.empty())
                ReadInParts(input, starts, options_.keptScoresLimit, *this);
            else
                input.ForEachPiece([this](std::string_view piece) { Feed(piece); });
        } catch (const ReadAsGbk&) {
            return false;
        }
        if (decider_.encoding() == Encoding::Undecided && decider_.Finish() == Encoding::Gbk)
            return false;
        if (!scanner_->Finish(RowTaker{this}))
            ScanFault();
        if (headerPending_)
            throw ColumnError(Tr("%1: no header row to find the column in", {input.name()}));
        return true;
    }

    // The next piece of the input, in order from its start: a UTF-8
    // byte-order mark taken off the first decides the encoding.
    void Feed(std::string_view piece) override
    {
        static_assert(Input::kSlack >= CsvScanner::kReadable);
        if (atStart_ && piece.starts_with(kByteOrderMark)) {
            piece.remove_prefix(kByteOrderMark.size());
            decider_.Mark();
        }
        atStart_ = false;
        if (decider_.encoding() == Encoding::Undecided && decider_.Feed(piece) == Encoding::Gbk)
            throw ReadAsGbk{};
        if (pass_ == 1 && input_->rereadable() && !options_.keptScoresLimit)
            OwnLog().Allow(piece.size());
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

    [[noreturn]] void ScanFault() const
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
        if (headerPending_)
            return std::nullopt;
        return PartRows{options_.delimiter, columns_, mark_, decider_.encoding()};
    }

    bool SettleAtRowStart() override
    {
        if (!scanner_->Settle(RowTaker{this}))
            ScanFault();
        return scanner_->atRowStart();
    }

    void SkipLines(std::uint64_t lines) override { scanner_->AddLines(lines); }

    void TakePart(ScoreLog log, const std::vector<std::string>& rawCells) override
    {
        KeptScores kept{std::move(log), {}};
        for (const std::string& raw : rawCells)
            kept.groups.push_back(GroupOfRaw(raw, 0));
        if (!group_)
            kept.groups.push_back(0); // every row's number, the one group's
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
    std::string At(std::uint64_t line) const { return input_->name() + ":" + std::to_string(line) + ": "; }
    std::string Text(std::string_view raw) const { return gbk_ ? DecodeGbk(raw) : std::string(raw); }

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

    // This reader's side of TakeRow: a fault stops the run, named by the
    // row's line and column.
    struct RowsHere {
        TableReader& reader;
        std::uint64_t line;

        void ShortRow(std::size_t cells)
        {
            const Column& missing = reader.score_.index >= cells ? reader.score_ : *reader.group_;
            const std::string count = std::to_string(cells);
            throw LineError(reader.At(line) + (cells == 1 ? Tr("column %1: the row has only %2 cell", {missing.name, count})
                                                          : Tr("column %1: the row has only %2 cells", {missing.name, count})));
        }
        std::size_t GroupOf(std::string_view raw) { return reader.GroupOfRaw(raw, line); }
        void BadScore(const std::string& message)
        {
            throw LineError(reader.At(line) + Tr("column %1: %2", {reader.score_.name, TrShared(ErrorBoxText(message))}));
        }
        void Take(std::size_t group, double x)
        {
            if (reader.pass_ == 1) {
                reader.accumulators_[group].First(x);
                reader.OwnLog().Add(group, x);
            } else
                reader.accumulators_[group].Second(x);
        }
    };

    void Row(const std::vector<std::string_view>& cells, std::uint64_t line)
    {
        if (headerPending_) [[unlikely]] {
            for (std::size_t i = 0; i < cells.size(); ++i) {
                CheckCell(cells[i], line, std::to_string(i + 1));
                header_.push_back(Trimmed(Text(cells[i])));
            }
            headerPending_ = false;
            ResolveColumns();
            scanner_->Want(columns_.wanted);
            return;
        }
        RowsHere here{*this, line};
        TakeRow(cells, columns_, mark_, here);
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
        for (std::size_t i = 0; i < header_.size(); ++i)
            if (header_[i] == wanted)
                return Column{i, wanted};
        // A header of a million columns is named by its first few.
        constexpr std::size_t kNamesShown = 20;
        std::string names;
        for (std::size_t i = 0; i < std::min(header_.size(), kNamesShown); ++i)
            names += (i ? ", " : "") + ShownItem(header_[i]);
        if (header_.size() > kNamesShown)
            names += Tr(", … (%1 in all)", {std::to_string(header_.size())});
        throw ColumnError(Tr("no column '%1' in %2; its columns are: %3", {ShownItem(given), input_->name(), names}));
    }

    void ResolveColumns()
    {
        score_ = Find(options_.column);
        group_.reset();
        if (options_.group)
            group_ = Find(*options_.group);
        columns_ = RowColumns::Of(score_.index, group_ ? std::optional<std::size_t>(group_->index) : std::nullopt);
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
        const auto existing = unitToGroup_.find(unit);
        // Named as a row's error is, and ending the run as one does.
        if (existing == unitToGroup_.end() && pass_ == 2)
            throw LineError(input_->name() + ": " + Tr("changed while it was read"));
        const std::size_t group = existing != unitToGroup_.end() ? existing->second : Group(unit);
        known.Insert(raw, group);
        return group;
    }

    std::size_t Group(const std::string& unit)
    {
        unitToGroup_.emplace(unit, groups_.size());
        groups_.push_back(unit);
        accumulators_.emplace_back(options_.bands);
        return groups_.size() - 1;
    }

    const TableOptions& options_;
    char mark_;
    int pass_ = 1;

    // The input being read.
    Input* input_ = nullptr;
    std::optional<CsvScanner> scanner_;
    EncodingDecider decider_;
    bool atStart_ = true; // no piece of it read yet
    std::size_t inputIndex_ = 0;
    bool gbk_ = false;
    bool headerPending_ = false;
    std::vector<std::string> header_;
    Column score_;
    std::optional<Column> group_;
    RowColumns columns_;

    // What the passes share.
    std::vector<RawGroups> rawToGroup_; // per input
    std::unordered_map<std::string, std::size_t> unitToGroup_;
    std::vector<std::string> groups_;
    std::vector<Accumulator> accumulators_;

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

std::vector<GroupFigures> ComputeTable(std::deque<Input>& inputs, const TableOptions& options, char decimalMark)
{
    return TableReader(options, decimalMark).Compute(inputs);
}

} // namespace tallimer::cli
