#include "sheet/number_text.h"
#include "sheet/statistics.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <optional>

#include <cmath>
#include <string>

namespace tallimer {
namespace {

struct ParseCase {
    std::string text;
    char mark;
    double expected; // the value stored as a double
};

TEST(ParseScore, AcceptsTheGrammar)
{
    const ParseCase cases[] = {
        {"85", '.', 85},
        {"   85   ", '.', 85},      // blanks on both sides
        {"+85", '.', 85},
        {"-85", '.', -85},
        {"  -8.5", '.', -8.5},
        {".", '.', 0},              // a lone mark is zero
        {"-.", '.', 0},
        {"5.", '.', 5},
        {".5", '.', 0.5},
        {"0085.50", '.', 85.5},
        {"5E", '.', 5},             // exponent digits may be missing
        {"5e2", '.', 500},
        {"5E+2", '.', 500},
        {"5E-2", '.', 0.05},
        {"5E-", '.', 5},
        {".E3", '.', 0},
        {"1.5E1", '.', 15},
        {"1E308", '.', 1e308},
        {"1E499", '.', INFINITY},   // valid text; too large only for a double
        {"0E4999", '.', 0},
        {"1E-4999", '.', 0},        // underflow reads as zero
        {"1E-400", '.', 0},
        {"85,5", ',', 85.5},        // the regional mark is the only mark
        {"0.1", '.', 0.1},
        {"59.9", '.', 59.9},
        {"123456789012345678901234567890", '.', 1.2345678901234568e29},
        {"0.000000000000000000000000000001", '.', 1e-30},
    };
    for (const ParseCase& c : cases) {
        const ParseResult r = ParseScore(c.text, c.mark);
        ASSERT_TRUE(r.ok()) << "input: \"" << c.text << "\" mark " << c.mark;
        EXPECT_EQ(static_cast<double>(r.value), c.expected) << "input: \"" << c.text << '"';
        EXPECT_EQ(r.stop, c.text.size()) << "input: \"" << c.text << '"';
    }
}

struct InvalidCase {
    std::string text;
    char mark;
    ParseError error;
    std::size_t stop;
};

TEST(ParseScore, RejectsAndSaysWhereItStopped)
{
    const std::string manyDigits = "1" + std::string(5000, '0');
    const InvalidCase cases[] = {
        {"", '.', ParseError::NoDigits, 0},
        {"   ", '.', ParseError::NoDigits, 3},
        {"+", '.', ParseError::NoDigits, 1},
        {"-", '.', ParseError::NoDigits, 1},
        {"E5", '.', ParseError::NoDigits, 0},
        {"+E5", '.', ParseError::NoDigits, 1},
        {"..", '.', ParseError::UnexpectedChar, 1},
        {"1.2.3", '.', ParseError::UnexpectedChar, 3},
        {"1,5", '.', ParseError::UnexpectedChar, 1},    // group separator or foreign mark
        {"1.5", ',', ParseError::UnexpectedChar, 1},
        {"1 5", '.', ParseError::UnexpectedChar, 2},
        {"\t5", '.', ParseError::NoDigits, 0},           // only character 32 is a blank
        {"5\t", '.', ParseError::UnexpectedChar, 1},
        {"--5", '.', ParseError::NoDigits, 1},
        {"0x10", '.', ParseError::UnexpectedChar, 1},
        {"5E5000", '.', ParseError::UnexpectedChar, 5},  // the fourth exponent digit is never read
        {"5E+5000", '.', ParseError::UnexpectedChar, 6},
        {"1E4999", '.', ParseError::OutOfRange, 6},      // beyond the extended range
        {manyDigits, '.', ParseError::OutOfRange, manyDigits.size()},
        {manyDigits + "E-4999", '.', ParseError::OutOfRange, manyDigits.size() + 6},
        {"85 x", '.', ParseError::UnexpectedChar, 3},
        {"１", '.', ParseError::NoDigits, 0},             // full-width digit
    };
    for (const InvalidCase& c : cases) {
        const ParseResult r = ParseScore(c.text, c.mark);
        EXPECT_EQ(r.error, c.error) << "input: \"" << c.text << '"';
        EXPECT_EQ(r.stop, c.stop) << "input: \"" << c.text << '"';
    }
}

TEST(ParseScore, ExponentBelow500KeepsReadingLeadingZeros)
{
    const ParseResult r = ParseScore("5E00005", '.');
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(static_cast<double>(r.value), 5e5);
}

TEST(ParseScore, RoundsTwiceThroughExtended)
{
    // 86773536 / 10^6 lies within half an extended ulp of a midpoint between
    // two doubles: extended rounds onto the midpoint and the double then
    // rounds to even, away from the correctly rounded neighbour.
    const ParseResult r = ParseScore("86.773536", '.');
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(static_cast<double>(r.value), 86.773536000000007);
    EXPECT_EQ(std::strtod("86.773536", nullptr), 86.773535999999993);
}

struct FormatCase {
    Extended value;
    char mark;
    std::string expected;
};

TEST(FormatReal, LayoutRules)
{
    const FormatCase cases[] = {
        {0.0L, '.', "0"},
        {-0.0L, '.', "0"},
        {85, '.', "85"},
        {85.5, '.', "85.5"},
        {85.5, ',', "85,5"},
        {-85.5, '.', "-85.5"},
        {100000000, '.', "100000000"},
        {232.0L / 3, '.', "77.3333333333333"},
        {2.0L / 3, '.', "0.666666666666667"},
        {0.1, '.', "0.1"},
        {0.0001, '.', "0.0001"},          // E = -3: still plain
        {0.00012345, '.', "0.00012345"},
        {1e-5, '.', "1E-5"},              // E = -4: scientific
        {1.5e-6, '.', "1.5E-6"},
        {-1.5e-6, ',', "-1,5E-6"},
        {999999999999999, '.', "999999999999999"},
        {1e15, '.', "1E15"},
        {2.5e20, '.', "2.5E20"},
        {1.23456789012345678e18L, '.', "1.23456789012346E18"},
        {123456789012345678, '.', "1.23456789012346E17"},
        {1.7976931348623157e308, '.', "1.79769313486232E308"},
        {4.9406564584124654e-324, '.', "4.94065645841247E-324"},
        {9.999999999999998, '.', "10"},   // 16th digit carries through every 9
        {0.99999999999999995L, '.', "1"},
        {99999999999999.95L, '.', "100000000000000"},
        {999999999999999.5L, '.', "1E15"},
        {1.000000000000005L, '.', "1.00000000000001"}, // half up, not to even
        {1.000000000000015L, '.', "1.00000000000002"},
        {1.0000000000000049L, '.', "1"},
        {12345678901234.5L, '.', "12345678901234.5"},
        {0.1L + 0.2L, '.', "0.3"},
    };
    for (const FormatCase& c : cases)
        EXPECT_EQ(FormatReal(c.value, c.mark), c.expected) << "value: " << static_cast<double>(c.value);
}

TEST(FormatReal, ExtremesOfTheExtendedRange)
{
    EXPECT_EQ(FormatReal(std::numeric_limits<Extended>::max(), '.'), "1.18973149535723E4932");
    EXPECT_EQ(FormatReal(std::numeric_limits<Extended>::min(), '.'), "3.36210314311209E-4932");
}

struct RatioCase {
    __int128 numerator;
    __int128 denominator;
    char mark;
    std::string expected;
};

// The exact quotient rounded half up at the 15th digit, in FormatReal's
// notation. Cases where a binary quotient would round the other way are
// the point: 1/3 - 1/12 is 0.25, not 0.249999999999999.
TEST(FormatRatio, RoundsTheExactQuotient)
{
    const __int128 big = static_cast<__int128>(1) << 100;
    const RatioCase cases[] = {
        {0, 7, '.', "0"},
        {85, 1, '.', "85"},
        {171, 2, ',', "85,5"},
        {-171, 2, '.', "-85.5"},
        {13, 4, '.', "3.25"},
        {1, 3, '.', "0.333333333333333"},
        {2, 3, '.', "0.666666666666667"},
        {-2, 3, '.', "-0.666666666666667"},
        {1, 10000, '.', "0.0001"},            // E = -3: still plain
        {1, 100000, '.', "1E-5"},              // E = -4: scientific
        {1000000000000000, 1, '.', "1E15"},
        {999999999999999, 1, '.', "999999999999999"},
        {1000000000000005, 1000000000000000, '.', "1.00000000000001"}, // half up, not to even
        {10000000000000049, 10000000000000000, '.', "1"},
        {9999999999999995, 1000000000000000, '.', "10"}, // carries through every 9
        {big, 3, '.', "4.22550200076076E29"},
        {1, big, '.', "7.88860905221012E-31"},
        {2441, 300, '.', "8.13666666666667"},
    };
    for (const RatioCase& c : cases)
        EXPECT_EQ(FormatRatio(c.numerator, c.denominator, c.mark), c.expected)
            << static_cast<double>(c.numerator) << " / " << static_cast<double>(c.denominator);
}

// A score's decimal is the text it was read from, for every form the
// parse reads; a computed value with no short decimal has none.
TEST(DecimalOf, GivesBackTheTypedDecimal)
{
    struct Case {
        std::string text;
        std::int64_t units;
        int places;
    };
    const Case typed[] = {
        {"0", 0, 0},          {"85", 85, 0},          {"85.5", 855, 1},        {"85.50", 855, 1},
        {"90.25", 9025, 2},   {"0.1", 1, 1},          {"-3.7", -37, 1},        {"1e2", 100, 0},
        {"127.5", 1275, 1},   {"99999.9", 999999, 1}, {"0.000001", 1, 6},      {"12345678.123456", 12345678123456, 6},
        {"1.005", 1005, 3},   {"149.99", 14999, 2},   {"999999999999999", 999999999999999, 0},
    };
    for (const Case& c : typed) {
        const ParseResult parsed = ParseScore(c.text, '.');
        ASSERT_TRUE(parsed.ok()) << c.text;
        const std::optional<Decimal> decimal = DecimalOf(static_cast<double>(parsed.value));
        ASSERT_TRUE(decimal.has_value()) << c.text;
        EXPECT_EQ(decimal->units, c.units) << c.text;
        EXPECT_EQ(decimal->places, c.places) << c.text;
    }
    for (const double computed : {1.0 / 3, 85.0 + 1.0 / 3, 0.1 + 0.2, 1e-7, 1e16, std::nan(""),
                                  std::numeric_limits<double>::infinity()})
        EXPECT_FALSE(DecimalOf(computed).has_value()) << computed;
}

TEST(FormatInteger, PlainDigits)
{
    EXPECT_EQ(FormatInteger(0), "0");
    EXPECT_EQ(FormatInteger(300), "300");
    EXPECT_EQ(FormatInteger(-7), "-7");
}

} // namespace
} // namespace tallimer

