#pragma once
// Number texts: how a typed score becomes a number and how a result becomes
// the text a teacher reads. Every rule takes the decimal mark as a parameter
// and reads no global setting, so the same function gives the same digits
// under any locale the tests choose.
//
// The arithmetic is fixed to the 80-bit x87 extended format: the figures are
// defined by its 64-bit mantissa, and another long double would print other
// last digits.

#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

namespace tallimer {

using Extended = long double;
static_assert(std::numeric_limits<Extended>::digits == 64,
              "the number rules need long double to be the 80-bit x87 extended format");

enum class ParseError : std::uint8_t {
    None,
    NoDigits,       // neither a digit nor the decimal mark before the end or the exponent
    UnexpectedChar, // something other than trailing blanks after the number
    OutOfRange,     // beyond the extended range
};

struct ParseResult {
    ParseError error = ParseError::None;
    Extended value = 0;
    std::size_t stop = 0; // where reading stopped: the text's size on success
    bool ok() const { return error == ParseError::None; }
};

// Reads a score: blanks, an optional sign, digits with an optional decimal
// mark, an optional exponent (read only while it is below 500), blanks.
// All mantissa digits are accumulated as one extended integer and then
// scaled by the power of ten; an underflow gives 0.
ParseResult ParseScore(std::string_view text, char decimalMark);

// value * 10^exponent at extended precision, by the fixed table of powers
// that parsing and formatting share (multiplying for positive exponents,
// dividing for negative ones).
Extended ScaleByPowerOfTen(Extended value, int exponent);

// Integer texts: plain digits, a '-' for negative numbers.
std::string FormatInteger(std::int64_t value);

// The general 15-digit real format: 18 digits at extended precision, rounded
// half up to 15, trailing zeros dropped; plain notation while the decimal
// exponent is within -3..15, otherwise d.dddE[-]x.
std::string FormatReal(Extended value, char decimalMark);

// A score as the decimal it was typed as: units * 10^-places.
struct Decimal {
    std::int64_t units = 0;
    int places = 0;
};

// The places a score's exact decimal is looked for in: beyond them a score
// is taken as the binary number it is (a workbook's computed value).
inline constexpr int kMaxDecimalPlaces = 6;

// The decimal of the fewest places (up to kMaxDecimalPlaces) and fewer
// than 16 digits that ParseScore reads as x, stored as a double; none when
// no such decimal exists. Two such decimals never give one double, so this
// is the text the score was read from, give or take trailing zeros.
std::optional<Decimal> DecimalOf(double x);

// numerator / denominator (denominator > 0) in FormatReal's notation,
// rounded half up to 15 digits from the exact quotient: for figures
// formed from exact sums, whose last digits no binary rounding may touch.
std::string FormatRatio(__int128 numerator, __int128 denominator, char decimalMark);

} // namespace tallimer
