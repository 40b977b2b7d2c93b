#pragma once
// The statistics of a score list, recomputed from scratch by two passes
// over its item texts. The list itself can be anything that hands out its
// items in order twice (the window's list, or a mapped file in the report
// tool), so a long list never needs a second copy.

#include "sheet/number_text.h"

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

// The fourteen texts of the figures; no figures (n = 0) give empty texts.
ResultTexts FormatFigures(const Figures& figures, char decimalMark);

// An item's score as the statistics use it: parsed at extended precision
// and stored as a double. The common short forms (digits, or digits with
// one decimal, below 100000) come from a table that the full parse fills
// as they are met, so no digit can differ from it. Throws EConvertError for a text that is no number,
// EOverflow for one beyond the double range and EInvalidOp for a magnitude
// of 2^63 or more, whose band key cannot be formed.
double ScoreOf(std::string_view item, char decimalMark);

// An item of a score file in short form: the length bytes at p, up to the
// line's LF, are one to five digits, perhaps followed by the decimal mark
// and one digit, perhaps followed by a CR. At least 16 bytes at p must be
// readable, whatever length is. Stores the score in x and returns true, or returns false for
// any other item. It reads the digits eight bytes at a time and chooses
// between the two shapes with masks, not branches, since whether a score
// has a decimal is as random as the scores.
inline bool ReadShortItem(const char* p, std::size_t length, char decimalMark, double& x);

namespace detail {

inline bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Every sum and quotient is formed at extended precision and stored back as
// a double, so each one rounds twice: to 64 bits, then to 53.
inline double Stored(Extended value) { return static_cast<double>(value); }

// The scores of the one-decimal short forms, indexed by their digits as one
// integer (85.5 is 855), each filled from the full parse of the first text
// met with those digits, so no digit can differ from it. Zero means not yet
// filled: a score is kept XOR a NaN pattern that no finite score has.
// It is zero-initialized static storage, so untouched parts of it cost no
// memory; a class's scores touch a few pages. Threads that read scores at
// once may fill the same place, always with the same value: each place is
// loaded and stored whole, as an atomic (which costs no more than a plain
// move).
inline constexpr std::uint32_t kTenthsLimit = 1000000;
inline constexpr std::uint64_t kFilled = 0x7ff8000000000001u;
extern std::uint64_t tenthsTable[kTenthsLimit]; // aligned for std::atomic_ref
double FillTenths(std::uint32_t tenths, std::string_view text, char decimalMark);

inline std::uint64_t TableEntry(std::uint32_t tenths)
{
    return std::atomic_ref<std::uint64_t>(tenthsTable[tenths]).load(std::memory_order_relaxed);
}
inline void SetTableEntry(std::uint32_t tenths, std::uint64_t entry)
{
    std::atomic_ref<std::uint64_t>(tenthsTable[tenths]).store(entry, std::memory_order_relaxed);
}

inline double OneDecimal(std::uint32_t tenths, std::string_view text, char decimalMark)
{
    const std::uint64_t kept = TableEntry(tenths);
    return kept ? std::bit_cast<double>(kept ^ kFilled) : FillTenths(tenths, text, decimalMark);
}

// Where the table holds x, when it can: x is one of its filled scores, or a
// whole number below 100000, which is entered (its value is exact, so it is
// what the parse of its one-decimal text, "85.0", gives too).
inline bool TenthsIndexOf(double x, std::uint32_t& tenths)
{
    if (!(x >= 0 && x < 100000))
        return false;
    const double scaled = x * 10 + 0.5;
    tenths = static_cast<std::uint32_t>(scaled);
    if (tenths >= kTenthsLimit)
        return false;
    const std::uint64_t bits = std::bit_cast<std::uint64_t>(x);
    const std::uint64_t entry = TableEntry(tenths);
    if (entry == (bits ^ kFilled))
        return true;
    const auto whole = static_cast<std::uint32_t>(x);
    if (bits != std::bit_cast<std::uint64_t>(static_cast<double>(whole)) || entry != 0)
        return false;
    SetTableEntry(tenths, bits ^ kFilled);
    return true;
}

// The score at a place of the table that TenthsIndexOf gave.
inline double TenthsScore(std::uint32_t tenths)
{
    return std::bit_cast<double>(TableEntry(tenths) ^ kFilled);
}

} // namespace detail

[[gnu::always_inline]] inline bool ReadShortItem(const char* p, std::size_t length, char decimalMark, double& x)
{
    std::uint64_t word = 0;
    std::memcpy(&word, p, sizeof word);
    // Each byte's digit value; a byte above 9 is no digit. Adding 0x76 sets
    // the top bit of exactly those bytes (a carry can only spoil the bytes
    // after the first non-digit, which are not looked at).
    const std::uint64_t values = word ^ 0x3030303030303030u;
    const std::uint64_t nonDigits = ((values + 0x7676767676767676u) | values) & 0x8080808080808080u;
    // Eight digits count as seven, which is as much too many.
    const auto count = static_cast<std::size_t>(__builtin_ctzll(nonDigits | (std::uint64_t{1} << 63)) >> 3);
    const bool fraction = (p[count] == decimalMark) & detail::IsDigit(p[count + 1]);
    // The form fills the item, or all of it but a CR before the line's LF:
    // one comparison, as a branch on the shape would be mispredicted.
    const std::size_t formEnd = count + 2 * static_cast<std::size_t>(fraction);
    if (length - formEnd != static_cast<std::size_t>(p[formEnd] == '\r') || count - 1 > 4)
        return false;
    // The digits moved to the top bytes behind leading zeros, then summed
    // in pairs, fours and eights.
    std::uint64_t v = values << (8 * (8 - count));
    v = v * 10 + (v >> 8);
    v = (((v & 0x000000ff000000ffu) * (100 + (1000000ull << 32))) +
         (((v >> 16) & 0x000000ff000000ffu) * (1 + (10000ull << 32)))) >> 32;
    const auto digits = static_cast<std::uint32_t>(v);

    const std::uint64_t useFraction = 0 - static_cast<std::uint64_t>(fraction);
    const auto tenths = static_cast<std::uint32_t>(
        useFraction & (digits * 10 + (static_cast<std::uint32_t>(static_cast<unsigned char>(p[count + 1])) - '0')));
    const std::uint64_t kept = detail::TableEntry(tenths);
    if (fraction && kept == 0) [[unlikely]] {
        x = detail::FillTenths(tenths, std::string_view(p, formEnd), decimalMark);
    } else {
        const std::uint64_t whole = std::bit_cast<std::uint64_t>(static_cast<double>(digits));
        x = std::bit_cast<double>(((kept ^ detail::kFilled) & useFraction) | (whole & ~useFraction));
    }
    return true;
}

// The short form at p, if the text there starts with one: one to five
// digits, perhaps followed by the decimal mark and one digit. Stores its
// score in x and returns where the form ends (the caller decides whether the
// item ends there too); returns nullptr, with x untouched, otherwise.
const char* ReadShortScore(const char* p, const char* end, char decimalMark, double& x);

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
