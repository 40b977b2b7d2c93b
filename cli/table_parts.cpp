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
    std::uint64_t budget = 0; // of each lane's log
    std::vector<PartLane> lanes;
    RawGroups raws;
    std::vector<std::string> rawCells; // by number
    std::uint64_t bytes = 0;
    std::uint64_t lines = 0; // the line ends it holds
    bool usable = true;

    PartReading(std::uint64_t start, std::uint64_t end, std::uint64_t limit) : from(start), to(end), budget(limit) {}

    struct Unusable {};

    // The part's side of TakeRow for one score column: anything but a
    // score makes it unusable, but for a column on trial, which a cell
    // that is no score only takes out.
    struct Rows {
        PartReading& part;
        bool gbk;
        PartLane* lane = nullptr;
        bool onTrial = false;
        std::size_t rowGroup = RawGroups::kNone; // the row's, once looked up

        void LongRow(std::size_t) { throw Unusable{}; }
        void ShortRow(std::size_t) { throw Unusable{}; }
        void EmptyGroup() { throw Unusable{}; }
        void Summary(std::string_view) { throw Unusable{}; }
        void Absent(std::size_t group)
        {
            if (group >= lane->absent.size())
                lane->absent.resize(group + 1);
            ++lane->absent[group];
        }
        [[gnu::always_inline]] std::size_t GroupOf(std::string_view raw)
        {
            if (rowGroup != RawGroups::kNone)
                return rowGroup;
            std::size_t group = part.raws.Find(raw);
            if (group == RawGroups::kNone) {
                CheckCellText(raw, gbk); // a CellTextError makes the part unusable
                group = part.rawCells.size();
                part.raws.Insert(raw, group);
                part.rawCells.emplace_back(raw);
            }
            return rowGroup = group;
        }
        void BadScore(std::string_view, const std::string&)
        {
            if (!onTrial)
                throw Unusable{};
            lane->noScores = true;
        }
        [[gnu::always_inline]] void Take(std::size_t group, double x)
        {
            if (onTrial && x > BandRule::kMaxFullMark) [[unlikely]] {
                lane->noScores = true;
                return;
            }
            ++lane->scores;
            lane->log.Add(group, x);
            if (!lane->log.kept())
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
            for (std::size_t i = 0; i < how.lanes.each.size(); ++i)
                lanes.emplace_back(budget).noScores = how.done[i];
            Rows rows{*this, how.encoding == Encoding::Gbk};
            CsvScanner scanner(how.delimiter, how.lanes.wanted, rows.gbk);
            const auto row = [&](const std::vector<std::string_view>& cells, std::uint64_t) {
                rows.rowGroup = RawGroups::kNone;
                TakeRowOfEach(cells, RowRest{scanner.cellCount(), scanner.rest(), how.delimiter}, how.lanes, how.rules,
                              [&](auto&& take) {
                                  for (std::size_t i = 0; i < lanes.size(); ++i) {
                                      if (lanes[i].noScores) [[unlikely]]
                                          continue;
                                      rows.lane = &lanes[i];
                                      rows.onTrial = how.onTrial[i];
                                      take(i, rows);
                                  }
                              });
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
            for (PartLane& lane : lanes)
                lane.log.Trim();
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
            reader.TakePart(part.lanes, part.rawCells);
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

} // namespace tallimer::cli
