// How many students have each score, as the reading counts them: in place
// for the tenths table's scores, carried past what a place holds, and
// aside for the rest.

#include "cli/score_tally.h"
#include "sheet/statistics.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tallimer::cli {
namespace {

struct Expected {
    double score;
    std::uint64_t count;
    std::int64_t units; // of its decimal; places says how many
    int places;
};

std::int64_t Millionths(std::int64_t units, int places)
{
    for (; places < 6; ++places)
        units *= 10;
    return units;
}

void ExpectSpread(const analysis::Distribution& spread, const std::vector<Expected>& expected)
{
    ASSERT_EQ(spread.scores().size(), expected.size());
    std::uint64_t total = 0;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const analysis::ScoreCount& got = spread.scores()[i];
        EXPECT_EQ(got.score, expected[i].score) << i;
        EXPECT_EQ(got.count, expected[i].count) << i;
        ASSERT_TRUE(got.hasDecimal) << i;
        // The same decimal at any places: 85 is 850 tenths.
        EXPECT_EQ(Millionths(got.decimal.units, got.decimal.places),
                  Millionths(expected[i].units, expected[i].places))
            << i;
        total += expected[i].count;
    }
    EXPECT_EQ(spread.count(), total);
}

// Scores as the reading gives them: each parsed from its text, as a table's
// cell is.
void AddText(ScoreTally& tally, const std::string& text, std::uint64_t times = 1)
{
    const double x = ScoreOf(text, '.');
    for (std::uint64_t i = 0; i < times; ++i)
        tally.Add(x);
}

TEST(ScoreTallyTest, EveryKindOfScoreIsCountedOnce)
{
    ScoreTally tally(100);
    AddText(tally, "85", 70000); // past what one place counts, many times
    AddText(tally, "85.5", 2);
    AddText(tally, "85.25", 3);  // two decimals: aside
    AddText(tally, "-1");        // below the table
    AddText(tally, "250");       // past twice the full mark
    AddText(tally, "0", 1);
    ExpectSpread(tally.Finish(), {{250, 1, 250, 0},
                                  {85.5, 2, 855, 1},
                                  {85.25, 3, 8525, 2},
                                  {85, 70000, 85, 0},
                                  {0, 1, 0, 0},
                                  {-1, 1, -1, 0}});
}

// A place's count carries past its byte as often as it must, and a place
// the tally grows to later carries too.
TEST(ScoreTallyTest, CountsCarryPastWhatAPlaceHolds)
{
    ScoreTally tally(150);
    AddText(tally, "140", 200000);
    AddText(tally, "149.5", 3);
    AddText(tally, "150", 256);
    ExpectSpread(tally.Finish(), {{150, 256, 150, 0}, {149.5, 3, 1495, 1}, {140, 200000, 140, 0}});
}

} // namespace
} // namespace tallimer::cli
