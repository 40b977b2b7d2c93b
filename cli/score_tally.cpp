#include "cli/score_tally.h"

#include <algorithm>

namespace tallimer::cli {
namespace {

// Scores kept aside are counted when this many wait: a pause a few
// thousand scores long, and a bound on what waits.
constexpr std::size_t kAsideRun = 1 << 16;

// Two lists of counts, each lowest first and each score once, as one.
std::vector<analysis::ScoreCount> MergeCounts(const std::vector<analysis::ScoreCount>& a,
                                              const std::vector<analysis::ScoreCount>& b)
{
    std::vector<analysis::ScoreCount> merged;
    merged.reserve(a.size() + b.size());
    auto i = a.begin();
    auto j = b.begin();
    while (i != a.end() || j != b.end()) {
        if (j == b.end() || (i != a.end() && i->score < j->score))
            merged.push_back(*i++);
        else if (i == a.end() || j->score < i->score)
            merged.push_back(*j++);
        else {
            analysis::ScoreCount both = *i++;
            both.count += (j++)->count;
            merged.push_back(both);
        }
    }
    return merged;
}

// The scores as runs of equal ones, lowest first (sorts them).
std::vector<analysis::ScoreCount> CountRuns(std::vector<double>& scores)
{
    std::sort(scores.begin(), scores.end());
    std::vector<analysis::ScoreCount> runs;
    for (std::size_t i = 0; i < scores.size();) {
        std::size_t j = i;
        while (j < scores.size() && scores[j] == scores[i])
            ++j;
        runs.push_back({scores[i], j - i, {}, false});
        i = j;
    }
    return runs;
}

} // namespace

ScoreTally::ScoreTally(int fullMark)
    : placesLimit_(static_cast<std::uint32_t>(std::min<std::int64_t>(std::int64_t{20} * fullMark + 1, kTenthsLimit)))
{
}

void ScoreTally::AddRare(double x)
{
    std::uint32_t tenths = 0;
    if (TenthsIndexOf(x, tenths) && tenths < placesLimit_ && tenths >= counts_.size()) {
        counts_.resize(std::min<std::size_t>(std::max<std::size_t>(tenths + 1, counts_.size() * 2), placesLimit_));
        if (!carried_.empty())
            carried_.resize(counts_.size());
        ++counts_[tenths];
        return;
    }
    aside_.push_back(x);
    if (aside_.size() == kAsideRun)
        CountAside();
}

void ScoreTally::CountAside()
{
    counted_ = MergeCounts(counted_, CountRuns(aside_));
    aside_.clear();
}

void ScoreTally::Carry(std::uint32_t tenths)
{
    if (carried_.size() < counts_.size())
        carried_.resize(counts_.size());
    carried_[tenths] += kCarry;
}

analysis::Distribution ScoreTally::Finish() const
{
    std::vector<double> aside = aside_;
    std::vector<analysis::ScoreCount> inPlace;
    for (std::size_t t = 0; t < counts_.size(); ++t)
        if (const std::uint64_t count = counts_[t] + (t < carried_.size() ? carried_[t] : 0); count > 0)
            inPlace.push_back({TenthsScore(static_cast<std::uint32_t>(t)), count,
                               Decimal{static_cast<std::int64_t>(t), 1}, true}); // a place is its tenths
    std::vector<analysis::ScoreCount> others = MergeCounts(counted_, CountRuns(aside));
    for (analysis::ScoreCount& each : others)
        each = analysis::CountOf(each.score, each.count);
    // The tenths table's places are in the order of their scores; a score
    // both in place and aside (met before its text filled the table) is
    // summed by the merge.
    std::vector<analysis::ScoreCount> all = MergeCounts(inPlace, others);
    std::reverse(all.begin(), all.end()); // the highest first, as a spread holds them
    return analysis::Distribution(std::move(all));
}

} // namespace tallimer::cli
