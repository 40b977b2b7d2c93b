// How a message shows a workbook's percentage cell: as the sheet shows it,
// to the decimals of its number format, rounded as spreadsheet programs
// round.

#include "cli/cell_messages.h"

#include <gtest/gtest.h>

#include <limits>

namespace tallimer::cli {
namespace {

TEST(ShownPercentTest, APercentageShowsTheDecimalsOfItsFormat)
{
    const struct {
        double x;
        int decimals;
        const char* shown;
    } cases[] = {
        {0.85, 0, "85%"},
        {0.855, 1, "85.5%"},
        {0.855, 0, "86%"}, // its double is 0.85499999999999998
        {0.855, 2, "85.50%"},
        {0.905, 1, "90.5%"},
        {1, 0, "100%"},
        {0.1 + 0.2, 0, "30%"}, // 0.30000000000000004
        {0.1 + 0.2, 2, "30.00%"},
        {1.005, 0, "101%"}, // 100.49999999999999 times 100, 100.5 to 15 digits
        {1.005, 1, "100.5%"},
        {0.995, 0, "100%"}, // a carry into a new digit
        {0.9995, 1, "100.0%"},
        {0.004, 0, "0%"},
        {0.005, 0, "1%"},
        {0.00049, 1, "0.0%"},
        {0.0005, 1, "0.1%"},
        {1e-9, 0, "0%"},
        {-0.855, 0, "-86%"}, // half away from zero
        {-0.001, 0, "0%"},   // no sign on a zero
        {0, 2, "0.00%"},
        {12.3456, 2, "1234.56%"},
        {123456789012, 0, "12345678901200%"},
        {0.123456789012345678, 20, "12.34567890123460000000%"}, // 15 digits, then zeros
        {0.5, 40, "50.000000000000000000000000000000%"}, // at most 30 decimals
        {0.5, -1, "50%"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ShownPercent(c.x, c.decimals), c.shown) << c.x << " with " << c.decimals;
    // No number any score can be: as it is.
    EXPECT_EQ(ShownPercent(1e300, 0), "1e+302%");
    EXPECT_EQ(ShownPercent(std::numeric_limits<double>::infinity(), 1), "inf%");
}

TEST(ShownPercentTest, TheMessagesSayTheShownPercentage)
{
    EXPECT_EQ(PercentCell(0.855, 0), "a percentage cell (86%), not a score");
    EXPECT_EQ(NotedScoreCell(workbook::CellNote::Percent, "0.855", "", 1), "a percentage cell (85.5%), not a score");
    EXPECT_EQ(NotedScoreCell(workbook::CellNote::Percent, "x", "", 1), "a percentage cell (x), not a score");
}

} // namespace
} // namespace tallimer::cli
