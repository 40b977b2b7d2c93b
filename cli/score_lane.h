#pragma once
// One score column as a table's reading takes it: its figures by group
// and for the whole grade, the groups in the order it met them, the log
// of its first pass's scores for the second, and what stops it.

#include "cli/header_columns.h"
#include "cli/score_log.h"
#include "cli/score_tally.h"
#include "cli/table.h"
#include "cli/table_notes.h"
#include "cli/table_row.h"
#include "sheet/statistics.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace tallimer::cli {

// The scores of a first pass, in file order, for the second: the rows the
// reader read, or a part read on another thread, whose group numbers are
// the part's own (groups tells each one's).
struct KeptScores {
    ScoreLog log;
    std::vector<std::size_t> groups; // empty: the numbers are the groups
    bool firstTaken = true;          // its scores are in the first pass's sums

    template <class Take>
    void Replay(Take&& take) const
    {
        if (groups.empty())
            log.Replay(take);
        else
            log.Replay([&](std::size_t group, double x) { take(groups[group], x); });
    }
};

class ScoreLane {
public:
    // whole: the whole grade's figures are kept too; spreads: how many
    // students have each score, by group.
    ScoreLane(std::string given, const BandRule& rule, bool whole, bool spreads)
        : given(std::move(given)), bands_(rule), keepsWhole_(whole), keepsSpreads_(spreads), whole_(bands_),
          gradeTally_(bands_.fullMark())
    {
    }
    ScoreLane(const ScoreLane&) = delete; // its accumulators point at its rule

    std::string given; // as the command line gave it, or the header's name
    Column score;      // where it stands in the table being read
    RowColumns columns;
    ProblemList problems;
    std::vector<SummaryRow> summaryRows; // of the first pass
    // On trial (ColumnRequest::all): how many of its cells were scores, and
    // whether one said it is no column of scores, which ends its reading.
    bool onTrial = false;
    bool passOver = false; // a total or a rank: never a subject
    std::uint64_t scores = 0;
    bool noScores = false;
    bool stopped = false; // its problems stop it before the second pass
    bool named = false;   // its rule is set from its name
    bool placed = false;  // its place in the table being read is known
    bool present = false; // the table being read has it

    bool reading() const { return !noScores && !stopped; }

    // A column's rule, before any of its scores is taken.
    void SetRule(const BandRule& rule);
    int fullMark() const { return bands_.fullMark(); }
    // One more group, numbered after the others.
    void AddGroup();

    // This column's row met a group.
    [[gnu::always_inline]] void Meet(std::size_t group)
    {
        if (group < met_.size() && met_[group]) [[likely]]
            return;
        MeetFirst(group);
    }
    void Absent(std::size_t group, std::uint64_t count = 1) { absent_[group] += count; }

    // A score of the first pass, read by this reader: into the sums, after
    // those of the parts taken before it, and into the log.
    [[gnu::always_inline]] void First(std::size_t group, double x, std::uint64_t budget)
    {
        if (pending_) [[unlikely]]
            SumPending();
        Sum(group, x);
        OwnLog(budget).Add(group, x);
    }
    void Second(std::size_t group, double x)
    {
        accumulators_[group].Second(x);
        if (keepsWhole_)
            whole_.Second(x);
    }
    // A part's scores and absent students, its groups numbered as groups
    // says (and its rows met them in that order); their sums are taken by
    // SumPending.
    void TakePart(ScoreLog log, const std::vector<std::size_t>& groups, std::size_t rawGroups,
                  const std::vector<std::uint64_t>& absent, std::uint64_t partScores);
    // The sums of the parts taken, in file order.
    void SumPending();
    // The rows of the next input start a log of their own.
    void NewInput() { newLog_ = true; }
    // The log of the rows this reader reads may grow by more bytes.
    void Allow(std::uint64_t more, std::uint64_t budget) { OwnLog(budget).Allow(more); }

    // Whether no group holds a score or an absent student.
    bool Empty() const;
    void EndFirstPass();
    // Whether every score of the first pass is kept for the second.
    bool AllKept() const;
    // The second pass from the logs.
    void Replay();

    // The figures of its groups, named by units (the reader's numbers),
    // and of the whole grade when kept.
    // Hands over its spreads.
    ColumnFigures Figures(const std::vector<std::string>& units);

private:
    void MeetFirst(std::size_t group);
    [[gnu::always_inline]] void Sum(std::size_t group, double x)
    {
        accumulators_[group].First(x);
        if (keepsWhole_)
            whole_.First(x);
        if (keepsSpreads_) {
            std::uint32_t tenths = 0;
            const bool placed = TenthsIndexOf(x, tenths);
            tallies_[group].Add(x, placed, tenths);
            gradeTally_.Add(x, placed, tenths);
        }
    }
    ScoreLog& OwnLog(std::uint64_t budget)
    {
        if (!newLog_) [[likely]]
            return *own_;
        return NewLog(budget);
    }
    ScoreLog& NewLog(std::uint64_t budget);

    BandRule bands_;
    bool keepsWhole_;
    bool keepsSpreads_;
    std::vector<Accumulator> accumulators_; // by group
    std::vector<ScoreTally> tallies_;       // by group, when spreads are kept
    std::vector<std::uint64_t> absent_;     // by group, from the first pass
    std::vector<std::size_t> order_;        // the groups as this column met them
    std::vector<std::uint8_t> met_;         // by group
    Accumulator whole_;                     // of every group, in file order
    ScoreTally gradeTally_;                 // of every group: one more count, not a sum of thousands
    std::vector<KeptScores> logs_;
    bool newLog_ = true;      // the next score this reader reads starts a log
    ScoreLog* own_ = nullptr; // the log of the rows this reader reads
    bool pending_ = false;    // a part's scores are not yet in the sums
};

// fn(lane) for each lane still read, the lanes on threads of their own
// (up to the machine's cores, and four): each lane's sums are its own.
template <class Lanes, class Fn>
void EachLaneAtOnce(Lanes& lanes, Fn&& fn)
{
    std::vector<ScoreLane*> reading;
    for (ScoreLane& lane : lanes)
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
        // No more threads: fewer take the lanes.
    }
    work();
}

} // namespace tallimer::cli
