#pragma once
// The statistics of a score list, recomputed from scratch by two passes
// over its item texts. The list itself can be anything that hands out its
// items in order twice (the window's list, or a mapped file in the report
// tool), so a long list never needs a second copy.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tallimer {

// The fourteen results, named after the labels that show them.
enum class Result : std::uint8_t {
    ckrs, zf, pjf, jgl, zgf, zdf, fangcha, pingjuncha,
    Labela, Labelb, Labelc, Labeld, Labele, Labelf,
};
inline constexpr std::size_t kResultCount = 14;
using ResultTexts = std::array<std::string, kResultCount>;

inline constexpr std::array<std::string_view, kResultCount> kResultNames = {
    "ckrs", "zf", "pjf", "jgl", "zgf", "zdf", "fangcha", "pingjuncha",
    "Labela", "Labelb", "Labelc", "Labeld", "Labele", "Labelf",
};

inline const std::string& ResultText(const ResultTexts& texts, Result which)
{
    return texts[static_cast<std::size_t>(which)];
}

// An item's score as the statistics use it: parsed at extended precision
// and stored as a double. Throws EConvertError for a text that is no number,
// EOverflow for one beyond the double range and EInvalidOp for a magnitude
// of 2^63 or more, whose band key cannot be formed.
double ScoreOf(std::string_view item, char decimalMark);

// The running state of one computation. Feed every score to First, call
// EndFirstPass, then feed every score again, in the same order, to Second.
class Accumulator {
public:
    void First(double x);
    void EndFirstPass();
    void Second(double x);
    std::int64_t count() const { return n_; }
    ResultTexts Texts(char decimalMark) const;

private:
    std::int64_t n_ = 0;
    double total_ = 0;
    double highest_ = 0;
    double lowest_ = 0;
    double mean_ = 0;
    double squaredDeviations_ = 0;
    std::array<std::int64_t, 6> bands_{}; // 100 and above, 90s, 80s, 70s, 60s, below 60
};

// Computes the results of the items that forEachItem(fn) passes to fn as
// string views, in order; forEachItem is called twice. An empty list gives
// fourteen empty texts. Errors of ScoreOf propagate from the first pass,
// before anything is returned.
template <class ForEachItem>
ResultTexts ComputeResults(ForEachItem&& forEachItem, char decimalMark)
{
    Accumulator acc;
    forEachItem([&](std::string_view item) { acc.First(ScoreOf(item, decimalMark)); });
    if (acc.count() == 0)
        return {};
    acc.EndFirstPass();
    forEachItem([&](std::string_view item) { acc.Second(ScoreOf(item, decimalMark)); });
    return acc.Texts(decimalMark);
}

} // namespace tallimer
