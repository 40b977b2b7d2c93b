// Papers marked out of other full marks: where each score lands, what the
// captions say, and the report tool's --full-mark.

#include "record/record.h"
#include "sheet/results.h"
#include "sheet/statistics.h"
#include "tests/fourteen_figures.h"
#include "tests/folder_test.h"
#include "tests/process.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tallimer {
namespace {

// Band numbers: 0 is the top (the full mark), 5 below the pass line; a
// score above the full mark is in the top band too, but told apart.
constexpr std::size_t kAbove = BandRule::kAbove;
// Out of each full mark the limits lie at 100, 90, 80, 70 and 60 percent, and a score equal to a
// limit belongs to the band that limit opens: out of 150, 135 is in band 1 and 134.9 in band 2.
TEST(BandRule, EachScoreLandsInTheHighestBandWhoseLimitItReaches)
{
    // The rows sit on both sides of a limit. Out of 75, 67.9 must reach 67.5 and 67.4 must not, so
    // a limit rounded to 68 or to 67 would fail one of them. Limits such as 6.6 and 9.9 have no
    // exact binary form, which makes a score equal to them a case of its own. At the ends, -0.5
    // still counts in the lowest band while -1 has none, and 100000.9 is merely above the full
    // mark while 100001 is far above it.
    const struct {
        int fullMark;
        double score;
        std::size_t band;
    } cases[] = {
        {100, 100, 0},   {100, 99.9, 1}, {100, 90, 1},    {100, 89.9, 2}, {100, 60, 4},
        {100, 59.9, 5},  {100, 0, 5},    {100, -0.5, 5},  {100, -1, BandRule::kNoBand}, {100, 100000.9, kAbove}, {100, 100.1, kAbove},
        {100, 100001, BandRule::kFarAbove},
        {150, 150, 0},   {150, 149.9, 1}, {150, 135, 1},  {150, 134.9, 2}, {150, 120, 2},
        {150, 105, 3},   {150, 104.9, 4}, {150, 90, 4},   {150, 89.9, 5},  {150, 151, kAbove}, {150, 150.1, kAbove},
        {150, -0.5, 5},
        {120, 120, 0},   {120, 108, 1},  {120, 107.9, 2}, {120, 96, 2},   {120, 84, 3},
        {120, 72, 4},    {120, 71.9, 5},
        // Fractional limits: 75, 67.5, 60, 52.5, 45.
        {75, 75, 0},     {75, 74.9, 1},  {75, 67.5, 1},   {75, 67.4, 2},  {75, 67.9, 1},
        {75, 60, 2},     {75, 52.5, 3},  {75, 52.4, 4},   {75, 52.9, 3},  {75, 45, 4},
        {75, 44.9, 5},
        // Limits in tenths: 11, 9.9, 8.8, 7.7, 6.6.
        {11, 6.6, 4},    {11, 6.5, 5},   {11, 9.9, 1},    {11, 9.8, 2},   {11, 1000, kAbove}, {11, 11.5, kAbove},
    };
    for (const auto& c : cases) {
        const BandRule rule(c.fullMark);
        EXPECT_EQ(rule.BandOf(c.score), c.band) << c.score << " out of " << c.fullMark;
    }
}

// A score above the full mark is counted twice over: in the top band, so that the bands still add
// up to the number of scores, and in a count of its own.
TEST(BandRule, ThePassRateAndTheScoresAboveTheFullMark)
{
    const BandRule rule(150);
    const std::vector<double> scores = {89.9, 90, 150, 151, 135, -0.5};
    // The scores are not passed as a container: the lambda receives a function and must call it
    // once for each score.
    const Figures figures = ComputeFigures(
        [&](auto&& take) {
            for (double x : scores)
                take(x);
        },
        rule);
    // 150 and 151 make the top band 2, 135 falls in band 1, 90 just reaches band 4, and 89.9 and
    // -0.5 share the lowest: six scores in all.
    EXPECT_EQ(figures.bands, (std::array<std::int64_t, 6>{2, 1, 0, 0, 1, 2}));
    EXPECT_EQ(figures.aboveFullMark, 1);
    EXPECT_EQ(FormatReal(figures.passRate, '.'), "66.6666666666667"); // 4 of 6 reach 90
}

TEST(Captions, BandCaptionsNameTheLimitsOfTheFullMark)
{
    // The record captions are padded so that their colons line up, a Chinese character taking two
    // columns. Out of 150 the text before the colon is 11 columns wide: "150分及以上" is 3 + 8, and
    // "135--150分 " is 8 + 2 + 1 space. Out of 75 the first caption is one digit shorter, so the
    // width is 10 and the padding shrinks with it.
    const struct {
        int fullMark;
        std::array<const char*, 6> form;
        std::array<const char*, 6> record;
        std::array<const char*, 6> summary;
    } cases[] = {
        {100,
         {"100分及以上：", "90-100分：", "80-90分：", "70-80分：", "60-70分：", "60分以下："},
         {"100分及以上：", "90--100分  ：", "80--90分   ：", "70--80分   ：", "60--70分   ：", "60分以下   ："},
         {"100分及以上", "90-100分", "80-90分", "70-80分", "60-70分", "60分以下"}},
        {150,
         {"150分及以上：", "135-150分：", "120-135分：", "105-120分：", "90-105分：", "90分以下："},
         {"150分及以上：", "135--150分 ：", "120--135分 ：", "105--120分 ：", "90--105分  ：", "90分以下   ："},
         {"150分及以上", "135-150分", "120-135分", "105-120分", "90-105分", "90分以下"}},
        {75,
         {"75分及以上：", "67.5-75分：", "60-67.5分：", "52.5-60分：", "45-52.5分：", "45分以下："},
         {"75分及以上：", "67.5--75分：", "60--67.5分：", "52.5--60分：", "45--52.5分：", "45分以下  ："},
         {"75分及以上", "67.5-75分", "60-67.5分", "52.5-60分", "45-52.5分", "45分以下"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fullMark);
        const ResultCaptions captions = CaptionsFor(BandRule(c.fullMark));
        for (std::size_t band = 0; band < kBandCount; ++band) {
            // The caption arrays hold the other figures' captions too, so a band's number has to
            // be shifted by kFirstBand to find its caption.
            const std::size_t i = static_cast<std::size_t>(kFirstBand) + band;
            EXPECT_EQ(captions.form[i], c.form[band]);
            EXPECT_EQ(captions.record[i], c.record[band]);
            EXPECT_EQ(captions.summary[i], c.summary[band]);
            EXPECT_EQ(captions.accessible[i], std::string(c.summary[band]) + "人数");
        }
        // The first caption belongs to the number of scores, not to a band, and must stay the same
        // whatever the full mark.
        EXPECT_EQ(captions.record[0], "参考人数：");
    }
}

// Worked by hand: the sum is 565 and the mean 113; four of five reach 90, hence 80; the squared
// deviations 1369, 729, 49, 324 and 2809 add up to 5280, and divided by all five scores, not by
// four, give 1056.
TEST(Captions, TheRecordBlockOfAClassOutOf150)
{
    const BandRule rule(150);
    const std::vector<double> scores = {150, 140, 120, 95, 60};
    const Figures figures = ComputeFigures(
        [&](auto&& take) {
            for (double x : scores)
                take(x);
        },
        rule);
    const ReportBlock block = MakeReportBlock(FormatFigures(figures, '.'), "初二(3)班", "2026-12-15 14:05:00", rule);
    // A band without scores keeps its line with a 0, and the empty lines at the start and the end
    // are part of the block.
    const ReportBlock expected = {
        "",
        "计算时间：2026-12-15 14:05:00",
        "",
        "单位名称：初二(3)班",
        "参考人数：5",
        "总    分：565",
        "平 均 分：113",
        "及 格 率：80",
        "最 高 分：150",
        "最 低 分：60",
        "方    差：1056",
        "标 准 差：32.4961536185438",
        "",
        "     [分数段]",
        "150分及以上：1",
        "135--150分 ：1",
        "120--135分 ：1",
        "105--120分 ：0",
        "90--105分  ：1",
        "90分以下   ：1",
        "————————————————",
        "",
    };
    EXPECT_EQ(block, expected);
}

// Runs the report tool as a process inside the test's scratch folder, so the tests name their
// files without a path and find a saved record in dir_.
class FullMarkToolTest : public FolderTest {
protected:
    Outcome Run(std::vector<std::string> args)
    {
        // The program's path has to come first, before the arguments under test; args is taken by
        // value so that it can be changed here.
        args.insert(args.begin(), TALLIMER_REPORT);
        ProcessOptions options;
        options.folder = dir_;
        options.env = {"LANG=C", "TZ=UTC"};
        return RunProcess(args, options);
    }
};

// Covers both spellings of the option, with the mark as the next argument and after an equals
// sign, over JSON, CSV and the saved record.
TEST_F(FullMarkToolTest, PlainAndGroupedInputOutOf150)
{
    Write("scores.txt", "150\n140\n151\n89.9\n");
    Outcome plain = Run({"--full-mark", "150", "--json", "scores.txt"});
    EXPECT_EQ(plain.status, 0) << plain.err;
    // 151 is counted in the band from 150 and again in above_full_mark; three of the four scores
    // reach 90, which makes the pass rate 75.
    EXPECT_EQ(plain.out, R"({"count":4,"total":"530.9","mean":"132.725","pass_rate":"75","highest":"151",)"
                         R"("lowest":"89.9","variance":"629.826875","std_dev":"25.0963518265106",)"
                         R"("bands":[{"from":150,"to":null,"count":2},{"from":135,"to":150,"count":1},{"from":120,"to":135,"count":0},{"from":105,"to":120,"count":0},{"from":90,"to":105,"count":0},{"from":null,"to":90,"count":1}],)"
                         R"("full_mark":150,"above_full_mark":1})"
                         "\n");

    Write("exam.csv", "班级,数学\n一班,140\n二班,151\n一班,80\n");
    Outcome grouped = Run({"--full-mark=150", "--column", "数学", "--group", "班级", "--csv", "exam.csv"});
    EXPECT_EQ(grouped.status, 0) << grouped.err;
    // The two rows of 一班 are gathered although 二班 stands between them: 140 and 80 give mean 110
    // and variance 900. The last column ranks by the higher mean, so 二班 with 151 is 1 while its
    // row still comes second.
    EXPECT_EQ(WithoutExamFigures(grouped.out), "\xEF\xBB\xBF单位名称,参考人数,总分,平均分,及格率,最高分,最低分,方差,标准差,"
                           "150分及以上,135-150分,120-135分,105-120分,90-105分,90分以下,缺考人数,名次\r\n"
                           "一班,2,220,110,50,140,80,900,30,0,1,0,0,0,1,0,2\r\n"
                           "二班,1,151,151,100,151,151,0,0,1,0,0,0,0,0,0,1\r\n");

    Outcome record = Run({"--full-mark", "150", "--unit", "一班", "--record", "rec.txt", "scores.txt"});
    EXPECT_EQ(record.status, 0) << record.err;
    const std::string saved = Read(dir_ / "rec.txt");
    // The count "2" is a literal of its own because a hex escape takes in every hex digit that
    // follows: written together, \xBA2 would be read as one escape too large for a char.
    EXPECT_NE(saved.find("150\xB7\xD6\xBC\xB0\xD2\xD4\xC9\xCF\xA3\xBA" "2\r\n"), std::string::npos)
        << "150分及以上：2 in GBK";
}

// A subject's full mark is given by its name, the column by its number:
// the mark is the column's, found by the header's name. The figures are
// worked out by hand (and by tests/reference.py for the mean, the variance
// and the standard deviation): 语文 150, 140, 120, 95, 60 out of 150 pass
// at 90 and fall one in each band but 105-120; 数学 90, 80, 70, 60, 50
// out of 120 pass at 72, with bands from 108, 96, 84 and 72.
TEST_F(FullMarkToolTest, AMarkNamedForASubjectGivenByNumber)
{
    Write("exam.csv", "学号,姓名,语文,数学\n"
                      "1,张三,150,90\n2,李四,140,80\n3,王五,120,70\n4,赵六,95,60\n5,钱七,60,50\n");
    // These pieces have no braces, so the same text serves as a whole object for one column and as
    // the rest of an object after its "subject" key for two.
    const std::string chinese = R"("count":5,"total":"565","mean":"113","pass_rate":"80","highest":"150",)"
                                R"("lowest":"60","variance":"1056","std_dev":"32.4961536185438",)"
                                R"("bands":[{"from":150,"to":null,"count":1},{"from":135,"to":150,"count":1},{"from":120,"to":135,"count":1},{"from":105,"to":120,"count":0},{"from":90,"to":105,"count":1},{"from":null,"to":90,"count":1}],)"
                                R"("full_mark":150,"above_full_mark":0,"absent":0)";
    // The root of 200 to 15 significant digits is 14.1421356237310, and its closing zero is
    // dropped.
    const std::string maths = R"("count":5,"total":"350","mean":"70","pass_rate":"40","highest":"90",)"
                              R"("lowest":"50","variance":"200","std_dev":"14.142135623731",)"
                              R"("bands":[{"from":120,"to":null,"count":0},{"from":108,"to":120,"count":0},{"from":96,"to":108,"count":0},{"from":84,"to":96,"count":1},{"from":72,"to":84,"count":1},{"from":null,"to":72,"count":3}],)"
                              R"("full_mark":120,"above_full_mark":0,"absent":0)";
    // One column gives a bare object without a subject name; two give an array with one named
    // object each, in the order of the columns.
    const struct {
        std::vector<std::string> args;
        std::string out;
    } cases[] = {
        {{"--column", "3", "--header", "--full-mark", "语文=150"}, "{" + chinese + "}\n"},
        {{"--column", "3,4", "--header", "--full-mark", "语文=150,数学=120"},
         R"([{"subject":"语文",)" + chinese + R"(},{"subject":"数学",)" + maths + "}]\n"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = c.args;
        args.push_back("--json");
        args.push_back("exam.csv");
        const Outcome outcome = Run(args);
        EXPECT_EQ(outcome.status, 0) << outcome.err;
        // c.args[1] is the column list, which tells the two cases apart in a failure message.
        EXPECT_EQ(WithoutExamFigures(outcome.out), c.out) << c.args[1];
    }
}

// 9 and 1001 are the nearest whole numbers outside the range. "00000150" is refused for its form
// although its value would fit, and "-100" has to be taken as the option's value to get this
// message.
TEST_F(FullMarkToolTest, AFullMarkOutOfRangeIsAMistakeOfTheCommandLine)
{
    // The scores file is there and valid, so the mark alone can make the run fail.
    Write("scores.txt", "85\n");
    for (const char* bad : {"9", "1001", "abc", "150.5", "", "-100", "00000150"}) {
        const Outcome outcome = Run({"--full-mark", bad, "scores.txt"});
        EXPECT_EQ(outcome.status, 64) << bad;
        // The status alone would also fit other mistakes of the command line; the message shows
        // that the mark was the one refused.
        EXPECT_NE(outcome.err.find("--full-mark needs a whole number from 10 to 1000"), std::string::npos)
            << bad << ": " << outcome.err;
    }
}

} // namespace
} // namespace tallimer
