#include "sheet/statistics.h"

#include "sheet/errors.h"
#include "sheet/number_text.h"

#include <cmath>

namespace tallimer {
namespace {

constexpr double kTwoTo63 = 9223372036854775808.0;

// Every sum and quotient is formed at extended precision and stored back as
// a double, so each one rounds twice: to 64 bits, then to 53.
double Stored(Extended value) { return static_cast<double>(value); }

} // namespace

double ScoreOf(std::string_view item, char decimalMark)
{
    const ParseResult parsed = ParseScore(item, decimalMark);
    if (!parsed.ok())
        throw EConvertError("'" + std::string(item) + "' is not a valid floating point value");
    const double x = Stored(parsed.value);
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
    if (key >= 100 && key <= 100000)
        ++bands_[0];
    else if (key >= 90 && key <= 99)
        ++bands_[1];
    else if (key >= 80 && key <= 89)
        ++bands_[2];
    else if (key >= 70 && key <= 79)
        ++bands_[3];
    else if (key >= 60 && key <= 69)
        ++bands_[4];
    else if (key >= 0 && key <= 59)
        ++bands_[5];
    if (x > highest_)
        highest_ = x;
    if (x < lowest_)
        lowest_ = x;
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

ResultTexts Accumulator::Texts(char decimalMark) const
{
    ResultTexts texts;
    if (n_ == 0)
        return texts;
    const auto set = [&](Result which, std::string text) {
        texts[static_cast<std::size_t>(which)] = std::move(text);
    };
    const auto n = static_cast<Extended>(n_);
    const Extended variance = static_cast<Extended>(squaredDeviations_) / n;
    const std::int64_t passing = bands_[0] + bands_[1] + bands_[2] + bands_[3] + bands_[4];

    set(Result::ckrs, FormatInteger(n_));
    set(Result::pjf, FormatReal(mean_, decimalMark));
    set(Result::zf, FormatReal(total_, decimalMark));
    set(Result::Labela, FormatInteger(bands_[0]));
    set(Result::Labelb, FormatInteger(bands_[1]));
    set(Result::Labelc, FormatInteger(bands_[2]));
    set(Result::Labeld, FormatInteger(bands_[3]));
    set(Result::Labele, FormatInteger(bands_[4]));
    set(Result::Labelf, FormatInteger(bands_[5]));
    set(Result::fangcha, FormatReal(variance, decimalMark));
    set(Result::pingjuncha, FormatReal(std::sqrt(variance), decimalMark));
    set(Result::zgf, FormatReal(highest_, decimalMark));
    set(Result::zdf, FormatReal(lowest_, decimalMark));
    set(Result::jgl, FormatReal(static_cast<Extended>(passing) / n * 100, decimalMark));
    return texts;
}

} // namespace tallimer
