// What a table holds, as the report tool tells it: a table with nothing
// under its header, damaged workbooks, and text of the table's own that
// its messages show.

#include "tests/folder_test.h"
#include "tests/process.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace tallimer {
namespace {

namespace fs = std::filesystem;

class TableContentTest : public FolderTest {
protected:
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

    // Runs Python (Debian's, with its openpyxl) on a script in the folder.
    void Python(const std::string& script)
    {
        Write("make.py", script);
        const Outcome made = RunProcess({"/usr/bin/python3", "make.py"}, Options());
        ASSERT_EQ(made.status, 0) << made.err;
        fs::remove(dir_ / "make.py");
    }
};

// A header with no rows under it, or a sheet read as no rows at all, has
// no figures to give: exit 1, nothing printed, nothing saved or written.
TEST_F(TableContentTest, ATableWithNothingUnderItsHeaderIsNoReport)
{
    Write("header.csv", "学号,班级,数学,语文\n");
    Write("blank-rows.csv", "\xEF\xBB\xBF学号,班级,数学,语文\r\n,,,\r\n\r\n , ,,\r\n");
    Write("empty.csv", "");
    // Workbooks as openpyxl writes them: a sheet of a header only, and a
    // sheet with no cell at all.
    Python("import openpyxl\n"
           "book = openpyxl.Workbook()\n"
           "book.active.append(['学号', '班级', '数学', '语文'])\n"
           "book.save('header.xlsx')\n"
           "openpyxl.Workbook().save('empty.xlsx')\n");
    const std::string noScores = ": the table has no scores under its header\n";
    const std::string empty = ": the table is empty: it has no header and no scores\n";
    const struct {
        std::vector<std::string> args;
        std::string piped; // standard input, for "-"
        std::string err;
    } cases[] = {
        {{"--column", "数学", "--json", "header.csv"}, "", "header.csv" + noScores},
        {{"--column", "数学", "--group", "班级", "--total", "--csv", "--record", "rec.txt", "blank-rows.csv"}, "",
         "blank-rows.csv" + noScores},
        {{"--subjects", "--group", "班级", "--xlsx", "out.xlsx", "header.csv"}, "", "header.csv" + noScores},
        {{"--column", "3", "--header", "--pdf", "out.pdf", "header.csv"}, "", "header.csv" + noScores},
        {{"--column", "数学", "--group", "班级", "--record", "rec.txt", "-"}, "学号,班级,数学,语文\n", "-" + noScores},
        {{"--column", "1", "--json", "empty.csv"}, "", "empty.csv" + noScores},
        {{"--column", "数学", "--json", "empty.csv"}, "", "empty.csv" + empty},
        {{"--column", "数学", "--group", "班级", "--record", "rec.txt", "header.xlsx"}, "", "header.xlsx" + noScores},
        {{"--subjects", "--json", "header.xlsx"}, "", "header.xlsx" + noScores},
        {{"--column", "数学", "--record", "rec.txt", "empty.xlsx"}, "", "empty.xlsx" + empty},
    };
    for (const auto& c : cases) {
        ProcessOptions options = Options();
        if (!c.piped.empty())
            options.pipedInput = {c.piped};
        const Outcome outcome = Run(c.args, options);
        EXPECT_EQ(outcome.status, 1) << c.err;
        EXPECT_EQ(outcome.err, c.err);
        EXPECT_EQ(outcome.out, "") << c.err;
        for (const char* made : {"rec.txt", "out.xlsx", "out.pdf"})
            EXPECT_FALSE(fs::exists(dir_ / made)) << c.err << ": " << made;
    }
}

} // namespace
} // namespace tallimer