namespace tallimer {
namespace {

// The canonical text of a typed score: no leading zeros, no trailing
// fraction zeros, no trailing mark, "0" for nothing.
std::string Canonical(const std::string& whole, const std::string& fraction, char mark)
{
    std::string integer = whole.substr(std::min(whole.find_first_not_of('0'), whole.size()));
    std::string decimals = fraction.substr(0, fraction.find_last_not_of('0') + 1);
    if (fraction.find_last_not_of('0') == std::string::npos)
        decimals.clear();
    std::string text = integer.empty() ? "0" : integer;
    if (!decimals.empty())
        text += mark + decimals;
    return text;
}

TEST(EveryTypableScore, ParsesAndFormatsBackToItsCanonicalForm)
{
    std::vector<std::string> wholes = {""};
    std::vector<std::string> fractions = {""};
    for (int digits = 1; digits <= 3; ++digits) {
        for (int value = 0, limit = digits == 1 ? 10 : digits == 2 ? 100 : 1000; value < limit; ++value) {
            std::string text = std::to_string(value);
            wholes.push_back(std::string(static_cast<std::size_t>(digits) - text.size(), '0') + text);
            if (digits <= 2)
                fractions.push_back(wholes.back());
        }
    }
    for (char mark : {'.', ','}) {
        std::size_t checked = 0;
        for (const std::string& whole : wholes) {
            for (std::size_t f = 0; f <= fractions.size(); ++f) {
                const bool withMark = f < fractions.size();
                const std::string& fraction = withMark ? fractions[f] : fractions[0];
                if (whole.empty() && !withMark)
                    continue; // the empty text is no score
                const std::string text = withMark ? whole + mark + fraction : whole;
                const ParseResult r = ParseScore(text, mark);
                ASSERT_TRUE(r.ok()) << "input: \"" << text << '"';
                ASSERT_EQ(FormatReal(static_cast<double>(r.value), mark), Canonical(whole, fraction, mark))
                    << "input: \"" << text << '"';
                // The short-form table and the line scanner give the very
                // double the full parse gives.
                const double parsed = static_cast<double>(r.value);
                ASSERT_EQ(std::bit_cast<std::uint64_t>(ScoreOf(text, mark)), std::bit_cast<std::uint64_t>(parsed))
                    << "input: \"" << text << '"';
                for (const char* end : {"\n", "\r\n"}) {
                    const std::string line = text + end + std::string(16, 'x');
                    double x = -1;
                    if (ReadShortItem(line.data(), line.find('\n'), mark, x)) {
                        ASSERT_EQ(std::bit_cast<std::uint64_t>(x), std::bit_cast<std::uint64_t>(parsed))
                            << "line: \"" << text << '"';
                    }
                }
                ++checked;
            }
        }
        EXPECT_EQ(checked, 1111u * 112u - 1u);
    }
}

} // namespace
} // namespace tallimer
