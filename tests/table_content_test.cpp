// What a table holds, as the report tool tells it: a table with nothing
// under its header, damaged workbooks, and text of the table's own that
// its messages show.

#include "tests/folder_test.h"
#include "tests/process.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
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
        bool loopNamed; // FreeXL reads no sheet, and the container names the loop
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

} // namespace
} // namespace tallimer
