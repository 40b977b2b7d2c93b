#include "cli/table_parts.h"

#include "cli/csv_scan.h"
#include "cli/raw_groups.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <cstring>
#include <deque>
#include <new>
#include <system_error>
#include <thread>

namespace tallimer::cli {
namespace {

using Encoding = EncodingDecider::Encoding;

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
    std::uint64_t from = 0;
    std::uint64_t to = 0; // UINT64_MAX for the file's end
    ScoreLog log;
    RawGroups raws;
    std::vector<std::string> rawCells; // by number
    std::vector<std::uint64_t> absent; // by number
    std::uint64_t bytes = 0;
    std::uint64_t lines = 0; // the line ends it holds
    bool usable = true;

    PartReading(std::uint64_t start, std::uint64_t end, std::uint64_t limit) : from(start), to(end), log(limit) {}

    struct Unusable {};

    // The part's side of TakeRow: anything but a score makes it unusable.
    struct Rows {
        PartReading& part;
        bool gbk;

        void LongRow(std::size_t) { throw Unusable{}; }
        void ShortRow(std::size_t) { throw Unusable{}; }
        void EmptyGroup() { throw Unusable{}; }
        void Absent(std::size_t group)
        {
            if (group >= part.absent.size())
                part.absent.resize(group + 1);
            ++part.absent[group];
        }
        std::size_t GroupOf(std::string_view raw)
        {
            std::size_t group = part.raws.Find(raw);
            if (group == RawGroups::kNone) {
                CheckCellText(raw, gbk); // a CellTextError makes the part unusable
                group = part.rawCells.size();
                part.raws.Insert(raw, group);
                part.rawCells.emplace_back(raw);
            }
            return group;
        }
        void BadScore(std::string_view, const std::string&) { throw Unusable{}; }
        void Take(std::size_t group, double x)
        {
            part.log.Add(group, x);
            if (!part.log.kept())
                throw Unusable{};
        }
    };

    // Reads the part's bytes, which pieces(take) hands to take in order
    // (each with Input::kSlack readable bytes after it) and counts; the
    // last part of the input ends wherever its bytes do, any other at a row
    // start after expected bytes.
    template <class Pieces>
    void Read(Pieces&& pieces, bool last, std::uint64_t expected, const PartRows& how,
              const std::atomic<bool>& stop) noexcept
    {
        try {
            Rows rows{*this, how.encoding == Encoding::Gbk};
            CsvScanner scanner(how.delimiter, how.columns.wanted, rows.gbk);
            const auto row = [&](const std::vector<std::string_view>& cells, std::uint64_t) {
                TakeRow(cells, RowRest{scanner.cellCount(), scanner.rest(), how.delimiter}, how.columns, how.rules, rows);
            };
            bytes = pieces([&](std::string_view piece) {
                if (stop.load(std::memory_order_relaxed) || std::memchr(piece.data(), '\0', piece.size()) ||
                    (how.encoding == Encoding::Undecided && HasNonAscii(piece)) || !scanner.Feed(piece, row))
                    throw Unusable{};
            });
            if (last)
                usable = scanner.Finish(row); // the last row may make it unusable
            else
                usable = bytes == expected && scanner.Settle(row) && scanner.atRowStart();
            lines = scanner.line() - 1;
            log.Trim();
        } catch (const Unusable&) {
            usable = false;
        } catch (const Error&) {
            usable = false; // a cell's text or a read error, which the plain reading meets itself
        } catch (const std::bad_alloc&) {
            usable = false;
        }
    }

    // A part of a splittable file, read from the file.
    void ReadFrom(const Input& input, const PartRows& how, const std::atomic<bool>& stop) noexcept
    {
        Read([&](auto&& take) { return input.ForEachPieceIn(from, to, take); }, to == UINT64_MAX, to - from, how,
             stop);
    }
};

} // namespace

