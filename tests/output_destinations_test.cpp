// The files a run of the report tool writes, against the files it reads
// and against what stands at their paths: no output replaces an input or
// another output, nothing but a file is ever written over, and a run
// killed part-way leaves nothing of its own behind.

#include "tests/folder_test.h"
#include "tests/process.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace tallimer {
namespace {

namespace fs = std::filesystem;

class OutputDestinationsTest : public FolderTest {
protected:
    void SetUp() override
    {
        FolderTest::SetUp();
        Write("成绩.csv", kTable);
    }

    ProcessOptions Options() const
    {
        ProcessOptions options;
        options.folder = dir_;
        options.env = {"LANG=C", "TZ=UTC"};
        return options;
    }

    Outcome Run(std::vector<std::string> args, ProcessOptions options)
    {
        args.insert(args.begin(), TALLIMER_REPORT);
        return RunProcess(std::move(args), options);
    }
    Outcome Run(std::vector<std::string> args) { return Run(std::move(args), Options()); }

    // The names in the test's folder but the process's streams.
    std::set<std::string> Entries() const
    {
        std::set<std::string> names;
        for (const fs::directory_entry& entry : fs::directory_iterator(dir_))
            if (!entry.path().filename().string().starts_with(".std"))
                names.insert(entry.path().filename().string());
        return names;
    }

    static constexpr const char* kTable = "学号,班级,数学,语文\n1,一班,85,90\n2,二班,77,缺考\n3,一班,60,88\n";
};

// An output named as an input, by any path, a hard link, a link or
// standard input, or as another output, is a mistake of the command line:
// nothing is read, printed or written, and every file is as it was.
TEST_F(OutputDestinationsTest, AnOutputThatIsAnInputOrAnotherOutputIsRefused)
{
    fs::create_directory(dir_ / "sub");
    fs::create_hard_link(dir_ / "成绩.csv", dir_ / "hard.csv");
    fs::create_symlink("成绩.csv", dir_ / "soft.csv");
    Write("old.pdf", "%PDF-1.4 an earlier report");
    fs::create_hard_link(dir_ / "old.pdf", dir_ / "old-hard.pdf");
    const struct {
        std::vector<std::string> args;
        std::string inputFile; // standard input
        std::string err;
    } cases[] = {
        {{"--xlsx", "成绩.csv", "成绩.csv"}, "", "--xlsx 成绩.csv is also an input"},
        {{"--pdf", "./sub/../成绩.csv", "成绩.csv"}, "", "--pdf ./sub/../成绩.csv is also an input"},
        {{"--xlsx", "hard.csv", "成绩.csv"}, "", "--xlsx hard.csv is also an input (成绩.csv)"},
        {{"--pdf", "soft.csv", "成绩.csv"}, "", "--pdf soft.csv is also an input (成绩.csv)"},
        {{"--xlsx", "a.xlsx", "--pdf", "成绩.csv", "-"}, "hard.csv", "--pdf 成绩.csv is also an input (-)"},
        {{"--record", "rec.txt", "--xlsx", "rec.txt", "成绩.csv"}, "", "--record and --xlsx name the same file, rec.txt"},
        {{"--pdf", "old.pdf", "--record", "old-hard.pdf", "成绩.csv"}, "",
         "--record and --pdf name the same file, old.pdf"},
        {{"--xlsx", "a.xlsx", "--pdf", "sub/../a.xlsx", "成绩.csv"}, "", "--xlsx and --pdf name the same file, sub/../a.xlsx"},
    };
    const std::set<std::string> before = Entries();
    for (const auto& c : cases) {
        std::vector<std::string> args = {"--subjects", "--group", "班级"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        ProcessOptions options = Options();
        options.inputFile = c.inputFile;
        const Outcome outcome = Run(args, options);
        EXPECT_EQ(outcome.status, 64) << c.err;
        EXPECT_EQ(outcome.err, "tallimer-report: " + c.err + "\nTry 'tallimer-report --help'.\n");
        EXPECT_EQ(outcome.out, "");
        EXPECT_EQ(Read(dir_ / "成绩.csv"), kTable) << c.err;
        EXPECT_EQ(Read(dir_ / "old.pdf"), "%PDF-1.4 an earlier report") << c.err;
        EXPECT_TRUE(fs::is_symlink(dir_ / "soft.csv")) << c.err;
        EXPECT_EQ(Entries(), before) << c.err;
    }
}

} // namespace
} // namespace tallimer
