#include "cli/table.h"

#include "cli/csv_scan.h"
#include "cli/score_log.h"

#include "base/gbk.h"
#include "base/utf8.h"
#include "base/errors.h"
#include "sheet/sheet.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <deque>
#include <cstring>
#include <system_error>
#include <thread>
#include <unordered_map>

namespace tallimer::cli {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr std::uint64_t kKeptScoresBeyondFiles = std::uint64_t{64} << 20;

// The encoding of a table, decided by its first bytes past ASCII: UTF-8
// when they begin valid UTF-8, up to the kDecidingBytes-th of them and the
// end of the sequence it falls in, or up to the text's end; GBK when they
// do not. Sixteen bytes are five or more Chinese characters in UTF-8, a
// header's worth; GBK text almost never passes for UTF-8 that long, while
// a later stray byte cannot turn a whole UTF-8 table into GBK.
class EncodingDecider {
public:
    enum class Encoding { Undecided, Utf8, Gbk };
    static constexpr int kDecidingBytes = 16;

    // Takes bytes until the encoding is decided; returns it.
    Encoding Feed(std::string_view bytes)
    {
        for (std::size_t i = 0; i < bytes.size() && encoding_ == Encoding::Undecided; ++i) {
            // ASCII, the bulk of a table, eight bytes at a time.
            std::uint64_t word = 0;
            while (need_ == 0 && i + 8 <= bytes.size() &&
                   (std::memcpy(&word, bytes.data() + i, 8), (word & 0x8080808080808080u) == 0))
                i += 8;
            if (i == bytes.size())
                break;
            const auto b = static_cast<unsigned char>(bytes[i]);
            if (need_ == 0) {
                if (b < 0x80)
                    continue;
                if (b >= 0xC2 && b <= 0xDF)
                    need_ = 1, low_ = 0x80, high_ = 0xBF;
                else if (b >= 0xE0 && b <= 0xEF)
                    need_ = 2, low_ = b == 0xE0 ? 0xA0 : 0x80, high_ = b == 0xED ? 0x9F : 0xBF;
                else if (b >= 0xF0 && b <= 0xF4)
                    need_ = 3, low_ = b == 0xF0 ? 0x90 : 0x80, high_ = b == 0xF4 ? 0x8F : 0xBF;
                else
                    encoding_ = Encoding::Gbk;
            } else {
                if (b < low_ || b > high_)
                    encoding_ = Encoding::Gbk;
                low_ = 0x80, high_ = 0xBF; // only the second byte has narrower bounds
                --need_;
            }
            if (++seen_ >= kDecidingBytes && need_ == 0 && encoding_ == Encoding::Undecided)
                encoding_ = Encoding::Utf8;
        }
        return encoding_;
    }

    // The text's end: a sequence it cuts off is no UTF-8.
    Encoding Finish()
    {
        if (encoding_ == Encoding::Undecided)
            encoding_ = need_ == 0 ? Encoding::Utf8 : Encoding::Gbk;
        return encoding_;
    }

