/*
 * Takes one score column through two passes: the first fills sums and logs, the second can run
 * from the logs if all were kept. SetRule comes before any score, and AddGroup before a group's
 * first one. A part's scores come in through TakePart as a log, and SumPending adds them later, so
 * that the sums are taken in file order. Figures comes last, as it moves the tallies out.
 */
#include "cli/score_lane.h"

namespace tallimer::cli {

void ScoreLane::SetRule(const BandRule& rule)
{
    bands_ = rule;
    // The groups stay, but each starts over with an empty accumulator under the new rule.
    std::vector<Accumulator>(accumulators_.size(), Accumulator(bands_)).swap(accumulators_);
    if (keepsSpreads_) {
        std::vector<ScoreTally>(tallies_.size(), ScoreTally(bands_.fullMark())).swap(tallies_);
        gradeTally_ = ScoreTally(bands_.fullMark());
    }
    whole_ = Accumulator(bands_);
}

void ScoreLane::AddGroup()
{
    accumulators_.emplace_back(bands_);
    absent_.push_back(0);
    if (keepsSpreads_)
        tallies_.emplace_back(bands_.fullMark());
}

void ScoreLane::MeetFirst(std::size_t group)
{
    // met_ grows only as far as the highest group met, so it may be shorter than absent_.
    if (group >= met_.size())
        met_.resize(group + 1, 0);
    met_[group] = 1;
    order_.push_back(group);
}

void ScoreLane::TakePart(ScoreLog log, const std::vector<std::size_t>& groups, std::size_t rawGroups,
                         const std::vector<std::uint64_t>& absent, std::uint64_t partScores)
{
    // A part's rows met their groups in the same order in every column:
    // none of them was passed over.
    for (std::size_t g = 0; g < rawGroups; ++g)
        Meet(groups[g]);
    // absent goes by the part's own numbers: with groups {3, 1}, its group 0 adds to absent_[3].
    for (std::size_t g = 0; g < absent.size(); ++g)
        absent_[groups[g]] += absent[g];
    scores += partScores;
    logs_.push_back({std::move(log), groups, false});
    pending_ = true;
    // push_back may have moved the logs, so own_ must not be used again; a new log also keeps
    // logs_ in file order.
    newLog_ = true;
}

void ScoreLane::SumPending()
{
    for (KeptScores& kept : logs_) {
        // The reader's own logs were summed as they were read; replaying them here would count
        // their scores twice.
        if (!kept.firstTaken)
            kept.Replay([&](std::size_t group, double x) { Sum(group, x); });
        kept.firstTaken = true;
    }
    pending_ = false;
}

ScoreLog& ScoreLane::NewLog(std::uint64_t budget)
{
    logs_.push_back({ScoreLog(budget), {}});
    newLog_ = false;
    own_ = &logs_.back().log;
    return *own_;
}

bool ScoreLane::Empty() const
{
    // A part's pending scores are not in the accumulators yet, so they count here only after
    // SumPending.
    return std::all_of(accumulators_.begin(), accumulators_.end(),
                       [](const Accumulator& accumulator) { return accumulator.count() == 0; }) &&
           std::all_of(absent_.begin(), absent_.end(), [](std::uint64_t absent) { return absent == 0; });
}

void ScoreLane::EndFirstPass()
{
    for (Accumulator& accumulator : accumulators_)
        if (accumulator.count() > 0)
            accumulator.EndFirstPass();
    if (whole_.count() > 0)
        whole_.EndFirstPass();
}

bool ScoreLane::AllKept() const
{
    return std::all_of(logs_.begin(), logs_.end(), [](const KeptScores& kept) { return kept.log.kept(); });
}

void ScoreLane::Replay()
{
    // A log that gave up hands out nothing, so the second pass is complete only if AllKept holds.
    for (const KeptScores& kept : logs_)
        kept.Replay([&](std::size_t group, double x) { Second(group, x); });
}

ColumnFigures ScoreLane::Figures(const std::vector<std::string>& units)
{
    ColumnFigures column;
    column.given = given;
    column.name = score.name.empty() ? given : score.name;
    column.fullMark = fullMark();
    if (stopped) {
        column.problems = problems.Text();
        return column;
    }
    if (keepsSpreads_)
        column.spread = gradeTally_.Finish();
    // Groups come out in the order this column met them; one it never met is left out.
    for (const std::size_t group : order_) {
        column.groups.push_back({units[group], accumulators_[group].Finish(), absent_[group], std::nullopt});
        if (keepsSpreads_)
            column.groups.back().tally = std::move(tallies_[group]);
    }
    if (keepsWhole_) {
        std::uint64_t absent = 0;
        for (const std::uint64_t each : absent_)
            absent += each;
        column.whole = GroupFigures{{}, whole_.Finish(), absent, {}};
    }
    return column;
}

} // namespace tallimer::cli
