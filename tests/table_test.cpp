// What the table reader keeps between its two passes, and that keeping it
// changes no figure.

#include "cli/score_log.h"
#include "cli/table.h"
#include "folder_test.h"

#include "sheet/statistics.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <deque>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace tallimer::cli {
namespace {

std::vector<std::pair<std::size_t, double>> Replayed(const ScoreLog& log)
{
    std::vector<std::pair<std::size_t, double>> out;
    log.Replay([&](std::size_t group, double x) { out.emplace_back(group, x); });
    return out;
}

// Scores of every kind come back as they went in, bit for bit and in
// order: those the tenths table holds in one word, and those it cannot
// (negative zero, negatives, fractions it has not met, the huge, groups
// past the word's room), also where one of four words meets a chunk's end.
TEST(ScoreLogTest, EveryScoreComesBackBitForBit)
{
    const std::pair<std::size_t, double> kinds[] = {
        {0, 0.0},
        {1, 85},
        {2, ScoreOf("85.5", '.')}, // entered in the table by the parse
        {3, -0.0},
        {4, -3.5},
        {4095, ScoreOf("99999.9", '.')},
        {4096, 60},
        {70000, 1e300},
        {5, 100000},
        {6, 0.1 + 0.2},
        {7, ScoreOf("99999.95", '.')},
        {8, std::numeric_limits<double>::denorm_min()},
        {9, 99999},
    };
    std::vector<std::pair<std::size_t, double>> added;
    std::mt19937 random(5);
    // Past two chunks of a million words, long entries at every offset.
    while (added.size() < 2'300'000)
        added.push_back(kinds[random() % 4 == 0 ? random() % std::size(kinds) : 1 + random() % 2]);
    ScoreLog log(std::uint64_t{1} << 30);
    for (const auto& [group, x] : added)
        log.Add(group, x);
    ASSERT_TRUE(log.kept());
    const auto replayed = Replayed(log);
    ASSERT_EQ(replayed.size(), added.size());
    for (std::size_t i = 0; i < added.size(); ++i) {
        ASSERT_EQ(replayed[i].first, added[i].first) << "entry " << i;
        ASSERT_EQ(std::bit_cast<std::uint64_t>(replayed[i].second), std::bit_cast<std::uint64_t>(added[i].second))
            << "entry " << i << ": " << added[i].second;
    }
}

TEST(ScoreLogTest, GivesUpPastItsLimitUnlessAllowedMore)
{
    ScoreLog none(0);
    none.Add(0, 85);
    EXPECT_FALSE(none.kept());
    EXPECT_TRUE(Replayed(none).empty());

    ScoreLog allowed(0);
    allowed.Allow(std::uint64_t{64} << 20);
    allowed.Add(0, 85);
    EXPECT_TRUE(allowed.kept());
    EXPECT_EQ(Replayed(allowed).size(), 1u);
}

class TableTest : public FolderTest {
protected:
    std::vector<std::pair<std::string, ResultTexts>> Compute(const std::string& name, std::optional<std::uint64_t> limit)
    {
        std::deque<Input> inputs;
        inputs.emplace_back((dir_ / name).string());
        TableOptions options;
        options.column = "数学";
        options.group = "班级";
        options.keptScoresLimit = limit;
        std::vector<std::pair<std::string, ResultTexts>> out;
        for (const GroupFigures& group : ComputeTable(inputs, options, '.'))
            out.emplace_back(group.unit, FormatFigures(group.figures, '.'));
        return out;
    }
};

// A table read twice, when the scores may not be kept, gives the figures
// that keeping them gives: with few groups and with more than a word holds.
TEST_F(TableTest, ReadingTwiceGivesWhatKeepingGives)
{
    for (const int groups : {7, 5000}) {
        std::string table = "班级,学号,数学\r\n";
        std::mt19937 random(static_cast<unsigned>(groups));
        for (int row = 0; row < 60000; ++row) {
            const int tenths = static_cast<int>(random() % 1200);
            std::string score = std::to_string(tenths / 10) + "." + std::to_string(tenths % 10);
            if (random() % 11 == 0)
                score = "\"" + std::to_string(-tenths) + ".25\""; // no short form
            table += "\"班 " + std::to_string(random() % static_cast<unsigned>(groups)) + "\"," +
                     std::to_string(row) + "," + score + "\r\n";
        }
        Write("t.csv", table);
        const auto kept = Compute("t.csv", std::nullopt);
        const auto reread = Compute("t.csv", 0);
        ASSERT_EQ(kept.size(), static_cast<std::size_t>(groups));
        EXPECT_EQ(kept, reread) << groups << " groups";
    }
}

} // namespace
} // namespace tallimer::cli
