#pragma once
// The statistics of a score list, recomputed from scratch by two passes
// over its item texts. The list itself can be anything that hands out its
// items in order twice (the window's list, or a mapped file in the report
// tool), so a long list never needs a second copy.

#include "sheet/number_text.h"
#include "sheet/score_scan.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cstring>
#include <iterator>
#include <limits>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tallimer {

// The fourteen results, in the order the window lists them, each named
// after the label that shows it (the pinyin of its Chinese caption).
#define TALLIMER_RESULTS(X)                                                        \
    X(ckrs)       /* 参考人数, number of scores */                                 \
    X(zf)         /* 总分, total */                                                \
    X(pjf)        /* 平均分, mean */                                               \
    X(jgl)        /* 及格率, pass rate in percent */                               \
    X(zgf)        /* 最高分, highest score */                                      \
    X(zdf)        /* 最低分, lowest score */                                       \
    X(fangcha)    /* 方差, population variance */                                  \
    X(pingjuncha) /* 标准差 (literally "mean deviation"), population std. dev. */  \
    X(Labela)     /* scores of 100 and above */                                    \
    X(Labelb)     /* 90 to 99 */                                                   \
    X(Labelc)     /* 80 to 89 */                                                   \
    X(Labeld)     /* 70 to 79 */                                                   \
    X(Labele)     /* 60 to 69 */                                                   \
    X(Labelf)     /* below 60 */

#define TALLIMER_RESULT_ENUM(name) name,
#define TALLIMER_RESULT_NAME(name) #name,
enum class Result : std::uint8_t { TALLIMER_RESULTS(TALLIMER_RESULT_ENUM) };
inline constexpr std::string_view kResultNames[] = {TALLIMER_RESULTS(TALLIMER_RESULT_NAME)};
#undef TALLIMER_RESULT_ENUM
#undef TALLIMER_RESULT_NAME
inline constexpr std::size_t kResultCount = std::size(kResultNames);
using ResultTexts = std::array<std::string, kResultCount>;

inline const std::string& ResultText(const ResultTexts& texts, Result which)
{
    return texts[static_cast<std::size_t>(which)];
}

// The figures before they become texts. The field types are the rules: the
// running values are doubles (every sum and quotient formed at extended
// precision and stored back), while the variance, the standard deviation
// and the pass rate are formed at extended precision from the stored
// doubles and never stored as doubles.
struct Figures {
    std::int64_t n = 0;                  // ckrs
    double total = 0;                    // zf
    double mean = 0;                     // pjf
    Extended passRate = 0;               // jgl: passing / n, then * 100
    double highest = 0;                  // zgf
    double lowest = 0;                   // zdf
    Extended variance = 0;               // fangcha
    Extended standardDeviation = 0;      // pingjuncha
    std::array<std::int64_t, 6> bands{}; // Labela .. Labelf
    std::int64_t aboveFullMark = 0;      // scores above the paper's full mark
};

// part of whole in percent, as the pass rate and every rate like it is
// formed: the quotient at extended precision, then times 100.
inline Extended PercentOf(std::uint64_t part, std::uint64_t whole)
{
    return static_cast<Extended>(part) / static_cast<Extended>(whole) * 100;
}

// The fourteen texts of the figures; no figures (n = 0) give empty texts.
ResultTexts FormatFigures(const Figures& figures, char decimalMark);

// An item's score as the statistics use it: parsed at extended precision
// and stored as a double. The common short forms (digits, or digits with
// one decimal, below 100000) come from the tenths table (sheet/score_scan.h)
// that the full parse fills as they are met, so no digit can differ from
// it. Throws EConvertError for a text that is no number,
// EOverflow for one beyond the double range and EInvalidOp for a magnitude
// of 2^63 or more, whose band key cannot be formed.
double ScoreOf(std::string_view item, char decimalMark);

namespace detail {

// Every sum and quotient is formed at extended precision and stored back as
// a double, so each one rounds twice: to 64 bits, then to 53.
inline double Stored(Extended value) { return static_cast<double>(value); }

} // namespace detail

// How scores fall into the six bands, for a paper marked out of a full
// mark M (a whole number from 10 to 1000): the bands start at 100, 90, 80,
// 70 and 60 % of M, and the lowest of them is the pass line. A score
// belongs to the highest band whose lower limit it reaches; one whose
// integer part is below 0 or above 100000 to none (so one between -1 and 0
// to the lowest). At M = 100 this is the rule of the integer part: 59.9 is
// below 60.
class BandRule {
public:
    static constexpr int kMinFullMark = 10;
    static constexpr int kMaxFullMark = 1000;
    static constexpr int kDefaultFullMark = 100;
    // What BandOf gives besides the six bands: no band (below -1), above
    // the full mark (in the top band too), and past 100000 (no band, but
    // above the full mark).
    static constexpr std::size_t kNoBand = 6;
    static constexpr std::size_t kAbove = 7;
    static constexpr std::size_t kFarAbove = 8;
    static constexpr std::size_t kOutcomes = 9;

    constexpr explicit BandRule(int fullMark = kDefaultFullMark) : fullMark_(fullMark)
    {
        for (std::size_t i = 0; i < limits_.size(); ++i)
            limits_[i] = static_cast<double>((10 - static_cast<int>(i)) * fullMark_) / 10;
        // Each integer key's band, or, where a fractional limit falls
        // inside [key, key + 1), a mark that the score itself decides.
        for (int key = 0; key <= fullMark_; ++key) {
            std::uint8_t band = kLowest;
            for (std::size_t i = 0; i < limits_.size(); ++i) {
                if (key >= limits_[i]) {
                    band = static_cast<std::uint8_t>(i);
                    break;
                }
                if (key + 1 > limits_[i]) {
                    band = static_cast<std::uint8_t>(kDecides + i);
                    break;
                }
            }
            bandOfKey_[static_cast<std::size_t>(key)] = band;
        }
        // A score of the full mark's integer part is above it unless it is
        // the full mark itself.
        bandOfKey_[static_cast<std::size_t>(fullMark_)] = kTopDecides;
        bandOfKey_[static_cast<std::size_t>(fullMark_) + 1] = kAbove;
    }

