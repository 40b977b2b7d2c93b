/*
 * Keeps a class's scores as counts ordered from highest to lowest and answers each query by
 * walking that list from one end. The constructor drops empty counts, sorts, totals the students
 * and only then forms the full sum, which needs that total. Exact sums stay in integers at a
 * common number of decimal places; the approximate ones add floating-point products.
 */
#include "analysis/score_distribution.h"

#include <algorithm>

namespace tallimer::analysis {
namespace {

__int128 PowerOfTen(int exponent)
{
    __int128 power = 1;
    for (int i = 0; i < exponent; ++i)
        power *= 10;
    return power;
}

} // namespace

ScoreCount CountOf(double score, std::uint64_t count)
{
    ScoreCount each{score, count, {}, false};
    if (const std::optional<Decimal> decimal = DecimalOf(score)) {
        each.decimal = *decimal;
        each.hasDecimal = true;
    }
    return each;
}

__int128 AtPlaces(const ExactSum& sum, int places)
{
    // places must not be below sum.places: PowerOfTen gives 1 for a negative exponent, which would
    // leave the units unscaled.
    return sum.units * PowerOfTen(places - sum.places);
}

Distribution::Distribution(std::vector<ScoreCount> counts) : scores_(std::move(counts))
{
    std::erase_if(scores_, [](const ScoreCount& each) { return each.count == 0; });
    const auto higher = [](const ScoreCount& a, const ScoreCount& b) { return a.score > b.score; };
    if (!std::is_sorted(scores_.begin(), scores_.end(), higher))
        std::sort(scores_.begin(), scores_.end(), higher);
    for (const ScoreCount& each : scores_)
        count_ += each.count;
    sum_ = SumOf(scores_.begin(), scores_.end(), count_);
}

std::uint64_t Distribution::AtLeast(double line) const
{
    std::uint64_t reached = 0;
    for (const ScoreCount& each : scores_) {
        // Scores descend, so the first one below line ends the count; a NaN line compares false at
        // once and gives 0.
        if (!(each.score >= line))
            break;
        reached += each.count;
    }
    return reached;
}

// The sum of the first n students' scores from first on: a score's count
// taken in part where n ends inside it (students of one score are alike).
template <class It>
std::optional<ExactSum> Distribution::SumOf(It first, It last, std::uint64_t n)
{
    ExactSum sum;
    for (; first != last && n > 0; ++first) {
        // Checked only for scores that the n students reach, so a partial sum can exist where the
        // full one does not.
        if (!first->hasDecimal)
            return std::nullopt;
        const Decimal* decimal = &first->decimal;
        // The running sum moves to the finer scale before adding: 85 at 0 places becomes 850 at 1,
        // and 90.5 adds 905, making 1755, or 175.5.
        if (decimal->places > sum.places) {
            sum.units = AtPlaces(sum, decimal->places);
            sum.places = decimal->places;
        }
        const std::uint64_t taken = std::min(n, first->count);
        sum.units += AtPlaces({decimal->units, decimal->places}, sum.places) * static_cast<__int128>(taken);
        n -= taken;
    }
    return sum;
}

template <class It>
Extended Distribution::ApproximateSumOf(It first, It last, std::uint64_t n)
{
    Extended sum = 0;
    for (; first != last && n > 0; ++first) {
        const std::uint64_t taken = std::min(n, first->count);
        sum += static_cast<Extended>(first->score) * static_cast<Extended>(taken);
        n -= taken;
    }
    return sum;
}

std::optional<ExactSum> Distribution::SumOfHighest(std::uint64_t n) const
{
    return SumOf(scores_.begin(), scores_.end(), n);
}

std::optional<ExactSum> Distribution::SumOfLowest(std::uint64_t n) const
{
    return SumOf(scores_.rbegin(), scores_.rend(), n);
}

Extended Distribution::ApproximateSumOfHighest(std::uint64_t n) const
{
    return ApproximateSumOf(scores_.begin(), scores_.end(), n);
}

Extended Distribution::ApproximateSumOfLowest(std::uint64_t n) const
{
    return ApproximateSumOf(scores_.rbegin(), scores_.rend(), n);
}

} // namespace tallimer::analysis
