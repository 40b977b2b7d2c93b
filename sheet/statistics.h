#pragma once
// The statistics of a score list, recomputed from scratch by two passes
// over its item texts. The list itself can be anything that hands out its
// items in order twice (the window's list, or a mapped file in the report
// tool), so a long list never needs a second copy.

#include "sheet/number_text.h"

#include <array>
#include <bit>
#include <cstring>
#include <iterator>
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

// A whole line of a score file in short form, at p, where at least 16 bytes
// can be read: one to five digits, perhaps the decimal mark and one digit,
// then LF or CR LF. Stores its score in x and returns the line's length with
// its end, or 0 when the line is anything else. It reads the digits eight
// bytes at a time, so the usual lines cost no mispredicted branch on their
// length.
inline std::size_t ReadShortLine(const char* p, char decimalMark, double& x);

namespace detail {

inline bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The scores of the one-decimal short forms, indexed by their digits as one
// integer (85.5 is 855), each filled from the full parse of the first text
// met with those digits, so no digit can differ from it. Zero means not yet
// filled: a score is kept XOR a NaN pattern that no finite score has.
// Untouched parts of the table cost no memory; a class's scores touch a few
// pages. Null if it could not be had, and then every score is parsed.
inline constexpr std::uint32_t kTenthsLimit = 1000000;
inline constexpr std::uint64_t kFilled = 0x7ff8000000000001u;
extern std::uint64_t* const tenthsTable;
double FillTenths(std::uint32_t tenths, std::string_view text, char decimalMark);

inline double OneDecimal(std::uint32_t tenths, std::string_view text, char decimalMark)
{
    const std::uint64_t kept = tenthsTable ? tenthsTable[tenths] : 0;
    return kept ? std::bit_cast<double>(kept ^ kFilled) : FillTenths(tenths, text, decimalMark);
}

} // namespace detail

inline std::size_t ReadShortLine(const char* p, char decimalMark, double& x)
{
    std::uint64_t word = 0;
    std::memcpy(&word, p, sizeof word);
    // Each byte's digit value; a byte above 9 is no digit. Adding 0x76 sets
    // the top bit of exactly those bytes (a carry can only spoil the bytes
    // after the first non-digit, which are not looked at).
    const std::uint64_t values = word ^ 0x3030303030303030u;
    const std::uint64_t nonDigits = ((values + 0x7676767676767676u) | values) & 0x8080808080808080u;
    const auto count = static_cast<std::size_t>(std::countr_zero(nonDigits) >> 3);
    if (count - 1 > 4)
        return 0; // no digit, or six and more
    // The digits moved to the top bytes behind leading zeros, then summed
    // in pairs, fours and eights.
    std::uint64_t v = values << (8 * (8 - count));
    v = v * 10 + (v >> 8);
    v = (((v & 0x000000ff000000ffu) * (100 + (1000000ull << 32))) +
         (((v >> 16) & 0x000000ff000000ffu) * (1 + (10000ull << 32)))) >> 32;
    const auto digits = static_cast<std::uint32_t>(v);

    // Both shapes are followed to their line end, and the score chosen
    // afterwards, so that which shape a line has costs no branch.
    const char* q = p + count;
    const bool fraction = *q == decimalMark && detail::IsDigit(q[1]);
    const char* t = fraction ? q + 2 : q;
    const std::size_t lineEnd = t[0] == '\n' ? 1 : t[0] == '\r' && t[1] == '\n' ? 2 : 0;
    if (lineEnd == 0)
        return 0;
    const std::uint32_t tenths = fraction ? digits * 10 + static_cast<std::uint32_t>(q[1] - '0') : 0;
    const std::uint64_t kept = detail::tenthsTable ? detail::tenthsTable[tenths] : 0;
    if (fraction && kept == 0)
        x = detail::FillTenths(tenths, std::string_view(p, count + 2), decimalMark);
    else
        x = fraction ? std::bit_cast<double>(kept ^ detail::kFilled) : static_cast<double>(digits);
    return static_cast<std::size_t>(t - p) + lineEnd;
}

// The short form at p, if the text there starts with one: one to five
// digits, perhaps followed by the decimal mark and one digit. Stores its
// score in x and returns where the form ends (the caller decides whether the
// item ends there too); returns nullptr, with x untouched, otherwise.
const char* ReadShortScore(const char* p, const char* end, char decimalMark, double& x);

// The running state of one computation. Feed every score to First, call
// EndFirstPass, then feed every score again, in the same order, to Second.
class Accumulator {
public:
    void First(double x);
    void EndFirstPass();
    void Second(double x);
    std::int64_t count() const { return n_; }
    Figures Finish() const;

private:
    std::int64_t n_ = 0;
    double total_ = 0;
    double highest_ = 0;
    double lowest_ = 0;
    double mean_ = 0;
    double squaredDeviations_ = 0;
    std::array<std::int64_t, 7> bands_{}; // 100 and above, 90s, 80s, 70s, 60s, below 60, none
};

// Computes the figures of the scores that forEachScore(fn) passes to fn as
// doubles, in order; forEachScore is called twice and must give the same
// scores both times. Errors propagate from the first pass, before anything
// is returned.
template <class ForEachScore>
Figures ComputeFigures(ForEachScore&& forEachScore)
{
    Accumulator acc;
    forEachScore([&](double x) { acc.First(x); });
    if (acc.count() == 0)
        return {};
    acc.EndFirstPass();
    forEachScore([&](double x) { acc.Second(x); });
    return acc.Finish();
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