    constexpr int fullMark() const { return fullMark_; }
    // The lower limit of band 0 (the top, M and above) to band 4 (the pass
    // line); band 5 holds what is below it.
    constexpr double limit(std::size_t band) const { return limits_[band]; }
    static constexpr bool IsValidFullMark(long long m) { return m >= kMinFullMark && m <= kMaxFullMark; }

    // The band of x (0 to 5), or kNoBand, kAbove or kFarAbove.
    [[gnu::always_inline]] std::size_t BandOf(double x) const
    {
        const auto key = static_cast<std::int64_t>(x); // truncation toward zero
        // One look-up instead of a chain of tests: keys 0 to M + 1 from the
        // table, up to 100000 above the full mark, anything else no band.
        const auto clamped = static_cast<std::size_t>(std::min<std::int64_t>(key, fullMark_ + 1));
        const std::size_t band = static_cast<std::uint64_t>(key) <= 100000 ? bandOfKey_[clamped]
                                 : key < 0                                 ? kNoBand
                                                                           : kFarAbove;
        if (band >= kDecides) [[unlikely]]
            return Decide(band, x);
        return band;
    }

private:
    // Kept out of the scan loops, which meet it for few scores if any.
    [[gnu::noinline]] std::size_t Decide(std::size_t mark, double x) const
    {
        if (mark == kTopDecides)
            return x > limits_[0] ? kAbove : 0;
        return x >= limits_[mark - kDecides] ? mark - kDecides : mark - kDecides + 1;
    }

    static constexpr std::uint8_t kLowest = 5;
    static constexpr std::uint8_t kDecides = 16;
    static constexpr std::uint8_t kTopDecides = 32;
    int fullMark_;
    std::array<double, 5> limits_{};
    std::array<std::uint8_t, kMaxFullMark + 2> bandOfKey_{};
};

inline constexpr BandRule kHundredMarkBands{};

// The running state of one computation. Feed every score to First, call
// EndFirstPass, then feed every score again, in the same order, to Second.
// Its steps are inline so that a scan loop can interleave them with the
// parsing of the next score: the sums are a chain of dependent additions,
// and the rest of the work fits in their latency.
class Accumulator {
public:
    explicit Accumulator(const BandRule& rule = kHundredMarkBands) : rule_(&rule) {}
    void First(double x)
    {
        ++n_;
        total_ = detail::Stored(static_cast<Extended>(total_) + x);
        ++bands_[rule_->BandOf(x)];
        highest_ = highest_ < x ? x : highest_;
        lowest_ = x < lowest_ ? x : lowest_;
    }
    void EndFirstPass() { mean_ = detail::Stored(static_cast<Extended>(total_) / static_cast<Extended>(n_)); }
    void Second(double x)
    {
        const Extended deviation = static_cast<Extended>(x) - static_cast<Extended>(mean_);
        squaredDeviations_ = detail::Stored(static_cast<Extended>(squaredDeviations_) + deviation * deviation);
    }
    std::int64_t count() const { return n_; }
    Figures Finish() const;

private:
    std::int64_t n_ = 0;
    double total_ = 0;
    // Starting from the infinities, the first score becomes both, so that a
    // list of negative scores or of scores above 1e8 shows its own extremes.
    double highest_ = -std::numeric_limits<double>::infinity();
    double lowest_ = std::numeric_limits<double>::infinity();
    double mean_ = 0;
    double squaredDeviations_ = 0;
    std::array<std::int64_t, BandRule::kOutcomes> bands_{}; // by what BandOf gives
    const BandRule* rule_;
};

// The passes as callables that hold the whole state by value: a scan loop
// may work on a copy, which then lives in registers, and assign it back
// when done.
struct FirstPass {
    Accumulator state;
    void operator()(double x) { state.First(x); }
};
struct SecondPass {
    Accumulator state;
    void operator()(double x) { state.Second(x); }
};

// Computes the figures of the scores that forEachScore(take) passes to take
// as doubles, in order; forEachScore is called twice and must give the same
// scores both times. take is an lvalue that forEachScore may copy and assign
// back. Errors propagate from the first pass, before anything is returned.
template <class ForEachScore>
Figures ComputeFigures(ForEachScore&& forEachScore, const BandRule& rule = kHundredMarkBands)
{
    FirstPass first{Accumulator(rule)};
    forEachScore(first);
    if (first.state.count() == 0)
        return {};
    first.state.EndFirstPass();
    SecondPass second{first.state};
    forEachScore(second);
    return second.state.Finish();
}

// The texts of the items that forEachItem(fn) passes to fn as string views,
// in order; forEachItem is called twice. An empty list gives fourteen empty
// texts. Errors of ScoreOf propagate from the first pass.
template <class ForEachItem>
ResultTexts ComputeResults(ForEachItem&& forEachItem, char decimalMark)
{
    return FormatFigures(ComputeFigures([&](auto&& take) {
                             forEachItem([&](std::string_view item) { take(ScoreOf(item, decimalMark)); });
                         }),
                         decimalMark);
}

} // namespace tallimer
