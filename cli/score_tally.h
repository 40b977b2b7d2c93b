#pragma once
// How many students have each score, counted as a table's reading meets
// them, for the figures read from how a class's scores spread
// (analysis/score_distribution.h). A score of the tenths table
// (sheet/score_scan.h), a whole number or one with one decimal, up to
// twice the full mark, is counted in place: one look-up and one increment.
// Any other is kept aside and counted in runs, so that what is kept grows
// with the different scores, not with the students.

#include "analysis/score_distribution.h"
#include "sheet/score_scan.h"

#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

namespace tallimer::cli {

class ScoreTally {
public:
    explicit ScoreTally(int fullMark);

    [[gnu::always_inline]] void Add(double x)
    {
        std::uint32_t tenths = 0;
        if (TenthsIndexOf(x, tenths) && tenths < counts_.size() &&
            counts_[tenths] != std::numeric_limits<Count>::max()) [[likely]] {
            ++counts_[tenths];
            return;
        }
        AddRare(x);
    }

    // other's scores as well: a whole grade's of its classes'.
    void Add(const ScoreTally& other);
    analysis::Distribution Finish() const;

private:
    void AddRare(double x);
    void CountAside();

    // Two bytes a place keep a class's counts in few cache lines; a count
    // that would pass them goes aside.
    using Count = std::uint16_t;
    std::vector<Count> counts_;                 // by place in the tenths table
    std::uint32_t placesLimit_;                 // counts_ grows up to it
    std::vector<double> aside_;                 // not yet counted
    std::vector<analysis::ScoreCount> counted_; // those counted, lowest first
};

} // namespace tallimer::cli