    // A table with a byte-order mark.
    void Mark() { encoding_ = Encoding::Utf8; }
    Encoding encoding() const { return encoding_; }

private:
    int need_ = 0;
    unsigned char low_ = 0x80;
    unsigned char high_ = 0xBF;
    int seen_ = 0;
    Encoding encoding_ = Encoding::Undecided;
};

bool HasNonAscii(std::string_view bytes)
{
    std::size_t i = 0;
    for (std::uint64_t word = 0; i + 8 <= bytes.size(); i += 8)
        if (std::memcpy(&word, bytes.data() + i, 8), (word & 0x8080808080808080u) != 0)
            return true;
    return std::any_of(bytes.begin() + static_cast<std::ptrdiff_t>(i), bytes.end(),
                       [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
}

// What is wrong with a cell's text in the table's encoding, as a message's
// end, or nothing: every byte of a header name or a group value is one the
// tool shows or saves, so a byte the encoding does not hold, or a NUL, is
// an error rather than a wrong character.
std::optional<std::string> BadText(std::string_view raw, bool gbk)
{
    if (std::memchr(raw.data(), '\0', raw.size()))
        return "'" + ShownItem(raw) + "' holds a NUL byte";
    bool valid = true;
    if (gbk) {
        for (std::size_t i = 0; i < raw.size() && valid; ++i) {
            const auto b = static_cast<unsigned char>(raw[i]);
            if (b < 0x80)
                continue;
            const auto next = i + 1 < raw.size() ? static_cast<unsigned char>(raw[i + 1]) : 0;
            valid = b >= 0x81 && b <= 0xFE && next >= 0x40 && next <= 0xFE && next != 0x7F;
            ++i;
        }
        // A pair GBK leaves unassigned decodes to U+FFFD, which GBK itself
        // cannot hold.
        valid = valid && DecodeGbk(raw).find("\xEF\xBF\xBD") == std::string::npos;
    } else {
        for (std::size_t i = 0; i < raw.size() && valid;) {
            const std::size_t length = ReadUtf8(raw, i).length;
            valid = length != 0;
            i += length;
        }
    }
    if (valid)
        return std::nullopt;
    return "'" + ShownItem(raw) + (gbk ? "' is not GBK, the table's encoding" : "' is not UTF-8, the table's encoding");
}

bool IsNumber(std::string_view text)
{
    return !text.empty() && text.size() < 10 &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::string Trimmed(std::string_view text)
{
    return std::string(TrimBlanks(text));
}

// Hands the pieces of an input, from its start, on to take, with a UTF-8
// byte-order mark taken off the first; the mark decides the encoding.
template <class Take>
auto WithoutMark(Take take, EncodingDecider& decider)
{
    return [take = std::move(take), &decider, first = true](std::string_view piece) mutable {
        if (first && piece.starts_with(kByteOrderMark)) {
            piece.remove_prefix(kByteOrderMark.size());
            decider.Mark();
        }
        first = false;
        take(piece);
    };
}

// The group of each raw group cell of one input, looked up once a row:
// open addressing on the cell's bytes. A cell of up to 16 bytes, as class
// names are, is held in the slot as two words and its length, so a look-up
// is a few loads and compares with no loop; a longer cell is kept apart.
class RawGroups {
public:
    static constexpr std::size_t kNone = SIZE_MAX;

    std::size_t Find(std::string_view raw) const
    {
        if (slots_.empty())
            return kNone;
        const Key key = KeyOf(raw);
        for (std::size_t i = Hash(key) & mask_;; i = (i + 1) & mask_) {
            const Slot& slot = slots_[i];
            if (slot.group == kEmpty)
                return kNone;
            if (slot.key.first == key.first && slot.key.second == key.second && slot.size == raw.size() &&
                (raw.size() <= kInline || longCells_[slot.longCell] == raw))
                return slot.group;
        }
    }

    void Insert(std::string_view raw, std::size_t group)
    {
        if (2 * (size_ + 1) > slots_.size())
            Grow();
        Slot slot{KeyOf(raw), static_cast<std::uint32_t>(raw.size()), static_cast<std::uint32_t>(group), 0};
        if (raw.size() > kInline) {
            slot.longCell = longCells_.size();
            longCells_.emplace_back(raw);
        }
        ++size_;
        Place(slot);
    }

private:
    static constexpr std::size_t kInline = 16;
    static constexpr std::uint32_t kEmpty = UINT32_MAX;

    // Two words that, with its length, tell a short cell from every other
    // one: its bytes, read as two overlapping words, or as two overlapping
    // halves of one; a longer cell's words are two hashes of it.
    struct Key {
        std::uint64_t first = 0;
        std::uint64_t second = 0;
    };
    struct Slot {
        Key key;
        std::uint32_t size = 0;
        std::uint32_t group = kEmpty;
        std::size_t longCell = 0; // in longCells_
    };

    static std::uint64_t Load(const char* p, std::size_t n)
    {
        std::uint64_t word = 0;
        std::memcpy(&word, p, n);
        return word;
    }

    static Key KeyOf(std::string_view raw)
    {
        const char* p = raw.data();
        const std::size_t n = raw.size();
        if (n >= 8 && n <= kInline)
            return {Load(p, 8), Load(p + n - 8, 8)};
        if (n >= 4 && n < 8)
            return {Load(p, 4) | Load(p + n - 4, 4) << 32, 0};
        if (n > 0 && n < 4)
            return {Load(p, 1) | Load(p + n / 2, 1) << 8 | Load(p + n - 1, 1) << 16, 0};
        if (n == 0)
            return {};
        return {std::hash<std::string_view>{}(raw), std::hash<std::string_view>{}(raw.substr(n / 2))};
    }

    static std::uint64_t Hash(const Key& key)
    {
        // The slot comes from the low bits, which a product takes from the
        // low bits of its factors alone: the high half is folded down,
        // twice, so that every byte of the cell counts.
        std::uint64_t hash = key.first * 0x9E3779B97F4A7C15u ^ key.second * 0xC2B2AE3D27D4EB4Fu;
        hash = (hash ^ (hash >> 32)) * 0xD6E8FEB86659FD93u;
        return hash ^ (hash >> 32);
    }

    void Place(const Slot& slot)
    {
        std::size_t i = Hash(slot.key) & mask_;
        while (slots_[i].group != kEmpty)
            i = (i + 1) & mask_;
        slots_[i] = slot;
    }

    void Grow()
    {
        std::vector<Slot> old = std::move(slots_);
        slots_.assign(std::max<std::size_t>(16, old.size() * 2), Slot{});
        mask_ = slots_.size() - 1;
        for (const Slot& slot : old)
            if (slot.group != kEmpty)
                Place(slot);
    }

    std::vector<Slot> slots_;
    std::size_t mask_ = 0;
    std::size_t size_ = 0;
    std::vector<std::string> longCells_;
};

// One column picked by the command line, as it stands in one table.
struct Column {
    std::size_t index = 0;
    std::string name; // for messages: the header's name, or the number
};

// A score cell's score, as the window would take it: the short forms at
// once, anything else through the full parse, which throws its error.
double ScoreOfCell(std::string_view cell, char decimalMark)
{
    double x = 0;
    if (!ReadShortItem(cell.data(), cell.size(), decimalMark, x))
        x = ScoreOf(cell, decimalMark);
    return x;
}

// A part of a file read on a thread while the reader of the file's start
// reads on: each score kept with the number of its raw group cell, the
// cells numbered in the order they first appear in the part. The part is
// read as if it started a row; whether it does, the reader of the rows
// before it finds out. A row it cannot take (a bad cell, a short row, bad
// quoting, a group value not in the table's encoding, a NUL byte), a read
// error, no more room, or a last row it does not end makes it unusable,
// and it is read no further; the reader of the file's start then reads on
// into it itself, so that every message is the one a plain reading gives.
// While the encoding is not yet decided, a part with a byte past ASCII is
// unusable too: the reader of the file's start decides there.
struct PartReading {
    using Encoding = EncodingDecider::Encoding;

    std::uint64_t from = 0;
    std::uint64_t to = 0; // UINT64_MAX for the file's end
    ScoreLog log;
    RawGroups raws;
    std::vector<std::string> rawCells; // by number
    std::uint64_t bytes = 0;
    std::uint64_t lines = 0; // the line ends it holds
    bool usable = true;

    PartReading(std::uint64_t start, std::uint64_t end, std::uint64_t limit) : from(start), to(end), log(limit) {}

    void Read(const Input& input, char delimiter, std::size_t scoreIndex, std::optional<std::size_t> groupIndex,
              char decimalMark, Encoding encoding, const std::atomic<bool>& stop) noexcept
    {
        struct Unusable {};
        const bool gbk = encoding == Encoding::Gbk;
        try {
            const std::size_t wanted = std::max(scoreIndex, groupIndex.value_or(0)) + 1;
            CsvScanner scanner(delimiter, wanted, gbk);
            const auto row = [&](const std::vector<std::string_view>& cells, std::uint64_t) {
                if (cells.size() < wanted)
                    throw Unusable{};
                std::size_t group = 0;
                if (groupIndex) {
                    const std::string_view raw = cells[*groupIndex];
                    group = raws.Find(raw);
                    if (group == RawGroups::kNone) {
                        if (BadText(raw, gbk))
                            throw Unusable{};
                        group = rawCells.size();
                        raws.Insert(raw, group);
                        rawCells.emplace_back(raw);
                    }
                }
                const std::string_view score = TrimBlanks(cells[scoreIndex]);
                if (score.empty())
                    return;
                log.Add(group, ScoreOfCell(score, decimalMark));
                if (!log.kept())
                    throw Unusable{};
            };
            bytes = input.ForEachPieceIn(from, to, [&](std::string_view piece) {
                if (stop.load(std::memory_order_relaxed) || std::memchr(piece.data(), '\0', piece.size()) ||
                    (encoding == Encoding::Undecided && HasNonAscii(piece)) || !scanner.Feed(piece, row))
                    throw Unusable{};
            });
            if (to == UINT64_MAX)
                usable = scanner.Finish(row); // the last row may make it unusable
            else
                usable = bytes == to - from && scanner.Settle(row) && scanner.atRowStart();
            lines = scanner.line() - 1;
        } catch (...) {
            usable = false;
        }
    }
};

// Reads the tables, one pass over one input at a time.
class TableReader {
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

        EncodingDecider decider;
        if (gbk || pass_ == 2)
            decider.Finish(); // known: the decider is not asked
        CsvScanner scanner(options_.delimiter, headerPending_ ? SIZE_MAX : Wanted(), gbk);
        scanner_ = &scanner;
        const auto row = [this](const std::vector<std::string_view>& cells, std::uint64_t line) { Row(cells, line); };
        const auto feed = [&](std::string_view piece) {
            static_assert(Input::kSlack >= CsvScanner::kReadable);
            if (decider.encoding() == Encoding::Undecided && decider.Feed(piece) == Encoding::Gbk)
                throw ReadAsGbk{};
            if (pass_ == 1 && input.rereadable() && !options_.keptScoresLimit)
                OwnLog().Allow(piece.size());
            // No text holds a NUL byte: a device without end (/dev/zero)
            // stops here, at its first piece.
            if (const void* nul = std::memchr(piece.data(), '\0', piece.size())) {
                const auto at = static_cast<std::size_t>(static_cast<const char*>(nul) - piece.data());
                if (!scanner.Feed(piece.substr(0, at), row) || !scanner.Settle(row))
                    ScanFault(scanner);
                throw TableError(At(scanner.line()) + "the row holds a NUL byte, which no text does");
            }
            if (!scanner.Feed(piece, row))
                ScanFault(scanner);
        };
        try {
            if (const std::vector<std::uint64_t> starts = pass_ == 1 ? PartStarts(input) : std::vector<std::uint64_t>{};
                !starts.empty())
                ReadInParts(input, starts, scanner, row, feed, decider);
            else
                input.ForEachPiece(WithoutMark(feed, decider));
        } catch (const ReadAsGbk&) {
            return false;
        }
        if (decider.encoding() == Encoding::Undecided && decider.Finish() == Encoding::Gbk)
            return false;
        if (!scanner.Finish(row))
            ScanFault(scanner);
        if (headerPending_)
            throw ColumnError(input.name() + ": no header row to find the column in");
        return true;
    }

    [[noreturn]] void ScanFault(const CsvScanner& scanner) const
    {
        switch (scanner.fault()) {
        case CsvScanner::Fault::LongCell:
            throw TableError(At(scanner.line()) + "a cell is longer than 1 MiB");
        case CsvScanner::Fault::LongRow:
            throw TableError(At(scanner.line()) + "a row is longer than 16 MiB");
        default:
            throw TableError(At(scanner.line()) + "a quote is not closed, or stands inside a cell");
        }
    }

    // How many cells of a row the figures need.
    std::size_t Wanted() const { return std::max(score_.index, group_ ? group_->index : 0) + 1; }

    // Where the parts of a file start that other threads are to read: just
    // after the first line end past every partBytes. Whether such a line
    // end ends a row, and not a line inside a quoted cell, is known once
    // the rows before it are read. None for files of one part, pipes, or
    // a machine of one core.
    std::vector<std::uint64_t> PartStarts(const Input& input) const
    {
        std::vector<std::uint64_t> starts;
        const std::uint64_t size = input.openedSize();
        if (!input.splittable() || options_.partBytes == 0 || size <= options_.partBytes ||
            std::thread::hardware_concurrency() < 2)
            return starts;
        try {
            std::vector<char> window(std::size_t{64} << 10);
            for (std::uint64_t at = options_.partBytes; at < size; at += options_.partBytes) {
                if (!starts.empty() && starts.back() > at)
                    continue;
                std::uint64_t start = 0;
                for (std::uint64_t from = at; start == 0 && from < std::min(size, at + Input::kPieceSize);
                     from += window.size()) {
                    const std::size_t got = input.ReadAt(window.data(), from, window.size());
                    if (got == 0)
                        break;
                    if (const void* lf = std::memchr(window.data(), '\n', got))
                        start = from + static_cast<std::uint64_t>(static_cast<const char*>(lf) - window.data()) + 1;
                }
                if (start == 0 || start >= size)
                    break;
                starts.push_back(start);
            }
        } catch (const InputError&) {
            starts.clear(); // the plain reading meets the error itself
        }
        return starts;
    }

    // The first pass over a file in parts: this thread reads up to the
    // first part, handing rows to Row, while the other threads take the
    // parts in turn, as does this one when it is done. A part is taken
    // when the rows before it are all taken and end where it starts;
    // from the first that is not, this thread reads on itself. An error
    // or a change of encoding stops the other threads at their next piece.
    template <class Row, class Feed>
    void ReadInParts(Input& input, const std::vector<std::uint64_t>& starts, CsvScanner& scanner, const Row& row,
                     const Feed& feed, EncodingDecider& decider)
    {
        std::deque<PartReading> parts;
        for (std::size_t i = 0; i < starts.size(); ++i) {
            const std::uint64_t to = i + 1 < starts.size() ? starts[i + 1] : UINT64_MAX;
            // A part's scores take less room than its rows, but for the
            // last of the log's chunks.
            const std::uint64_t size = (i + 1 < starts.size() ? to : input.openedSize()) - starts[i];
            parts.emplace_back(starts[i], to, options_.keptScoresLimit.value_or(size + ScoreLog::kChunkBytes));
        }
        std::atomic<std::size_t> next{0};
        std::atomic<bool> stop{false};
        std::optional<std::size_t> groupIndex;
        Encoding encoding = Encoding::Undecided; // as the parts are to read it
        const auto work = [&] {
            for (std::size_t i; (i = next.fetch_add(1)) < parts.size();)
                parts[i].Read(input, options_.delimiter, score_.index, groupIndex, mark_, encoding, stop);
        };
        std::vector<std::jthread> helpers;
        struct Stop {
            std::atomic<bool>& stop;
            ~Stop() { stop = true; } // before the helpers are joined
        } stopOnLeaving{stop};
        bool ready = false; // the columns are known, and the parts may be read
        std::uint64_t bytes = input.ForEachPieceIn(0, starts.front(), WithoutMark([&](std::string_view piece) {
            feed(piece);
            if (!ready && !headerPending_) {
                ready = true;
                groupIndex = group_ ? std::optional<std::size_t>(group_->index) : std::nullopt;
                encoding = decider.encoding();
                const unsigned threads = std::min(std::thread::hardware_concurrency(), 4u);
                try {
                    for (unsigned t = 1; t < threads; ++t)
                        helpers.emplace_back(work);
                } catch (const std::system_error&) {
                    // No more threads: fewer read the parts.
                }
            }
        }, decider));
        if (ready) {
            work();
            helpers.clear(); // joins them
        }
        std::size_t taken = 0;
        std::uint64_t lines = 0;
        if (!scanner.Settle(row))
            ScanFault(scanner);
        if (ready && bytes == starts.front() && scanner.atRowStart()) {
            for (; taken < parts.size() && parts[taken].usable; ++taken) {
                PartReading& part = parts[taken];
                KeptScores kept{std::move(part.log), {}};
                for (const std::string& raw : part.rawCells)
                    kept.groups.push_back(GroupOfRaw(raw, 0));
                if (!group_)
                    kept.groups.push_back(0); // every row's number, the one group's
                kept.Replay([this](std::size_t group, double x) { accumulators_[group].First(x); });
                logs_.push_back(std::move(kept));
                bytes = part.from + part.bytes;
                lines += part.lines;
            }
        }
        if (taken < parts.size()) {
            scanner.AddLines(lines);
            bytes = parts[taken].from + input.ForEachPieceIn(parts[taken].from, UINT64_MAX, feed);
        }
        input.FirstReadDone(bytes);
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

    void Row(const std::vector<std::string_view>& cells, std::uint64_t line)
    {
        if (headerPending_) {
            for (std::size_t i = 0; i < cells.size(); ++i) {
                if (const std::optional<std::string> bad = BadText(cells[i], gbk_))
                    throw TableError(At(line) + "column " + std::to_string(i + 1) + ": " + *bad);
                header_.push_back(Trimmed(Text(cells[i])));
            }
            headerPending_ = false;
            ResolveColumns();
            scanner_->Want(Wanted());
            return;
        }
        if (cells.size() < Wanted()) {
            const Column& missing = score_.index >= cells.size() ? score_ : *group_;
            throw TableError(At(line) + "column " + missing.name + ": the row has only " +
                             std::to_string(cells.size()) + (cells.size() == 1 ? " cell" : " cells"));
        }
        const std::size_t group = group_ ? GroupOfRaw(cells[group_->index], line) : 0;
        const std::string_view score = TrimBlanks(cells[score_.index]);
        if (score.empty())
            return; // an absent student
        double x = 0;
        try {
            x = ScoreOfCell(score, mark_);
        } catch (const EConvertError&) {
            throw TableError(At(line) + "column " + score_.name + ": " +
                             ErrorBoxText(ConvertErrorMessage(ShownItem(score))));
        } catch (const Error& e) {
            throw TableError(At(line) + "column " + score_.name + ": " + ErrorBoxText(e.what()));
        }
        if (pass_ == 1) {
            accumulators_[group].First(x);
            OwnLog().Add(group, x);
        } else
            accumulators_[group].Second(x);
    }

    // The column a command-line name or number picks in this table.
    Column Find(const std::string& given)
    {
        if (IsNumber(given)) {
            const std::size_t number = std::stoul(given);
            if (number == 0)
                throw ColumnError("column numbers count from 1");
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
            names += ", … (" + std::to_string(header_.size()) + " in all)";
        throw ColumnError("no column '" + ShownItem(given) + "' in " + input_->name() + "; its columns are: " + names);
    }

    void ResolveColumns()
    {
        score_ = Find(options_.column);
        group_.reset();
        if (options_.group)
            group_ = Find(*options_.group);
    }

    // The group of a raw group cell on the given line; a value not in the
    // table's encoding stops the run.
    std::size_t GroupOfRaw(std::string_view raw, std::uint64_t line)
    {
        RawGroups& known = rawToGroup_[inputIndex_];
        if (const std::size_t found = known.Find(raw); found != RawGroups::kNone)
            return found;
        if (const std::optional<std::string> bad = BadText(raw, gbk_))
            throw TableError(At(line) + "column " + group_->name + ": " + *bad);
        const std::string unit = Trimmed(Text(raw));
        const auto existing = unitToGroup_.find(unit);
        if (existing == unitToGroup_.end() && pass_ == 2)
            throw TableError(input_->name() + ": changed while it was read");
        const std::size_t group = existing != unitToGroup_.end() ? existing->second : Group(unit);
        known.Insert(raw, group);
        return group;
    }

    std::size_t Group(const std::string& unit)
    {
        unitToGroup_.emplace(unit, groups_.size());
        groups_.push_back(unit);
        accumulators_.emplace_back();
        return groups_.size() - 1;
    }

    const TableOptions& options_;
    char mark_;
    int pass_ = 1;

    // The input being read.
    Input* input_ = nullptr;
    CsvScanner* scanner_ = nullptr;
    std::size_t inputIndex_ = 0;
    bool gbk_ = false;
    bool headerPending_ = false;
    std::vector<std::string> header_;
    Column score_;
    std::optional<Column> group_;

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
