// What a table holds, as the report tool tells it: a table with nothing
// under its header, damaged workbooks, and text of the table's own that
// its messages show.

#include "tests/folder_test.h"
#include "tests/process.h"
#include "tests/report_tool_test.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace tallimer {
namespace {

namespace fs = std::filesystem;

class TableContentTest : public ReportToolFolderTest {
protected:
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

// A little-endian word of a compound file (the container of an .xls).
std::uint32_t U32(const std::string& bytes, std::size_t at)
{
    std::uint32_t value = 0;
    std::memcpy(&value, bytes.data() + at, 4);
    return value;
}

void PutU32(std::string& bytes, std::size_t at, std::uint32_t value)
{
    std::memcpy(bytes.data() + at, &value, 4);
}

// An .xls (exam.xls, LibreOffice's, whose Workbook stream lies in full-size
// sectors) with the chain of that stream's sectors made to loop: the
// sector at step `from` of the chain leads back to the one at step `to`.
std::string LoopedXls(std::size_t from, std::size_t to)
{
    std::string file = ReadFile(std::string(TALLIMER_SOURCE_DIR) + "/tests/fixtures/workbook/exam.xls");
    const std::size_t sectorSize = std::size_t{1} << (static_cast<unsigned char>(file[30]) | file[31] << 8);
    const auto sectorAt = [&](std::uint32_t sector) { return 512 + std::size_t{sector} * sectorSize; };
    // The allocation table's sectors as the header lists them (this small
    // file needs no more than the header holds).
    const auto entryAt = [&](std::uint32_t sector) {
        const std::size_t perSector = sectorSize / 4;
        return sectorAt(U32(file, 76 + 4 * (sector / perSector))) + 4 * (sector % perSector);
    };
    // The directory's first sector holds the root and the Workbook stream.
    const std::size_t directory = sectorAt(U32(file, 48));
    std::uint32_t start = UINT32_MAX;
    for (std::size_t at = directory; at < directory + sectorSize; at += 128)
        if (file.compare(at, 16, std::string("W\0o\0r\0k\0b\0o\0o\0k\0", 16)) == 0)
            start = U32(file, at + 116);
    if (start == UINT32_MAX)
        return file;
    std::vector<std::uint32_t> chain = {start};
    while (chain.size() <= from)
        chain.push_back(U32(file, entryAt(chain.back())));
    PutU32(file, entryAt(chain[from]), chain[to]);
    return file;
}

// An .xls whose container's sector chain loops is a damaged file (exit 1),
// not a command-line mistake, and says so.
TEST_F(TableContentTest, AnXlsWhoseSectorChainLoopsIsDamaged)
{
    const struct {
        const char* name;
        std::size_t from, to;
        bool loopNamed; // the container names the loop
    } cases[] = {
        {"self.xls", 0, 0, true},   // the first sector leads to itself
        {"second.xls", 1, 0, true}, // the second back to the first
        {"later.xls", 20, 17, false},
    };
    for (const auto& c : cases) {
        const std::string looped = LoopedXls(c.from, c.to);
        ASSERT_NE(looped, ReadFile(std::string(TALLIMER_SOURCE_DIR) + "/tests/fixtures/workbook/exam.xls"));
        Write(c.name, looped);
        for (const std::vector<std::string>& args : {std::vector<std::string>{"--column", "数学", "--json", c.name},
                                                     std::vector<std::string>{"--subjects", "--sheet", "期末", c.name}}) {
            const Outcome outcome = Run(args);
            EXPECT_EQ(outcome.status, 1) << c.name << ": " << outcome.err;
            EXPECT_EQ(outcome.err.rfind(std::string(c.name) + ": the workbook is damaged: ", 0), 0u) << outcome.err;
            EXPECT_TRUE(outcome.err.ends_with("; open it in a spreadsheet program and save it again\n"))
                << outcome.err;
            if (c.loopNamed) {
                EXPECT_NE(outcome.err.find("a chain of sectors that loops"), std::string::npos) << outcome.err;
            }
            EXPECT_EQ(outcome.out, "");
        }
    }
}

// Whether text holds what a terminal would obey or lay out otherwise than
// as shown: a control character but the line feed, or a bidirectional
// control or line separator (U+202E, U+2028 and the like).
bool HoldsRawControls(const std::string& text)
{
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if ((c < 0x20 && c != '\n') || c == 0x7f)
            return true;
        if (c == 0xc2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) <= 0x9f)
            return true;
        for (const char* control : {"\u202e", "\u2028", "\u2029", "\u2066", "\u200f", "\u061c"})
            if (text.compare(i, std::strlen(control), control) == 0)
                return true;
    }
    return false;
}

