#include "sheet/statistics.h"

#include "sheet/errors.h"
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

// The band of each key from 0 to 100: 100 and above, the 90s, 80s, 70s,
// 60s, below 60.
constexpr std::array<std::uint8_t, 101> kBandOfKey = [] {
    std::array<std::uint8_t, 101> bands{};
    for (std::size_t key = 0; key <= 100; ++key)
        bands[key] = key == 100 ? 0 : key >= 90 ? 1 : key >= 80 ? 2 : key >= 70 ? 3 : key >= 60 ? 4 : 5;
    return bands;
}();

// Every sum and quotient is formed at extended precision and stored back as
// a double, so each one rounds twice: to 64 bits, then to 53.
double Stored(Extended value) { return static_cast<double>(value); }


} // namespace

namespace detail {

std::uint64_t* const tenthsTable =
    static_cast<std::uint64_t*>(std::calloc(kTenthsLimit, sizeof(std::uint64_t)));

double FillTenths(std::uint32_t tenths, std::string_view text, char decimalMark)
{
    const double x = Stored(ParseScore(text, decimalMark).value);
    if (tenthsTable)
        tenthsTable[tenths] = std::bit_cast<std::uint64_t>(x) ^ kFilled;
    return x;
}

} // namespace detail

const char* ReadShortScore(const char* p, const char* end, char decimalMark, double& x)
{
    const char* q = p;
    std::uint32_t digits = 0;
    while (q < end && q - p < 5 && detail::IsDigit(*q))
        digits = digits * 10 + static_cast<std::uint32_t>(*q++ - '0');
    if (q == p || (q < end && detail::IsDigit(*q)))
        return nullptr; // no digit, or six and more
    if (q + 1 < end && *q == decimalMark && detail::IsDigit(q[1])) {
        const std::uint32_t tenths = digits * 10 + static_cast<std::uint32_t>(q[1] - '0');
        q += 2;
        x = detail::OneDecimal(tenths, std::string_view(p, static_cast<std::size_t>(q - p)), decimalMark);
        return q;
    }
    x = static_cast<double>(digits); // exact
    return q;
}

double ScoreOf(std::string_view item, char decimalMark)
{
    double x = 0;
    const char* end = item.data() + item.size();
    if (!item.empty() && ReadShortScore(item.data(), end, decimalMark, x) == end)
        return x;
    const ParseResult parsed = ParseScore(item, decimalMark);
    if (!parsed.ok())
        throw EConvertError(ConvertErrorMessage(item));
    x = Stored(parsed.value);
    if (std::isinf(x))
        throw EOverflow("Floating point overflow");
    if (!(std::fabs(x) < kTwoTo63))
        throw EInvalidOp("Invalid floating point operation");
    return x;
}

void Accumulator::First(double x)
{
    // Highest and lowest start from the first score, so that a list of
    // negative scores or of scores above 1e8 shows its own extremes.
    if (n_ == 0) {
        highest_ = x;
        lowest_ = x;
    }
    ++n_;
    total_ = Stored(static_cast<Extended>(total_) + x);
    const auto key = static_cast<std::int64_t>(x); // truncation toward zero
    // One look-up instead of a chain of tests: keys 0 to 100 from the
    // table, 101 to 100000 the top band, anything else no band.
    const auto clamped = static_cast<std::size_t>(std::min<std::int64_t>(key, 100));
    ++bands_[static_cast<std::uint64_t>(key) <= 100000 ? kBandOfKey[clamped] : 6];
    highest_ = highest_ < x ? x : highest_;
    lowest_ = x < lowest_ ? x : lowest_;
}

void Accumulator::EndFirstPass()
{
    mean_ = Stored(static_cast<Extended>(total_) / static_cast<Extended>(n_));
}

void Accumulator::Second(double x)
{
    const Extended deviation = static_cast<Extended>(x) - static_cast<Extended>(mean_);
    squaredDeviations_ = Stored(static_cast<Extended>(squaredDeviations_) + deviation * deviation);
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
    const std::int64_t passing = bands_[0] + bands_[1] + bands_[2] + bands_[3] + bands_[4];
    figures.passRate = static_cast<Extended>(passing) / n * 100;
    figures.highest = highest_;
    figures.lowest = lowest_;
    figures.variance = static_cast<Extended>(squaredDeviations_) / n;
    figures.standardDeviation = std::sqrt(figures.variance);
    std::copy_n(bands_.begin(), figures.bands.size(), figures.bands.begin());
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
    for (std::size_t band = 0; band < figures.bands.size(); ++band)
        texts[static_cast<std::size_t>(Result::Labela) + band] = FormatInteger(figures.bands[band]);
    return texts;
}

} // namespace tallimer
