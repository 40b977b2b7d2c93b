#include "sheet/number_text.h"

#include <cmath>

namespace tallimer {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Powers of ten as extended constants: 10^0..10^31, 10^32k (k = 1..15) and
// 10^512k (k = 1..9). An exponent is split into these three so that any
// scaling takes at most three roundings, and parsing and formatting round
// the same way. The compiler rounds each literal correctly; up to 10^27 they
// are exact.
constexpr Extended kSmallPowers[32] = {
    1e0L, 1e1L, 1e2L, 1e3L,
    1e4L, 1e5L, 1e6L, 1e7L,
    1e8L, 1e9L, 1e10L, 1e11L,
    1e12L, 1e13L, 1e14L, 1e15L,
    1e16L, 1e17L, 1e18L, 1e19L,
    1e20L, 1e21L, 1e22L, 1e23L,
    1e24L, 1e25L, 1e26L, 1e27L,
    1e28L, 1e29L, 1e30L, 1e31L,
};
constexpr Extended kMiddlePowers[16] = {
    0, 1e32L, 1e64L, 1e96L,
    1e128L, 1e160L, 1e192L, 1e224L,
    1e256L, 1e288L, 1e320L, 1e352L,
    1e384L, 1e416L, 1e448L, 1e480L,
};
constexpr Extended kLargePowers[10] = {
    0, 1e512L, 1e1024L, 1e1536L, 1e2048L,
    1e2560L, 1e3072L, 1e3584L, 1e4096L, 1e4608L,
};

} // namespace

Extended ScaleByPowerOfTen(Extended value, int exponent)
{
    if (exponent == 0)
        return value;
    const bool divide = exponent < 0;
    unsigned e = divide ? static_cast<unsigned>(-static_cast<long>(exponent))
                        : static_cast<unsigned>(exponent);
    if (e >= 5120)
        return divide ? Extended{0} : value * std::numeric_limits<Extended>::infinity();
    auto apply = [&](Extended factor) { value = divide ? value / factor : value * factor; };
    apply(kSmallPowers[e & 31u]);
    e >>= 5;
    if (e & 15u)
        apply(kMiddlePowers[e & 15u]);
    e >>= 4;
    if (e)
        apply(kLargePowers[e]);
    return value;
}

namespace {

// The common case of a typed score: digits, perhaps a mark and more digits,
// 19 digits at most, nothing else. Gives the same value as the full reading
// below (the integer is exact, the one division rounds once) in a fraction
// of its time; returns false for anything else.
bool ParsePlain(std::string_view text, char decimalMark, Extended& value)
{
    const std::size_t size = text.size();
    if (size > 20)
        return false;
    std::uint64_t digits = 0;
    std::size_t count = 0;
    std::size_t fraction = 0;
    std::size_t i = 0;
    for (; i < size && IsDigit(text[i]); ++i, ++count)
        digits = digits * 10 + static_cast<unsigned>(text[i] - '0');
    if (i < size && text[i] == decimalMark) {
        for (++i; i < size && IsDigit(text[i]); ++i, ++count, ++fraction)
            digits = digits * 10 + static_cast<unsigned>(text[i] - '0');
    }
    if (i != size || count == 0 || count > 19)
        return false;
    value = static_cast<Extended>(digits);
    if (fraction)
        value /= kSmallPowers[fraction];
    return true;
}

} // namespace