// Every text of a table's or of the command line's that a message or a
// report block shows reaches the terminal escaped, by one rule: a header
// name, a sheet asked for, a file name, a unit.
TEST_F(TableContentTest, TextOfTheUsersIsShownEscapedInEveryMessage)
{
    Write("t.csv", "班级,数\x1b[31m学\ax,\u202e语文\n一\u2028班,8x,90\n");
    Write("ok.csv", "班级,数学\n一\u202e班\u2028,85\n");
    Write("s.txt", "85\n");
    const std::string workbook = std::string(TALLIMER_SOURCE_DIR) + "/tests/fixtures/workbook/exam.xlsx";
    const struct {
        std::vector<std::string> args;
        std::string shown; // in the message, or on standard output
    } cases[] = {
        {{"--column", "2", "--header", "--json", "t.csv"}, "t.csv:2: column 数\\x1b[31m学\\x07x: '8x' is not a valid"},
        {{"--column", "英语", "--json", "t.csv"}, "its columns are: 班级, 数\\x1b[31m学\\x07x, \\u202e语文"},
        {{"--column", "数学", "--sheet", "期\x1b[2J末\u202e", workbook}, "no sheet \"期\\x1b[2J末\\u202e\""},
        {{"--json", "x\x1b]0;t\ay\u202e.txt"}, "x\\x1b]0;t\\x07y\\u202e.txt: No such file or directory"},
        {{"--unit", "a\u202eb\u2028c", "s.txt"}, "单位名称：a\\u202eb\\u2028c\n"},
        {{"--column", "数学", "--group", "班级", "--json", "ok.csv"}, "{\"unit\":\"一\\u202e班\\u2028\","},
        {{"--column", "数学", "--group", "班级", "ok.csv"}, "单位名称：一\\u202e班\\u2028\n"},
        {{"--column", "数学", "--verbose", "--skip", "0", "x\a.csv"}, "x\\x07.csv: No such file or directory"},
    };
    for (const auto& c : cases) {
        const Outcome outcome = Run(c.args);
        const std::string what = outcome.out + outcome.err;
        EXPECT_NE(what.find(c.shown), std::string::npos) << c.shown << " in " << what;
        EXPECT_FALSE(HoldsRawControls(what)) << what;
    }
}

// A title with a reversing control, an escape sequence and a line break:
// the printed report shows it as typed, and the PDF's and the workbook's
// properties hold no control character, as poppler and openpyxl read them.
TEST_F(TableContentTest, ATitleIsPrintedAndKeptAsTyped)
{
    Write("t.csv", "班级,数学\n一班,85\n二班,70\n");
    const Outcome outcome = Run({"--column", "数学", "--group", "班级", "--pdf", "r.pdf", "--xlsx", "r.xlsx",
                                 "--title", "期末\u202e分析\x1b[2J\r\n尾", "t.csv"});
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    const Outcome text = RunProcess({"/usr/bin/pdftotext", "r.pdf", "-"}, Options());
    ASSERT_EQ(text.status, 0) << text.err;
    // Reversed, the title would read "期末尾  J2[ 析分".
    EXPECT_TRUE(text.out.starts_with("期末分析 [2J")) << text.out;
    EXPECT_FALSE(HoldsRawControls(text.out.substr(0, text.out.find("尾")))) << text.out;
    const Outcome info = RunProcess({"/usr/bin/pdfinfo", "r.pdf"}, Options());
    ASSERT_EQ(info.status, 0) << info.err;
    EXPECT_NE(info.out.find("Title:           期末分析 [2J  尾\n"), std::string::npos) << info.out;
    EXPECT_FALSE(HoldsRawControls(info.out)) << info.out;
    Python("import openpyxl\n"
           "title = openpyxl.load_workbook('r.xlsx').properties.title\n"
           "assert title == '期末分析 [2J  尾', repr(title)\n");
}

} // namespace
} // namespace tallimer