std::vector<std::uint64_t> PartStarts(const Input& input, std::uint64_t partBytes)
{
    std::vector<std::uint64_t> starts;
    const std::uint64_t size = input.openedSize();
    if (!input.splittable() || partBytes == 0 || size <= partBytes || std::thread::hardware_concurrency() < 2)
        return starts;
    try {
        std::vector<char> window(std::size_t{64} << 10);
        for (std::uint64_t at = partBytes; at < size; at += partBytes) {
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

void ReadInParts(Input& input, const std::vector<std::uint64_t>& starts, std::optional<std::uint64_t> keptScoresLimit,
                 FirstPassReader& reader)
{
    std::deque<PartReading> parts;
    for (std::size_t i = 0; i < starts.size(); ++i) {
        const std::uint64_t to = i + 1 < starts.size() ? starts[i + 1] : UINT64_MAX;
        // A part's scores take less room than its rows, but for the last
        // of the log's chunks.
        const std::uint64_t size = (i + 1 < starts.size() ? to : input.openedSize()) - starts[i];
        parts.emplace_back(starts[i], to, keptScoresLimit.value_or(size + ScoreLog::kChunkBytes));
    }
    std::atomic<std::size_t> next{0};
    std::atomic<bool> stop{false};
    std::optional<PartRows> rows; // set once, before any helper starts
    const auto work = [&] {
        for (std::size_t i; (i = next.fetch_add(1)) < parts.size();)
            parts[i].ReadFrom(input, *rows, stop);
    };
    std::vector<std::jthread> helpers;
    struct Stop {
        std::atomic<bool>& stop;
        ~Stop() { stop = true; } // before the helpers are joined
    } stopOnLeaving{stop};
    std::uint64_t bytes = input.ForEachPieceIn(0, starts.front(), [&](std::string_view piece) {
        reader.Feed(piece);
        if (!rows && (rows = reader.Rows())) {
            const unsigned threads = std::min(std::thread::hardware_concurrency(), 4u);
            try {
                for (unsigned t = 1; t < threads; ++t)
                    helpers.emplace_back(work);
            } catch (const std::system_error&) {
                // No more threads: fewer read the parts.
            }
        }
    });
    if (rows) {
        work();
        helpers.clear(); // joins them
    }
    std::size_t taken = 0;
    std::uint64_t lines = 0;
    const bool atRowStart = reader.SettleAtRowStart();
    if (rows && bytes == starts.front() && atRowStart) {
        for (; taken < parts.size() && parts[taken].usable; ++taken) {
            PartReading& part = parts[taken];
            reader.TakePart(std::move(part.log), part.rawCells, part.absent);
            bytes = part.from + part.bytes;
            lines += part.lines;
        }
    }
    if (taken < parts.size()) {
        reader.SkipLines(lines);
        bytes = parts[taken].from +
                input.ForEachPieceIn(parts[taken].from, UINT64_MAX, [&](std::string_view piece) { reader.Feed(piece); });
    }
    input.FirstReadDone(bytes);
}

namespace {

// A stretch of a stream's bytes, with Input::kSlack readable bytes after
// them for the scanner.
class StreamText {
public:
    std::string_view view() const { return {bytes_.get(), size_}; }
    std::size_t size() const { return size_; }

    void Reserve(std::size_t capacity)
    {
        if (capacity > capacity_)
            Grow(capacity);
    }

    void Append(std::string_view more)
    {
        if (size_ + more.size() > capacity_)
            Grow(std::max(size_ + more.size(), 2 * capacity_));
        std::memcpy(bytes_.get() + size_, more.data(), more.size());
        size_ += more.size();
    }
    void Clear() { size_ = 0; }

    // Hands the bytes to take in pieces of at most an input's piece.
    template <class Take>
    std::uint64_t ForEachPiece(Take&& take) const
    {
        for (std::size_t at = 0; at < size_; at += Input::kPieceSize)
            take(std::string_view(bytes_.get() + at, std::min(Input::kPieceSize, size_ - at)));
        return size_;
    }

private:
    void Grow(std::size_t capacity)
    {
        {
            // Not cleared: a part's bytes are written before they are
            // read, and the slack is read as no meaning.
            std::unique_ptr<char[]> bytes(new char[capacity + Input::kSlack]);
            std::memset(bytes.get() + capacity, 0, Input::kSlack);
            if (size_ > 0)
                std::memcpy(bytes.get(), bytes_.get(), size_);
            bytes_ = std::move(bytes);
            capacity_ = capacity;
        }
    }

    std::unique_ptr<char[]> bytes_;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
};

// A stream read in parts: this thread reads the stream, hands its start
// to the reader and cuts the rest into parts after line ends, which the
// helper threads and this one read; the parts are taken in order as they
// are done, and their bytes dropped, so that only the parts in work are
// held. From the first part that cannot be taken, the reader reads on
// itself, from that part's bytes, the later parts' and the stream's rest.
class StreamInParts {
public:
    StreamInParts(std::uint64_t partBytes, std::optional<std::uint64_t> keptScoresLimit, FirstPassReader& reader)
        : partBytes_(partBytes), keptScoresLimit_(keptScoresLimit), reader_(reader)
    {
    }
    StreamInParts(const StreamInParts&) = delete;
    StreamInParts& operator=(const StreamInParts&) = delete;
    ~StreamInParts() { StopHelpers(); }

    void Feed(std::string_view piece)
    {
        switch (stage_) {
        case Stage::Start:
            // In slices of about a part, after line ends, so that the parts
            // start soon after the header.
            while (!piece.empty() && stage_ == Stage::Start) {
                const std::size_t end = SliceEnd(piece);
                reader_.Feed(piece.substr(0, end));
                const bool atLineEnd = piece[end - 1] == '\n';
                piece.remove_prefix(end);
                if ((rows_ = reader_.Rows()))
                    stage_ = !atLineEnd ? Stage::ToLineEnd : StageAfterTheStart();
            }
            if (!piece.empty())
                Feed(piece);
            return;
        case Stage::ToLineEnd:
            if (const std::size_t end = LineEndFrom(piece, 0)) {
                reader_.Feed(piece.substr(0, end));
                stage_ = StageAfterTheStart();
                piece.remove_prefix(end);
                Feed(piece);
            } else {
                reader_.Feed(piece);
            }
            return;
        case Stage::Parts:
            Cut(piece);
            return;
        case Stage::Plain:
            if (!piece.empty())
                reader_.Feed(piece);
            return;
        }
    }

    // After the stream's last piece.
    void Finish()
    {
        if (stage_ != Stage::Parts)
            return;
        if (current_.size() > 0)
            Submit(true);
        while (stage_ == Stage::Parts && taken_ < parts_.size()) {
            WorkOrWait();
            Take();
        }
    }

private:
    enum class Stage { Start, ToLineEnd, Parts, Plain };
    static constexpr std::size_t kMostPartsHeld = 3;

    struct Part {
        StreamText text;
        PartReading reading;
        bool last = false;
        bool done = false; // under mutex_

        Part(StreamText bytes, bool isLast, std::uint64_t limit)
            : text(std::move(bytes)), reading(0, 0, limit), last(isLast)
        {
        }
    };

    // The reader's share ends at a line end: the parts start there, if it
    // ends a row.
    Stage StageAfterTheStart()
    {
        if (!reader_.SettleAtRowStart())
            return Stage::Plain;
        current_ = NewText();
        return Stage::Parts;
    }

    // Where a slice of the stream's start ends: after the first line end
    // past partBytes_, or at the piece's end.
    std::size_t SliceEnd(std::string_view piece) const
    {
        if (partBytes_ >= piece.size())
            return piece.size();
        const std::size_t end = LineEndFrom(piece, static_cast<std::size_t>(partBytes_ - 1));
        return end ? end : piece.size();
    }

    // Just past the first line end at or after from in piece; 0 for none.
    static std::size_t LineEndFrom(std::string_view piece, std::size_t from)
    {
        if (from >= piece.size())
            return 0;
        const void* lf = std::memchr(piece.data() + from, '\n', piece.size() - from);
        return lf ? static_cast<std::size_t>(static_cast<const char*>(lf) - piece.data()) + 1 : 0;
    }

    // Parts are cut at the first line end past partBytes_.
    void Cut(std::string_view piece)
    {
        while (!piece.empty()) {
            const std::size_t from =
                current_.size() + 1 >= partBytes_ ? 0 : static_cast<std::size_t>(partBytes_ - 1 - current_.size());
            const std::size_t end = LineEndFrom(piece, from);
            if (end == 0) {
                // A NUL byte, or a row past its limit, ends the run where the
                // reader meets it: a device without end, or a file without
                // line ends, is not held on and on.
                if (std::memchr(piece.data(), '\0', piece.size()) ||
                    current_.size() + piece.size() > partBytes_ + CsvScanner::kRowLimit) {
                    ReadOnFrom(taken_);
                    reader_.Feed(piece);
                    return;
                }
                current_.Append(piece);
                return;
            }
            current_.Append(piece.substr(0, end));
            piece.remove_prefix(end);
            Submit(false);
            if (stage_ != Stage::Parts) {
                if (!piece.empty())
                    reader_.Feed(piece); // the rest of this piece, after the parts' bytes
                return;
            }
        }
    }

    void Submit(bool last)
    {
        const std::uint64_t limit = keptScoresLimit_.value_or(current_.size() + ScoreLog::kChunkBytes);
        StreamText text = std::move(current_);
        current_ = NewText();
        {
            std::lock_guard lock(mutex_);
            parts_.push_back(std::make_unique<Part>(std::move(text), last, limit));
        }
        if (helpers_.empty() && !helpersTried_)
            StartHelpers();
        wake_.notify_all();
        // This thread reads a part itself when the helpers are behind, and
        // waits for the oldest when many are held, so that the stream's
        // bytes held stay a few parts'.
        while (stage_ == Stage::Parts && Unclaimed() > 1 && WorkOne())
            Take();
        Take();
        while (stage_ == Stage::Parts && parts_.size() - taken_ > kMostPartsHeld) {
            WorkOrWait();
            Take();
        }
    }

    // A part's buffer: one of a part taken, whose pages are there already.
    StreamText NewText()
    {
        StreamText text;
        if (!spare_.empty()) {
            text = std::move(spare_.back());
            spare_.pop_back();
            text.Clear();
        }
        text.Reserve(static_cast<std::size_t>(partBytes_) + Input::kPieceSize);
        return text;
    }

    std::size_t Unclaimed()
    {
        std::lock_guard lock(mutex_);
        return parts_.size() - claimed_;
    }

    void StartHelpers()
    {
        helpersTried_ = true;
        const unsigned threads = std::min(std::thread::hardware_concurrency(), 4u);
        try {
            for (unsigned t = 1; t < threads; ++t)
                helpers_.emplace_back([this] {
                    while (WorkOne(true)) {
                    }
                });
        } catch (const std::system_error&) {
            // No more threads: this one reads every part.
        }
    }

    // Reads the next unclaimed part; false when there is none (a helper,
    // waiting: when the helpers are to stop).
    bool WorkOne(bool wait = false)
    {
        Part* part = nullptr;
        {
            std::unique_lock lock(mutex_);
            if (wait)
                wake_.wait(lock, [this] { return stopping_ || claimed_ < parts_.size(); });
            if (stopping_ || claimed_ == parts_.size())
                return false;
            part = parts_[claimed_++].get();
        }
        part->reading.Read([part](auto&& take) { return part->text.ForEachPiece(take); }, part->last,
                           part->text.size(), *rows_, stop_);
        {
            std::lock_guard lock(mutex_);
            part->done = true;
        }
        wake_.notify_all();
        return true;
    }

    // At the end: reads a part that nobody has claimed, or waits until the
    // next part to take is done.
    void WorkOrWait()
    {
        if (WorkOne())
            return;
        std::unique_lock lock(mutex_);
        wake_.wait(lock, [this] { return parts_[taken_]->done; });
    }

    // Takes the parts that are done, in order; at the first that cannot be
    // taken, the reader reads on from it.
    void Take()
    {
        while (stage_ == Stage::Parts) {
            Part* part = nullptr;
            {
                std::lock_guard lock(mutex_);
                if (taken_ == parts_.size() || !parts_[taken_]->done)
                    return;
                part = parts_[taken_].get();
            }
            if (!part->reading.usable) {
                ReadOnFrom(taken_);
                return;
            }
            reader_.TakePart(std::move(part->reading.log), part->reading.rawCells, part->reading.absent);
            lines_ += part->reading.lines;
            spare_.push_back(std::move(part->text));
            {
                std::lock_guard lock(mutex_);
                parts_[taken_].reset(); // done: no thread holds it
            }
            ++taken_;
        }
    }

    void ReadOnFrom(std::size_t first)
    {
        StopHelpers();
        stage_ = Stage::Plain;
        reader_.SkipLines(lines_);
        for (std::size_t i = first; i < parts_.size(); ++i)
            parts_[i]->text.ForEachPiece([this](std::string_view piece) { reader_.Feed(piece); });
        current_.ForEachPiece([this](std::string_view piece) { reader_.Feed(piece); });
        current_ = StreamText();
        parts_.clear();
    }

    void StopHelpers()
    {
        stop_ = true;
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        helpers_.clear(); // joins them
    }

    const std::uint64_t partBytes_;
    const std::optional<std::uint64_t> keptScoresLimit_;
    FirstPassReader& reader_;
    Stage stage_ = Stage::Start;
    std::optional<PartRows> rows_;
    StreamText current_; // the part being filled
    std::vector<StreamText> spare_;
    std::uint64_t lines_ = 0; // the line ends of the parts taken

    std::mutex mutex_;
    std::condition_variable wake_;
    std::vector<std::unique_ptr<Part>> parts_; // its size, under mutex_
    std::size_t claimed_ = 0; // under mutex_
    bool stopping_ = false; // under mutex_
    std::size_t taken_ = 0;
    std::atomic<bool> stop_{false}; // parts in work give up
    bool helpersTried_ = false;
    std::vector<std::jthread> helpers_;
};

} // namespace

bool StreamSplittable(const Input& input, std::uint64_t partBytes)
{
    return !input.rereadable() && !input.held() && partBytes > 0 && partBytes < UINT64_MAX &&
           std::thread::hardware_concurrency() >= 2;
}

void ReadStreamInParts(Input& input, std::uint64_t partBytes, std::optional<std::uint64_t> keptScoresLimit,
                       FirstPassReader& reader)
{
    StreamInParts parts(std::min<std::uint64_t>(partBytes, kStreamPartBytes), keptScoresLimit, reader);
    input.ForEachPiece([&](std::string_view piece) { parts.Feed(piece); });
    parts.Finish();
}

} // namespace tallimer::cli