ParseResult ParseScore(std::string_view text, char decimalMark)
{
    ParseResult result;
    if (ParsePlain(text, decimalMark, result.value)) {
        result.stop = text.size();
        return result;
    }
    const std::size_t size = text.size();
    std::size_t i = 0;
    auto fail = [&](ParseError error) {
        result.error = error;
        result.stop = i;
        return result;
    };

    while (i < size && text[i] == ' ')
        ++i;
    bool negative = false;
    if (i < size && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }

    // The digits go into an exact 64-bit integer while they fit; from the
    // first digit that would not fit on, each step is value * 10 + digit in
    // extended arithmetic, which is what it was all along (every integer
    // below 2^64 is exact there).
    constexpr std::uint64_t kExactLimit = (std::numeric_limits<std::uint64_t>::max() - 9) / 10;
    std::uint64_t exact = 0;
    Extended wide = 0;
    bool isWide = false;
    auto addDigit = [&](unsigned digit) {
        if (isWide) {
            // Once infinite it stays so; the x87 unit is slow on infinities,
            // and a long run of digits would crawl.
            if (!std::isinf(wide))
                wide = wide * 10 + static_cast<Extended>(digit);
        } else if (exact <= kExactLimit) {
            exact = exact * 10 + digit;
        } else {
            wide = static_cast<Extended>(exact) * 10 + static_cast<Extended>(digit);
            isWide = true;
        }
    };

    bool seenMantissa = false;
    while (i < size && IsDigit(text[i])) {
        addDigit(static_cast<unsigned>(text[i] - '0'));
        seenMantissa = true;
        ++i;
    }
    // Saturated: past a million fraction digits the scale is far below the
    // extended range whatever the exact count.
    int fractionDigits = 0;
    if (i < size && text[i] == decimalMark) {
        seenMantissa = true;
        ++i;
        while (i < size && IsDigit(text[i])) {
            addDigit(static_cast<unsigned>(text[i] - '0'));
            if (fractionDigits < 1'000'000)
                ++fractionDigits;
            ++i;
        }
    }
    if (!seenMantissa)
        return fail(ParseError::NoDigits);

    int exponent = 0;
    if (i < size && (text[i] == 'E' || text[i] == 'e')) {
        ++i;
        bool negativeExponent = false;
        if (i < size && (text[i] == '+' || text[i] == '-')) {
            negativeExponent = text[i] == '-';
            ++i;
        }
        while (i < size && IsDigit(text[i]) && exponent < 500) {
            exponent = exponent * 10 + (text[i] - '0');
            ++i;
        }
        if (negativeExponent)
            exponent = -exponent;
    }
    while (i < size && text[i] == ' ')
        ++i;
    if (i != size)
        return fail(ParseError::UnexpectedChar);

    // A mantissa that overflowed while accumulating stays out of range even
    // if the scale would bring it back.
    const Extended mantissa = isWide ? wide : static_cast<Extended>(exact);
    if (!std::isfinite(mantissa))
        return fail(ParseError::OutOfRange);
    const Extended value = ScaleByPowerOfTen(mantissa, exponent - fractionDigits);
    if (!std::isfinite(value))
        return fail(ParseError::OutOfRange);
    result.value = negative ? -value : value;
    result.stop = i;
    return result;
}

std::string FormatInteger(std::int64_t value)
{
    return std::to_string(value);
}

namespace {

// magnitude = 0.d1d2...d15 * 10^decimalExponent, its digits15 the
// digits d1..d15 as one integer, in the general notation.
std::string LayOut(bool negative, std::uint64_t digits15, int decimalExponent, char decimalMark)
{
    char digitText[16];
    for (int k = 14; k >= 0; --k) {
        digitText[k] = static_cast<char>('0' + digits15 % 10);
        digits15 /= 10;
    }
    int count = 15;
    while (count > 1 && digitText[count - 1] == '0')
        --count;
    const std::string_view digits(digitText, static_cast<std::size_t>(count));

    std::string text;
    text.reserve(24);
    if (negative)
        text += '-';
    if (decimalExponent > 15 || decimalExponent < -3) {
        text += digits[0];
        if (count > 1) {
            text += decimalMark;
            text.append(digits.substr(1));
        }
        text += 'E';
        const int shown = decimalExponent - 1;
        if (shown < 0)
            text += '-';
        text += std::to_string(shown < 0 ? -shown : shown);
    } else if (decimalExponent <= 0) {
        text += '0';
        text += decimalMark;
        text.append(static_cast<std::size_t>(-decimalExponent), '0');
        text.append(digits);
    } else {
        const auto whole = static_cast<std::size_t>(decimalExponent);
        if (digits.size() <= whole) {
            text.append(digits);
            text.append(whole - digits.size(), '0');
        } else {
            text.append(digits.substr(0, whole));
            text += decimalMark;
            text.append(digits.substr(whole));
        }
    }
    return text;
}

} // namespace

