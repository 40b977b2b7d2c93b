#pragma once
// How a class's scores spread: every score that occurs, the highest first,
// with how many students have it. What an exam office reads beyond the
// fourteen figures comes from it: how many reach a line, the top and the
// bottom of a class, the segments, the whole grade's table of every score,
// and the exact sums those figures are formed from.

#include "sheet/number_text.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace tallimer::analysis {

struct ScoreCount {
    double score = 0;
    std::uint64_t count = 0;
    // The score as it was typed, where it is a decimal of a few places
    // (DecimalOf): found once for each score, not for each sum.
    Decimal decimal;
    bool hasDecimal = false;
};

// A count of a score with its decimal found.
ScoreCount CountOf(double score, std::uint64_t count);

// A sum of scores as the decimals they were typed as: units * 10^-places.
// Figures formed from it (a difference of two means) keep every digit that
// binary sums would round away.
struct ExactSum {
    __int128 units = 0;
    int places = 0;
};

// units at places, brought to more places (a multiple of the sum's unit).
__int128 AtPlaces(const ExactSum& sum, int places);

class Distribution {
public:
    Distribution() = default;
    // counts in any order (highest first costs no sort), each score at
    // most once, their decimals found; those of no students are dropped.
    explicit Distribution(std::vector<ScoreCount> counts);

    // Highest first.
    const std::vector<ScoreCount>& scores() const { return scores_; }
    // The students with a score.
    std::uint64_t count() const { return count_; }

    // How many scores reach line (score >= line), and how many fall below.
    std::uint64_t AtLeast(double line) const;
    std::uint64_t Below(double line) const { return count_ - AtLeast(line); }

    // The sum of every score, of the n highest and of the n lowest (n at
    // most count()); none when a score is no decimal of a few places (a
    // workbook's computed 85.333...), for which Approximate* serve.
    const std::optional<ExactSum>& Sum() const { return sum_; }
    std::optional<ExactSum> SumOfHighest(std::uint64_t n) const;
    std::optional<ExactSum> SumOfLowest(std::uint64_t n) const;
    Extended ApproximateSumOfHighest(std::uint64_t n) const;
    Extended ApproximateSumOfLowest(std::uint64_t n) const;

private:
    template <class It>
    static std::optional<ExactSum> SumOf(It first, It last, std::uint64_t n);
    template <class It>
    static Extended ApproximateSumOf(It first, It last, std::uint64_t n);

    std::vector<ScoreCount> scores_;
    std::uint64_t count_ = 0;
    std::optional<ExactSum> sum_ = ExactSum{}; // of every score, formed once
};

} // namespace tallimer::analysis
