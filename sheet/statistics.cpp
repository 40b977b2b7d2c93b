/*
 * Turns score texts into numbers, and accumulated sums into figures and display texts. ScoreOf
 * tries the short-form reader first and leaves the rest to the full parse, then refuses bad,
 * overflowing and oversized values. Finish turns an Accumulator's running state into Figures,
 * which FormatFigures writes out; a count of zero passes through both as empty results.
 */
#include "sheet/statistics.h"

#include "base/errors.h"
#include "sheet/number_text.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <cmath>
#include <cstdlib>

namespace tallimer {
namespace {

constexpr double kTwoTo63 = 9223372036854775808.0;

} // namespace

double ScoreOf(std::string_view item, char decimalMark)
{
    double x = 0;
    const char* end = item.data() + item.size();
    // The short form counts only if it ends the item: "85.55" stops after "85.5" and goes on to
    // the full parse. The empty test matters too, as a null data pointer would equal the nullptr
    // that means no match.
    if (!item.empty() && ReadShortScore(item.data(), end, decimalMark, x) == end)
        return x;
    const ParseResult parsed = ParseScore(item, decimalMark);
    if (!parsed.ok())
        throw EConvertError(ConvertErrorMessage(item));
    x = detail::Stored(parsed.value);
    if (std::isinf(x))
        throw EOverflow("Floating point overflow");
    // Written as a negated less-than so that NaN is refused along with magnitudes of 2 to the 63rd
    // or more.
    if (!(std::fabs(x) < kTwoTo63))
        throw EInvalidOp("Invalid floating point operation");
    return x;
}

Figures Accumulator::Finish() const
{
    Figures figures;
    figures.n = n_;
    if (n_ == 0)
        return figures;
    const auto n = static_cast<Extended>(n_);
    figures.total = total_;
    figures.mean = mean_;
    const std::int64_t passing =
        bands_[0] + bands_[1] + bands_[2] + bands_[3] + bands_[4] + bands_[BandRule::kAbove];
    figures.passRate = PercentOf(static_cast<std::uint64_t>(passing), static_cast<std::uint64_t>(n_));
    figures.highest = highest_;
    figures.lowest = lowest_;
    // Divides by n, not n - 1: for 80 and 90 the squared deviations add to 50, so the variance is
    // 25 and the standard deviation 5.
    figures.variance = static_cast<Extended>(squaredDeviations_) / n;
    figures.standardDeviation = std::sqrt(figures.variance);
    std::copy_n(bands_.begin(), figures.bands.size(), figures.bands.begin());
    figures.bands[0] += bands_[BandRule::kAbove];
    figures.aboveFullMark = bands_[BandRule::kAbove] + bands_[BandRule::kFarAbove];
    return figures;
}

ResultTexts FormatFigures(const Figures& figures, char decimalMark)
{
    ResultTexts texts;
    if (figures.n == 0)
        return texts;
    const auto set = [&](Result which, std::string text) {
        texts[static_cast<std::size_t>(which)] = std::move(text);
    };
    set(Result::ckrs, FormatInteger(figures.n));
    set(Result::zf, FormatReal(figures.total, decimalMark));
    set(Result::pjf, FormatReal(figures.mean, decimalMark));
    set(Result::jgl, FormatReal(figures.passRate, decimalMark));
    set(Result::zgf, FormatReal(figures.highest, decimalMark));
    set(Result::zdf, FormatReal(figures.lowest, decimalMark));
    set(Result::fangcha, FormatReal(figures.variance, decimalMark));
    set(Result::pingjuncha, FormatReal(figures.standardDeviation, decimalMark));
    // The band texts take consecutive places from Result::Labela on, so those enumerators must
    // stay together and in band order.
    for (std::size_t band = 0; band < figures.bands.size(); ++band)
        texts[static_cast<std::size_t>(Result::Labela) + band] = FormatInteger(figures.bands[band]);
    return texts;
}

} // namespace tallimer