std::string FormatReal(Extended value, char decimalMark)
{
    if (value == 0)
        return "0";
    const bool negative = std::signbit(value);
    const Extended magnitude = std::fabs(value);

    // Bring the magnitude to 18 digits: 10^17 <= scaled < 10^18, starting
    // from an estimate of its decimal exponent and correcting it when the
    // rounded result falls outside.
    constexpr std::uint64_t kLow = 100'000'000'000'000'000ULL;   // 10^17
    constexpr std::uint64_t kHigh = 1'000'000'000'000'000'000ULL; // 10^18
    int exponent10 = static_cast<int>(std::floor(std::log10(magnitude)));
    std::uint64_t digits18 = 0;
    for (int attempt = 0; attempt < 4; ++attempt) {
        const Extended scaled = std::nearbyint(ScaleByPowerOfTen(magnitude, 17 - exponent10));
        if (scaled >= static_cast<Extended>(kHigh) && attempt < 3) {
            ++exponent10;
            continue;
        }
        if (scaled < static_cast<Extended>(kLow) && attempt < 3) {
            --exponent10;
            continue;
        }
        digits18 = static_cast<std::uint64_t>(scaled);
        break;
    }
    if (digits18 >= kHigh) { // a rounding at the very top: 10^18 itself
        digits18 /= 10;
        ++exponent10;
    }

    // Half up from 18 digits to 15, looking at the 16th digit alone.
    std::uint64_t digits15 = digits18 / 1000;
    if ((digits18 / 100) % 10 >= 5)
        ++digits15;
    int decimalExponent = exponent10 + 1; // magnitude = 0.d1d2... * 10^decimalExponent
    if (digits15 == 1'000'000'000'000'000ULL) {
        digits15 = 100'000'000'000'000ULL;
        ++decimalExponent;
    }
    return LayOut(negative, digits15, decimalExponent, decimalMark);
}

std::optional<Decimal> DecimalOf(double x)
{
    if (!std::isfinite(x))
        return std::nullopt;
    const double magnitude = std::fabs(x);
    for (int places = 0; places <= kMaxDecimalPlaces; ++places) {
        const Extended units = std::nearbyint(ScaleByPowerOfTen(magnitude, places));
        if (units >= 1e15L)
            break;
        // As ParseScore forms the value of these digits: their integer,
        // divided by the power of ten, stored as a double.
        if (static_cast<double>(ScaleByPowerOfTen(units, -places)) == magnitude) {
            const auto whole = static_cast<std::int64_t>(units);
            return Decimal{std::signbit(x) ? -whole : whole, places};
        }
    }
    return std::nullopt;
}

std::string FormatRatio(__int128 numerator, __int128 denominator, char decimalMark)
{
    if (numerator == 0)
        return "0";
    const bool negative = numerator < 0;
    const auto divisor = static_cast<unsigned __int128>(denominator);
    auto magnitude = static_cast<unsigned __int128>(negative ? -numerator : numerator);

    // Sixteen significant digits of the quotient by long division: the
    // integer part's, then the fraction's, one remainder at a time.
    constexpr int kWanted = 16;
    char digits[48];
    int count = 0;
    int decimalExponent = 0; // magnitude = 0.d1d2... * 10^decimalExponent
    unsigned __int128 whole = magnitude / divisor;
    unsigned __int128 remainder = magnitude % divisor;
    if (whole > 0) {
        char reversed[48];
        int length = 0;
        for (; whole > 0; whole /= 10)
            reversed[length++] = static_cast<char>('0' + static_cast<int>(whole % 10));
        decimalExponent = length;
        for (int k = length - 1; k >= 0 && count < kWanted; --k)
            digits[count++] = reversed[k];
    }
    while (count < kWanted) {
        remainder *= 10;
        const int digit = static_cast<int>(remainder / divisor);
        remainder %= divisor;
        if (count == 0 && digit == 0) {
            --decimalExponent;
            continue;
        }
        digits[count++] = static_cast<char>('0' + digit);
    }

    // Half up at the 16th digit: it is 5 or more exactly when the rest is
    // at least half of the 15th's unit.
    std::uint64_t digits15 = 0;
    for (int k = 0; k < 15; ++k)
        digits15 = digits15 * 10 + static_cast<std::uint64_t>(digits[k] - '0');
    if (digits[15] >= '5')
        ++digits15;
    if (digits15 == 1'000'000'000'000'000ULL) {
        digits15 = 100'000'000'000'000ULL;
        ++decimalExponent;
    }
    return LayOut(negative, digits15, decimalExponent, decimalMark);
}

} // namespace tallimer
