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
        const bool placed = TenthsIndexOf(x, tenths);
        Add(x, placed, tenths);
    }
    // x, whose place in the tenths table TenthsIndexOf gave (placed): one
    // look-up for the tallies of a class and of the whole grade.
    [[gnu::always_inline]] void Add(double x, bool placed, std::uint32_t tenths)
    {
        if (placed && tenths < counts_.size()) [[likely]] {
            if (++counts_[tenths] == 0) [[unlikely]]
                Carry(tenths);
            return;
        }
        AddRare(x);
    }

    analysis::Distribution Finish() const;

private:
    void AddRare(double x);
    void Carry(std::uint32_t tenths);
    void CountAside();

    // A byte a place keeps a class's counts in few cache lines (a class
    // seldom has 256 students of one score); a count that passes it
    // carries into carried_.
    using Count = std::uint8_t;
    static constexpr std::uint64_t kCarry = std::uint64_t{std::numeric_limits<Count>::max()} + 1;
    std::vector<Count> counts_;                 // by place in the tenths table
    std::vector<std::uint64_t> carried_;        // by place, once a count passed its byte
    std::uint32_t placesLimit_;                 // counts_ grows up to it
    std::vector<double> aside_;                 // not yet counted
    std::vector<analysis::ScoreCount> counted_; // those counted, lowest first
};

} // namespace tallimer::cli
