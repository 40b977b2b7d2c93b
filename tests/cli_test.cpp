// The report tool run as a user runs it: a real process, real files, real
// standard streams.

#include "record/record.h"
#include "tests/folder_test.h"
#include "tests/process.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

namespace tallimer {
namespace {

namespace fs = std::filesystem;

class ReportToolTest : public FolderTest {
protected:
    // Runs the tool in the test folder with the given arguments, standard
    // input and locale (no other variables).
    Outcome Run(std::vector<std::string> args, const std::string& input = "",
                const std::string& lang = "C")
    {
        args.insert(args.begin(), TALLIMER_REPORT);
        ProcessOptions options;
        options.folder = dir_;
        options.input = input;
        options.env = {"LANG=" + lang, "TZ=UTC"};
        return RunProcess(std::move(args), options);
    }
};

const char kFiveScoresJson[] =
    R"({"ckrs":"3","zf":"252.5","pjf":"84.1666666666667","jgl":"100","zgf":"90.5",)"
    R"("zdf":"77","fangcha":"30.7222222222222","pingjuncha":"5.54276304943863",)"
    R"("Labela":"0","Labelb":"1","Labelc":"1","Labeld":"1","Labele":"0","Labelf":"0"})"
    "\n";

TEST_F(ReportToolTest, JsonFromFilesAndStandardInput)
{
    Write("a.txt", "85\r\n\n   \n\t\r\n90.5");
    Write("b.txt", "77\n");
    const struct {
        std::vector<std::string> args;
        std::string input;
    } cases[] = {
        {{"--json", "a.txt", "b.txt"}, ""},
        {{"--json"}, "85\n90.5\n77\n"},
        {{"--json", "a.txt", "-"}, "77"},
        {{"--json", "-", "b.txt"}, "85\r\n90.5\r\n"},
    };
    for (const auto& c : cases) {
        const Outcome outcome = Run(c.args, c.input);
        EXPECT_EQ(outcome.status, 0) << outcome.err;
        EXPECT_EQ(outcome.out, kFiveScoresJson) << "input: " << c.input;
        EXPECT_EQ(outcome.err, "");
    }
}

TEST_F(ReportToolTest, EmptyInputGivesEmptyTexts)
{
    const Outcome outcome = Run({"--json"}, "\n\n");
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.out,
              R"({"ckrs":"","zf":"","pjf":"","jgl":"","zgf":"","zdf":"","fangcha":"",)"
              R"("pingjuncha":"","Labela":"","Labelb":"","Labelc":"","Labeld":"","Labele":"","Labelf":""})"
              "\n");
}

TEST_F(ReportToolTest, DecimalMarkFromTheLocale)
{
    EXPECT_EQ(Run({"--json"}, "59,9\n60\n", "de_DE.UTF-8").out.substr(0, 40),
              R"({"ckrs":"2","zf":"119,9","pjf":"59,95",")");
    const Outcome pointUnderComma = Run({"--json"}, "59.9\n", "de_DE.UTF-8");
    EXPECT_EQ(pointUnderComma.status, 1);
    EXPECT_EQ(pointUnderComma.err, "-:1: '59.9' is not a valid floating point value.\n");
}

TEST_F(ReportToolTest, AFailingScoreIsNamedAndNothingIsDone)
{
    Write("scores.txt", "80\n\n1.2.3\n90\n");
    Write("big.txt", "85\n1E400\n");
    Write("huge.txt", "1E19\n");
    const struct {
        std::vector<std::string> args;
        std::string err;
    } cases[] = {
        {{"--json", "scores.txt"}, "scores.txt:3: '1.2.3' is not a valid floating point value.\n"},
        {{"big.txt"}, "big.txt:2: Floating point overflow.\n"},
        {{"--record", "r.txt", "huge.txt"}, "huge.txt:1: Invalid floating point operation.\n"},
        {{"--json", "big.txt", "scores.txt"}, "big.txt:2: Floating point overflow.\n"},
    };
    for (const auto& c : cases) {
        const Outcome outcome = Run(c.args);
        EXPECT_EQ(outcome.status, 1);
        EXPECT_EQ(outcome.out, "");
        EXPECT_EQ(outcome.err, c.err);
    }
    EXPECT_FALSE(fs::exists(dir_ / "r.txt"));
}

TEST_F(ReportToolTest, FilesThatCannotBeRead)
{
    fs::create_directory(dir_ / "folder");
    Write("ok.txt", "85\n");
    const struct {
        std::vector<std::string> args;
        std::string err;
    } cases[] = {
        {{"--json", "ok.txt", "missing.txt"}, "tallimer-report: missing.txt: No such file or directory\n"},
        {{"folder"}, "tallimer-report: folder: Is a directory\n"},
    };
    for (const auto& c : cases) {
        const Outcome outcome = Run(c.args);
        EXPECT_EQ(outcome.status, 2);
        EXPECT_EQ(outcome.out, "");
        EXPECT_EQ(outcome.err, c.err);
    }
}

TEST_F(ReportToolTest, CommandLineMistakes)
{
    for (std::vector<std::string> args : {std::vector<std::string>{"--jsn"}, {"--unit"}}) {
        const Outcome outcome = Run(args);
        EXPECT_EQ(outcome.status, 64);
        EXPECT_EQ(outcome.out, "");
        EXPECT_NE(outcome.err.find("--help"), std::string::npos);
    }
    const Outcome help = Run({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("FILE:LINE: MESSAGE"), std::string::npos);
}

TEST_F(ReportToolTest, BlockIsTheDefaultOutput)
{
    const Outcome outcome = Run({"--unit", "一班"}, "85\n90.5\n77\n");
    EXPECT_EQ(outcome.status, 0);
    std::vector<std::string> lines;
    std::istringstream stream(outcome.out);
    for (std::string line; std::getline(stream, line);)
        lines.push_back(line);
    ASSERT_EQ(lines.size(), kBlockLines);
    EXPECT_EQ(lines[1].rfind("计算时间：", 0), 0u);
    EXPECT_EQ(lines[3], "单位名称：一班");
    EXPECT_EQ(lines[6], "平 均 分：84.1666666666667");
    EXPECT_EQ(lines[20], "————————————————");
}

TEST_F(ReportToolTest, RecordRunTwiceHoldsTwoRuns)
{
    Write("scores.txt", "85\n90.5\n77\n");
    for (int run = 0; run < 2; ++run) {
        const Outcome outcome = Run({"--unit", "一班", "--record", "rec.txt", "scores.txt"});
        EXPECT_EQ(outcome.status, 0) << outcome.err;
    }
    const std::string bytes = Read(dir_ / "rec.txt");
    std::vector<std::string> lines;
    for (std::size_t start = 0; start < bytes.size();) {
        const std::size_t end = bytes.find("\r\n", start);
        ASSERT_NE(end, std::string::npos) << "every line ends in CR LF";
        lines.push_back(bytes.substr(start, end - start));
        start = end + 2;
    }
    ASSERT_EQ(lines.size(), 2 * (4 + kBlockLines));
    EXPECT_EQ(lines[0], "Tallimer");
    EXPECT_EQ(lines[26], "Tallimer");
    EXPECT_EQ(lines[4 + 3], "\xb5\xa5\xce\xbb\xc3\xfb\xb3\xc6\xa3\xba\xd2\xbb\xb0\xe0"); // 单位名称：一班
}

TEST_F(ReportToolTest, RecordThatCannotBeWritten)
{
    const Outcome outcome = Run({"--record", "missing/rec.txt"}, "85\n");
    EXPECT_EQ(outcome.status, 2);
    EXPECT_EQ(outcome.out, "");
    EXPECT_EQ(outcome.err, "tallimer-report: Cannot create file \"" + (dir_ / "missing/rec.txt").string() +
                               "\". No such file or directory.\n");
}

} // namespace
} // namespace tallimer
