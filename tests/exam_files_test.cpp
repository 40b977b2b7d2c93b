// The report tool over tables as schools export them: title and summary
// rows, absent marks, full-width digits, other encodings and delimiters,
// and the slips that must never give a wrong figure in silence.

#include "tests/fourteen_figures.h"
#include "tests/folder_test.h"
#include "tests/process.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <tuple>
#include <vector>

namespace tallimer {
namespace {

class ExamFilesTest : public FolderTest {
protected:
    Outcome Run(std::vector<std::string> args)
    {
        args.insert(args.begin(), TALLIMER_REPORT);
        ProcessOptions options;
        options.folder = dir_;
        options.env = {"LANG=C", "TZ=UTC"};
        return RunProcess(args, options);
    }

    // A run of args, then more, over file.
    Outcome RunOn(const std::vector<std::string>& args, const std::string& file,
                  const std::vector<std::string>& more = {})
    {
        std::vector<std::string> all = args;
        all.insert(all.end(), more.begin(), more.end());
        all.push_back(file);
        return Run(all);
    }

    // The JSON of a plain run over the given scores, one a line, with the
    // group's unit and absent count put in as the table run writes them.
    std::string PlainGroup(const std::string& unit, const std::string& scores, int absent, int rank)
    {
        Write("plain.txt", scores);
        const Outcome plain = Run({"--json", "plain.txt"});
        EXPECT_EQ(plain.status, 0) << plain.err;
        return "{\"unit\":\"" + unit + "\"," + plain.out.substr(1, plain.out.size() - 3) +
               ",\"absent\":" + std::to_string(absent) + ",\"rank\":" + std::to_string(rank) + "}";
    }
};

// The school's table: a title and a blank row above the header, absent
// marks of every default kind, a full-width score, trailing empty cells
// as spreadsheet programs write them, and a row of blank cells.
const char kSchoolTable[] = "2026 学年第一学期期末考试成绩,,,,,\n"
                            ",,,,,\n"
                            "学号,姓名,班级,语文,数学,英语\n"
                            "1,张三,一班,80,90,70\n"
                            "2,\"Smith, John\",一班,70,缺考,60\n"
                            "3,李四,二班,66,８５．５,66\n"
                            "4,王五,二班,,77,\n"
                            "5,赵六,一班,90, 缺 ,88,,,\n"
                            ",,,,,\n"
                            "6,钱七,二班,50,缺席,免考\n";

TEST_F(ExamFilesTest, EachGroupIsItsScoresWithTheAbsentCounted)
{
    Write("t.csv", kSchoolTable);
    const Outcome outcome = Run({"--column", "数学", "--group", "班级", "--json", "--verbose", "t.csv"});
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    const std::string expected =
        "[" + PlainGroup("一班", "90\n", 2, 1) + "," + PlainGroup("二班", "85.5\n77\n", 1, 2) + "]\n";
    EXPECT_EQ(WithoutExamFigures(outcome.out), expected);
    EXPECT_EQ(outcome.err, "tallimer-report: t.csv:3: the header; 2 rows above it were passed over\n");
    // Without --verbose the title passes in silence.
    EXPECT_EQ(Run({"--column", "数学", "--group", "班级", "--json", "t.csv"}).err, "");

    // The summary table says the absent count last.
    const Outcome csv = Run({"--column", "英语", "--group", "班级", "--csv", "t.csv"});
    ASSERT_EQ(csv.status, 0) << csv.err;
    EXPECT_NE(WithoutExamFigures(csv.out).find(",60分以下,缺考人数,名次\r\n"), std::string::npos) << csv.out;
    EXPECT_NE(WithoutExamFigures(csv.out).find("\r\n一班,3,218,"), std::string::npos) << csv.out;
    EXPECT_TRUE(WithoutExamFigures(csv.out).ends_with(",2,2\r\n")) << csv.out; // 二班: an empty cell and 免考, second

    // Marks of the school's own, or none: 缺考 is then a bad cell.
    const Outcome own = Run({"--column", "数学", "--group", "班级", "--json", "--absent", "缺考, 缺席", "t.csv"});
    EXPECT_EQ(own.status, 1);
    EXPECT_EQ(own.err, "t.csv:8: column 数学: '缺' is not a valid floating point value.\n");
    const Outcome none = Run({"--column", "数学", "--json", "--absent=", "t.csv"});
    EXPECT_EQ(none.status, 1);
    EXPECT_EQ(none.err, "t.csv:5: column 数学: '缺考' is not a valid floating point value.\n"
                        "t.csv:8: column 数学: '缺' is not a valid floating point value.\n"
                        "t.csv:10: column 数学: '缺席' is not a valid floating point value.\n");
}

// Slips that would give a figure that is not the class's: each stops the
// run with every such place named, and nothing is printed or saved.
TEST_F(ExamFilesTest, SlipsAreNamedAndNothingIsSaved)
{
    const struct {
        const char* what;
        std::string table;
        std::vector<std::string> args;
        int status;
        std::string err;
    } cases[] = {
        {"a name with an unquoted comma",
         "学号,姓名,班级,语文,数学,英语\n1,张三,一班,80,90,70\n2,Smith, John,一班,70,60,50\n",
         {"--column", "数学", "--group", "班级"}, 1, "t.csv:3: the row has 7 cells, the header 6\n"},
        {"a row without its class",
         "学号,姓名,班级,数学\n1,张三,一班,80\n2,张四,,80\n",
         {"--column", "数学", "--group", "班级"}, 1, "t.csv:3: column 班级 is empty: a summary row?\n"},
        {"several bad cells",
         "班级,数学\n一班,8O\n一班,85\n二班,x\n",
         {"--column", "数学", "--group", "班级"}, 1,
         "t.csv:2: column 数学: '8O' is not a valid floating point value.\n"
         "t.csv:4: column 数学: 'x' is not a valid floating point value.\n"},
        {"a decimal comma",
         "班级;数学\n一班;80,5\n",
         {"--column", "数学", "--delimiter", ";"}, 1,
         "t.csv:2: column 数学: '80,5' is not a valid floating point value. It reads as a score with a "
         "decimal comma: give --decimal-mark ,\n"},
        {"a name twice",
         "学号,数学,数学\n1,80,90\n",
         {"--column", "数学"}, 64,
         "tallimer-report: column '数学' is in t.csv twice, as columns 2 and 3: give its number instead\n"
         "Try 'tallimer-report --help'.\n"},
        {"no header in the first 20 rows",
         [] {
             std::string rows = "标题\n";
             for (int i = 0; i < 19; ++i)
                 rows += ",\n";
             return rows + "班级,数学\n一班,1\n";
         }(),
         {"--column", "数学"}, 64,
         "tallimer-report: no column '数学' in t.csv; its columns are: 标题\nTry 'tallimer-report --help'.\n"},
        {"a PDF", "%PDF-1.7\n%\xE2\xE3\xCF\xD3\n", {"--column", "数学"}, 1,
         "t.csv: a PDF document, not a table: export the scores from the program that made it as CSV or a "
         "workbook, and give that\n"},
        {"UTF-16 without its mark", std::string("\xD5\x73\xA7\x7E,\0\xF0\x65\xE6\x5B\n\0", 12),
         {"--column", "1"}, 1,
         "t.csv: UTF-16 text without a byte-order mark: save it as UTF-8 (or as UTF-16 with its mark) and "
         "give it again\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Write("t.csv", c.table);
        std::vector<std::string> args = c.args;
        for (const std::string more : {"--json", "--record", "rec.txt", "t.csv"})
            args.push_back(more);
        const Outcome outcome = Run(args);
        EXPECT_EQ(outcome.status, c.status);
        EXPECT_EQ(outcome.err, c.err);
        EXPECT_EQ(outcome.out, "");
        EXPECT_FALSE(std::filesystem::exists(dir_ / "rec.txt"));
    }
    // What the slips' messages ask for reads the tables.
    Write("t.csv", "班级;数学\n一班;80,5\n");
    const Outcome comma = Run({"--column", "数学", "--delimiter", ";", "--decimal-mark", ",", "--json", "t.csv"});
    EXPECT_EQ(comma.status, 0) << comma.err;
    EXPECT_NE(comma.out.find("\"total\":\"80,5\""), std::string::npos) << comma.out;
    Write("t.csv", "学号,数学,数学\n1,80,90\n");
    const Outcome numbered = Run({"--column", "3", "--header", "--json", "t.csv"});
    EXPECT_EQ(numbered.status, 0) << numbered.err;
    EXPECT_NE(numbered.out.find("\"total\":\"90\""), std::string::npos) << numbered.out;
}

// The same table in every encoding and delimiter a spreadsheet program
// exports gives the same figures. The other encodings are made by iconv.
TEST_F(ExamFilesTest, EveryEncodingAndDelimiterGivesTheSameFigures)
{
    // 䶮 is in GB18030 only, not in GBK.
    const std::string table = "学号,姓名,班级,数学\r\n1,张三,一班,80\r\n2,\"李,四\",䶮班,缺考\r\n3,王五,一班,９１\r\n"
                              "\r4,赵六,䶮班,66.5\r\n";
    Write("t.csv", table);
    const std::vector<std::string> args = {"--column", "数学", "--group", "班级", "--json"};
    std::vector<std::string> utf8 = args;
    utf8.push_back("t.csv");
    const Outcome expected = Run(utf8);
    ASSERT_EQ(expected.status, 0) << expected.err;
    EXPECT_EQ(WithoutExamFigures(expected.out), "[" + PlainGroup("一班", "80\n91\n", 0, 1) + "," + PlainGroup("䶮班", "66.5\n", 1, 2) + "]\n");

    const struct {
        const char* name;
        const char* encoding;
        std::string mark;
        std::string delimiter; // of the table, when not a comma
        std::vector<std::string> more;
    } cases[] = {
        {"gb18030.csv", "GB18030", "", "", {}},
        {"utf16le.txt", "UTF-16LE", "\xFF\xFE", "\t", {}},
        {"utf16be.txt", "UTF-16BE", "\xFE\xFF", "\t", {}},
        {"utf16semi.txt", "UTF-16LE", "\xFF\xFE", ";", {"--delimiter", ";"}},
        {"fullwidth.csv", "UTF-8", "", "，", {"--delimiter", "，"}},
        {"fullwidth-gb.csv", "GB18030", "", "，", {"--delimiter", "，"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string text = table;
        if (!c.delimiter.empty())
            for (std::size_t at = 0; (at = text.find(',', at)) != std::string::npos; at += c.delimiter.size())
                if (text.compare(at - 2, 2, "李") != 0)
                    text.replace(at, 1, c.delimiter);
        Write("in.txt", text);
        ProcessOptions convert;
        convert.folder = dir_;
        convert.inputFile = "in.txt";
        const Outcome converted = RunProcess({"/usr/bin/iconv", "-f", "UTF-8", "-t", c.encoding}, convert);
        ASSERT_EQ(converted.status, 0) << converted.err;
        Write(c.name, c.mark + converted.out);
        std::vector<std::string> run = args;
        run.insert(run.end(), c.more.begin(), c.more.end());
        run.push_back(c.name);
        const Outcome outcome = Run(run);
        EXPECT_EQ(outcome.status, 0) << outcome.err;
        EXPECT_EQ(outcome.out, expected.out);
    }
}

// A file of another kind given as a list of scores says what to do.
TEST_F(ExamFilesTest, AListOfScoresOfAnotherKindIsNamed)
{
    const struct {
        const char* name;
        std::string bytes;
        std::string err;
    } cases[] = {
        {"t.xlsx", std::string("PK\3\4\24\0\0\0", 8) + "[Content_Types].xml",
         "t.xlsx: a workbook, not a list of scores: name its column of scores with --column\n"},
        {"t.txt", "\xFF\xFE" + std::string("8\0\65\0\n\0", 6),
         "t.txt: UTF-16 text: read it as a table of one column, with --column 1\n"},
        {"t.pdf", "%PDF-1.4\n",
         "t.pdf: a PDF document, not a table: export the scores from the program that made it as CSV or a "
         "workbook, and give that\n"},
        {"t.xls", "\xEF\xBB\xBF <!-- 导出 -->\r\n<TABLE border=1><tr><td>85</td></tr></TABLE>",
         "t.xls: a web page, not a list of scores: name the column of scores of its table with --column\n"},
        {"t.xml", "<?xml version=\"1.0\"?>\n<Workbook xmlns=\"urn:schemas-microsoft-com:office:spreadsheet\"/>",
         "t.xml: a workbook, not a list of scores: name its column of scores with --column\n"},
    };
    for (const auto& c : cases) {
        Write(c.name, c.bytes);
        const Outcome outcome = Run({"--json", c.name});
        EXPECT_EQ(outcome.status, 1) << c.name;
        EXPECT_EQ(outcome.err, c.err);
        EXPECT_EQ(outcome.out, "");
    }
    // The UTF-16 list, as the message says.
    const Outcome utf16 = Run({"--json", "--column", "1", "t.txt"});
    EXPECT_EQ(utf16.status, 0) << utf16.err;
    EXPECT_NE(utf16.out.find("\"total\":\"85\""), std::string::npos) << utf16.out;
}

// Rows passed over at the start, for a header of numbered columns.
TEST_F(ExamFilesTest, SkipPassesOverRowsBeforeTheHeader)
{
    Write("t.csv", "期末考试\n\n学号,班级,成绩\n1,一班,80\n2,一班,90\n");
    const Outcome skipped = Run({"--column", "3", "--group", "2", "--header", "--skip", "1", "--json", "t.csv"});
    ASSERT_EQ(skipped.status, 0) << skipped.err;
    EXPECT_EQ(WithoutExamFigures(skipped.out), "[" + PlainGroup("一班", "80\n90\n", 0, 1) + "]\n");
    const Outcome unskipped = Run({"--column", "3", "--group", "2", "--header", "--json", "t.csv"});
    EXPECT_EQ(unskipped.status, 1); // the header is taken for a row of scores
    const Outcome bad = Run({"--column", "3", "--skip", "x", "t.csv"});
    EXPECT_EQ(bad.status, 64);
}

// Every subject in one run: each class's figures those of a plain run
// over its scores, the whole grade those of all rows, ranks shared by
// ties, a name that looks like a formula written as text.
TEST_F(ExamFilesTest, EverySubjectTheWholeGradeAndRanks)
{
    Write("t.csv", "学号,姓名,班级,语文,数学,英语\n"
                   "1,张三,一班,120,150,90\n"
                   "2,李四,一班,100,缺考,70\n"
                   "3,王五,二班,110,140,80\n"
                   "4,赵六,二班,缺考,130,\n"
                   "5,钱七,=1+1,140,135,95\n"
                   "6,孙八,三班,,,\n");
    const Outcome outcome = Run({"--subjects", "--group", "班级", "--total", "--full-mark", "语文=150,数学=150,100",
                                 "--json", "t.csv"});
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    const struct {
        const char* subject;
        int fullMark;
        std::vector<std::tuple<std::string, std::string, int, std::string>> rows; // unit, scores, absent, rank
    } subjects[] = {
        {"语文", 150, {{"一班", "120\n100\n", 0, "2"}, {"二班", "110\n", 1, "2"}, {"=1+1", "140\n", 0, "1"},
                      {"三班", "", 1, "null"}, {"全年级", "120\n100\n110\n140\n", 2, "null"}}},
        // Ties: 110 and 110 in 语文, 135 and 135 in 数学, 80 and 80 in 英语.
        {"数学", 150, {{"一班", "150\n", 1, "1"}, {"二班", "140\n130\n", 0, "2"}, {"=1+1", "135\n", 0, "2"},
                      {"三班", "", 1, "null"}, {"全年级", "150\n140\n130\n135\n", 2, "null"}}},
        {"英语", 100, {{"一班", "90\n70\n", 0, "2"}, {"二班", "80\n", 1, "2"}, {"=1+1", "95\n", 0, "1"},
                      {"三班", "", 1, "null"}, {"全年级", "90\n70\n80\n95\n", 2, "null"}}},
    };
    std::string expected = "[";
    for (const auto& subject : subjects)
        for (const auto& [unit, scores, absent, rank] : subject.rows) {
            Write("plain.txt", scores);
            const Outcome plain =
                Run({"--json", "--full-mark", std::to_string(subject.fullMark), "plain.txt"});
            ASSERT_EQ(plain.status, 0) << plain.err;
            const std::string fields = plain.out.substr(1, plain.out.size() - 3);
            expected += expected.size() > 1 ? ",{" : "{";
            expected += "\"unit\":\"" + unit + "\",\"subject\":\"" + subject.subject + "\"," + fields +
                        ",\"absent\":" + std::to_string(absent) + ",\"rank\":" + rank + "}";
        }
    EXPECT_EQ(WithoutExamFigures(outcome.out), expected + "]\n");

    // From a pipe, read once for each subject, the same.
    ProcessOptions piped;
    piped.folder = dir_;
    piped.env = {"LANG=C", "TZ=UTC"};
    piped.pipedInput = {Read(dir_ / "t.csv").substr(0, 40), Read(dir_ / "t.csv").substr(40)};
    const Outcome fromPipe = RunProcess({TALLIMER_REPORT, "--subjects", "--group", "班级", "--total", "--full-mark",
                                         "语文=150,数学=150,100", "--json", "-"},
                                        piped);
    EXPECT_EQ(fromPipe.status, 0) << fromPipe.err;
    EXPECT_EQ(fromPipe.out, outcome.out);

    // The summary table: a subject column, the bands by share of the full
    // mark as the marks differ, and the formula-like class as text.
    const Outcome csv = Run({"--column", "语文,英语", "--group", "班级", "--full-mark", "语文=150", "--csv", "t.csv"});
    ASSERT_EQ(csv.status, 0) << csv.err;
    EXPECT_NE(WithoutExamFigures(csv.out).find("单位名称,科目,参考人数,"), std::string::npos) << csv.out;
    EXPECT_NE(WithoutExamFigures(csv.out).find(",100%及以上,90-100%,80-90%,70-80%,60-70%,60%以下,缺考人数,名次\r\n"), std::string::npos)
        << csv.out;
    EXPECT_NE(csv.out.find("\r\n'=1+1,语文,1,140,"), std::string::npos) << csv.out;

    // The record: a block for each subject and class, named by both.
    const Outcome record = Run({"--column", "数学,英语", "--group", "班级", "--json", "--record", "rec.txt", "t.csv"});
    ASSERT_EQ(record.status, 0) << record.err;
    ProcessOptions convert;
    convert.folder = dir_;
    convert.inputFile = "rec.txt";
    const std::string text = RunProcess({"/usr/bin/iconv", "-f", "GBK", "-t", "UTF-8"}, convert).out;
    for (const char* unit : {"单位名称：一班 数学", "单位名称：三班 数学", "单位名称：=1+1 英语", "单位名称：二班 英语"})
        EXPECT_NE(text.find(unit), std::string::npos) << unit;

    // Mistakes of the command line.
    const struct {
        std::vector<std::string> args;
        std::string err;
    } mistakes[] = {
        {{"--column", "语文", "--total", "t.csv"}, "--total adds the whole grade to the groups: it needs --group or --sheet with several sheets"},
        {{"--column", "语文", "--full-mark", "物理=150", "t.csv"}, "--full-mark names 物理, which is not a subject read"},
        {{"--subjects", "--column", "语文", "t.csv"},
         "--subjects and --column do not go together: --subjects takes every column of scores"},
        {{"--total", "t.csv"}, "--total, --xlsx, --pdf and --title analyse tables: they need --column or --subjects"},
        {{"--rates", "优秀=90", "t.csv"}, "--rates, --step and --one-point analyse tables: they need --column or --subjects"},
        {{"--subjects", "--rates", "优秀=101", "t.csv"}, "--rates needs a share of the full mark from 0 to 100 for 优秀"},
        {{"--subjects", "--rates", "优秀=85.555", "t.csv"}, "--rates needs a share of the full mark from 0 to 100 for 优秀"},
        {{"--subjects", "--rates", "优秀=70,良好=80", "t.csv"},
         "--rates: the line of 优秀 (70 percent) is below that of 良好 (80 percent)"},
        {{"--subjects", "--rates", "良好=87.5", "t.csv"},
         "--rates: the line of 优秀 (85 percent) is below that of 良好 (87.5 percent)"},
        {{"--subjects", "--rates", "及格=50", "t.csv"},
         "及格 is the pass line of the pass rate and the bands, 60 percent of the full mark: it is not set by --rates"},
        {{"--subjects", "--rates", "优秀=90,优秀=95", "t.csv"}, "--rates names 优秀 twice"},
        {{"--subjects", "--rates", "满分=90", "t.csv"},
         "--rates needs a list such as 优秀=90,良好=80,低分=30 (the names 优秀, 良好 and 低分)"},
        {{"--subjects", "--step", "0", "t.csv"}, "--step needs a whole number of points, such as 10"},
        {{"--subjects", "--step", "2.5", "t.csv"}, "--step needs a whole number of points, such as 10"},
        {{"--subjects", "--full-mark", "150,语文=120", "--step", "120", "t.csv"},
         "--step 120 is not below the full mark 120: the segments need a step below it"},
        {{"--subjects", "--one-point", "t.ods", "t.csv"},
         "--one-point writes a .csv or an .xlsx file: name it FILE.csv or FILE.xlsx"},
        {{"--subjects", "--one-point", "t.csv", "t.csv"}, "--one-point t.csv is also an input"},
    };
    for (const auto& c : mistakes) {
        const Outcome wrong = Run(c.args);
        EXPECT_EQ(wrong.status, 64) << c.err;
        EXPECT_EQ(wrong.err, "tallimer-report: " + c.err + "\nTry 'tallimer-report --help'.\n");
    }
}

// The workbook of a run holds the figures its JSON gives, read back by a
// real reader (Debian's python3-openpyxl).
TEST_F(ExamFilesTest, TheWorkbookHoldsTheRunsFigures)
{
    Write("t.csv", "学号,姓名,班级,语文,数学\n1,张三,一班,120,150\n2,李四,一班,100,缺考\n3,王五,二班,110,140.5\n"
                   "4,赵六,=1+1,缺考,130\n");
    const Outcome outcome = Run({"--subjects", "--group", "班级", "--total", "--full-mark", "150", "--json",
                                 "--xlsx", "分析.xlsx", "--record", "rec.txt", "t.csv"});
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    Write("compare.py", R"(
import json, openpyxl, sys
reports = json.loads(sys.argv[2])
book = openpyxl.load_workbook(sys.argv[1])
assert book.sheetnames == ['汇总', '语文', '数学', '语文 分析', '数学 分析'], book.sheetnames
keys = ['total', 'mean', 'pass_rate', 'highest', 'lowest', 'variance', 'std_dev']
for report in reports:
    sheet = book[report['subject']]
    row = next(r for r in sheet.iter_rows(min_row=2, values_only=True) if r[0] == report['unit'])
    figures = [report['count']] + [report[key] for key in keys] + [band['count'] for band in report['bands']]
    for at, (figure, cell) in enumerate(zip(figures, row[1:15])):
        assert (cell is None if report['count'] == 0 else cell == float(figure)), (report['unit'], at, cell)
    assert row[15] == report['absent'] and row[16] == report['rank'], row
    assert sheet.cell(1, 1).value == '单位名称' and sheet.cell(1, 10).value == '150分及以上'
    assert len(sheet._charts) == 1
names = [c.value for c in book['数学']['A'][1:]]
assert names == ['一班', '二班', '=1+1', '全年级'], names
assert book['数学']['A4'].data_type == 's'
print('ok')
)");
    ProcessOptions python;
    python.folder = dir_;
    const Outcome compared = RunProcess({"/usr/bin/python3", "compare.py", "分析.xlsx", outcome.out}, python);
    EXPECT_EQ(compared.status, 0) << compared.err;
    EXPECT_EQ(compared.out, "ok\n");

    // A workbook that cannot be written leaves the record as it was.
    const Outcome failed = Run({"--column", "数学", "--group", "班级", "--xlsx", "no/such/分析.xlsx", "--record", "new.txt",
                                "t.csv"});
    EXPECT_EQ(failed.status, 2);
    EXPECT_NE(failed.err.find("no/such/分析.xlsx"), std::string::npos) << failed.err;
    EXPECT_EQ(failed.out, ""); // no blocks beside a workbook
    EXPECT_FALSE(std::filesystem::exists(dir_ / "new.txt"));
}

// The printed report of a run holds its title, every group and every
// figure text of its JSON, as poppler's pdftotext reads them.
TEST_F(ExamFilesTest, ThePrintedReportHoldsTheRunsFigures)
{
    Write("t.csv", "学号,姓名,班级,语文,数学\n1,张三,一班,120,150\n2,李四,一班,100,缺考\n3,王五,二班,110,140.5\n"
                   "4,赵六,=1+1,缺考,130\n");
    const Outcome outcome = Run({"--subjects", "--group", "班级", "--total", "--full-mark", "150", "--csv", "--pdf",
                                 "分析.pdf", "--title", "期末考试分析", "t.csv"});
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    ProcessOptions poppler;
    poppler.folder = dir_;
    const Outcome text = RunProcess({"/usr/bin/pdftotext", "-layout", "分析.pdf", "-"}, poppler);
    ASSERT_EQ(text.status, 0) << text.err;
    EXPECT_NE(text.out.find("期末考试分析"), std::string::npos);
    // Every cell of the summary table but its header stands in the report.
    std::istringstream rows(outcome.out);
    std::string row;
    std::getline(rows, row); // the header
    int cells = 0;
    for (; std::getline(rows, row);) {
        std::istringstream parts(row.substr(0, row.find('\r')));
        for (std::string cell; std::getline(parts, cell, ',');) {
            if (cell.empty())
                continue;
            const std::string shown = cell == "'=1+1" ? "=1+1" : cell;
            EXPECT_NE(text.out.find(shown), std::string::npos) << shown;
            ++cells;
        }
    }
    EXPECT_GT(cells, 100);
    EXPECT_NE(text.out.find("第 1 页"), std::string::npos);

    const Outcome untitled = Run({"--column", "数学", "--title", "x", "t.csv"});
    EXPECT_EQ(untitled.status, 64);
    const Outcome failed = Run({"--column", "数学", "--pdf", "no/such/a.pdf", "t.csv"});
    EXPECT_EQ(failed.status, 2);
    EXPECT_NE(failed.err.find("no/such/a.pdf"), std::string::npos) << failed.err;
}

// Where the workbook fixtures lie (made by real writers: see the README
// beside them).
const std::string kWorkbooks = std::string(TALLIMER_SOURCE_DIR) + "/tests/fixtures/workbook/";

// Columns of numbers that sum or rank the subjects are no subjects, and
// --verbose says which columns were taken and which passed over, and why.
TEST_F(ExamFilesTest, TotalsAndRanksAreNoSubjects)
{
    Write("t.csv", "学号,姓名,班级,语文,数学,总分,班排,年级排名,总分排名,名次\n"
                   "1,张三,一班,85,90,175,1,2,2,2\n2,李四,一班,80,70,150,2,3,3,3\n3,王五,二班,95,88,183,1,1,1,1\n");
    const Outcome outcome = Run({"--subjects", "--group", "班级", "--verbose", "--csv", "t.csv"});
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(outcome.err, "tallimer-report: the subjects: 语文, 数学; passed over: 总分 (a total), 班排 (a rank), "
                           "年级排名 (a rank), 总分排名 (a total), 名次 (a rank)\n");
    EXPECT_NE(outcome.out.find("\r\n二班,数学,1,88,"), std::string::npos) << outcome.out;
    for (const std::string passed : {"总分", "班排", "年级排名", "总分排名", "名次"})
        EXPECT_EQ(outcome.out.find("班," + passed + ","), std::string::npos) << passed;
    // A column named is read whatever its name.
    const Outcome named = Run({"--column", "总分", "--group", "班级", "--csv", "t.csv"});
    EXPECT_EQ(named.status, 0) << named.err;
    EXPECT_NE(named.out.find("\r\n一班,2,325,162.5,"), std::string::npos) << named.out;
}

// A writer ends a workbook's row at its last cell that holds anything: a
// student with no score in the last subjects has a row shorter than the
// header, which is blank there, as the sheet's CSV export has it (the
// export a spreadsheet program writes, its empty cells included).
// Gnumeric's .xls (make_fixtures.py --gnumeric-rows) states each row as
// wide as the sheet all the same, and keeps an empty row made taller as a
// row of no cells: neither is damage.
TEST_F(ExamFilesTest, AWorkbookRowEndsWhereItsLastScoreDoes)
{
    Write("blank_last.csv", "学号,姓名,班级,语文,数学,英语\n"
                            "2023001,张三,一班,85,92,78\n2023002,李四,一班,70,66,\n2023003,王五,一班,90.5,88,95\n"
                            "2023004,赵六,二班,60,75,81\n2023005,钱七,二班,77,,\n2023006,孙八,二班,59,100,64\n");
    const std::vector<std::string> args = {"--subjects", "--group", "班级", "--total", "--json"};
    const auto run = [&](const std::string& file) { return RunOn(args, file); };
    const Outcome csv = run("blank_last.csv");
    ASSERT_EQ(csv.status, 0) << csv.err;
    // 英语 of the whole grade: 78, 95, 81 and 64, two students absent.
    EXPECT_NE(csv.out.find(R"({"unit":"全年级","subject":"英语","count":4,"total":"318","mean":"79.5",)"),
              std::string::npos)
        << csv.out;
    EXPECT_NE(WithoutExamFigures(csv.out).find(R"("absent":2,"rank":null}])"), std::string::npos) << csv.out;
    for (const char* workbook : {"blank_last.xlsx", "blank_last.ods", "blank_last.xls", "blank_last_gnumeric.xls",
                                 "blank_last_spaced_gnumeric.xls"}) {
        const Outcome read = run(kWorkbooks + workbook);
        EXPECT_EQ(read.status, 0) << workbook << ": " << read.err;
        EXPECT_EQ(read.out, csv.out) << workbook;
    }
}

// A class's summary rows under its students (平均分 with the class filled
// in, 及格率 in percent under no class) count neither as students nor
// against a subject's column: the figures, subjects included, are those of
// the clean table, and one note names the rows, --verbose or not.
TEST_F(ExamFilesTest, SummaryRowsAreNoStudentsAndNoSubjectsCells)
{
    const std::string clean = "期末成绩\n学号,姓名,班级,语文,数学\n1,张三,一班,80,90\n2,李四,一班,70,60\n";
    Write("clean.csv", clean);
    Write("t.csv", clean + ",平均分,一班,75,75\n,及格率,,100%,50%\n");
    const Outcome expected = Run({"--subjects", "--group", "班级", "--json", "clean.csv"});
    ASSERT_EQ(expected.status, 0) << expected.err;
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--subjects", "--group", "班级", "--json", "t.csv"},
          std::vector<std::string>{"--column", "语文,数学", "--group", "班级", "--json", "t.csv"}}) {
        const Outcome outcome = Run(args);
        EXPECT_EQ(outcome.status, 0) << args[0] << ": " << outcome.err;
        EXPECT_EQ(outcome.out, expected.out) << args[0];
        EXPECT_EQ(outcome.err, "tallimer-report: t.csv: passed over 2 summary rows: line 5 平均分, line 6 及格率\n")
            << args[0];
    }
}

// A class typed once with full-width brackets or a wide blank, as Chinese
// input methods and web forms spell it, is the same class: its rows count
// with the first spelling's, which names it, and a note says so whether
// or not --verbose is given, once for each spelling, in UTF-8 and in GBK
// (iconv's bytes). Names that differ in more stay apart.
TEST_F(ExamFilesTest, SpellingsOfOneClassInFullWidthAreOneClass)
{
    const std::string table = "班级,数学\n初二(1)班,80\n初二（1）班,90\n初二(1)班,70\n初二（1）班,60\n"
                              "初二(2)班,75\n\xE3\x80\x80初二(2)班,65\n初二(3)班,50\n";
    Write("utf8.csv", table);
    Write("to_gbk.sh", "iconv -f UTF-8 -t GBK utf8.csv > gbk.csv\n");
    ProcessOptions tools;
    tools.folder = dir_;
    ASSERT_EQ(RunProcess({"/bin/sh", "to_gbk.sh"}, tools).status, 0);
    Write("plain.csv", "班级,数学\n初二(1)班,80\n初二(1)班,90\n初二(1)班,70\n初二(1)班,60\n"
                       "初二(2)班,75\n初二(2)班,65\n初二(3)班,50\n");
    const Outcome plain = Run({"--column", "数学", "--group", "班级", "--json", "plain.csv"});
    ASSERT_EQ(plain.status, 0) << plain.err;
    ASSERT_EQ(plain.err, "");
    for (const char* file : {"utf8.csv", "gbk.csv"}) {
        const Outcome outcome = Run({"--column", "数学", "--group", "班级", "--json", file});
        EXPECT_EQ(outcome.status, 0) << file << ": " << outcome.err;
        EXPECT_EQ(outcome.out, plain.out) << file;
        EXPECT_EQ(outcome.err, "tallimer-report: 初二(1)班 and 初二（1）班 differ only in full-width forms or blanks: "
                               "they are one group, 初二(1)班\n"
                               "tallimer-report: 初二(2)班 and \xE3\x80\x80初二(2)班 differ only in full-width forms "
                               "or blanks: they are one group, 初二(2)班\n")
            << file;
    }
}

// LibreOffice's text exports of blank_last (make_fixtures.py), separated
// by tabs and named .xls, as school web systems name such files, and by
// semicolons, give the workbook's figures with no delimiter given: the
// first row that holds a comma, a tab or a semicolon tells which, and
// --verbose says so. A comma there keeps the comma, however many tabs or
// semicolons the row holds besides.
TEST_F(ExamFilesTest, ATabOrSemicolonTableNeedsNoDelimiterGiven)
{
    const std::vector<std::string> args = {"--subjects", "--group", "班级", "--total", "--json"};
    const auto run = [&](const std::string& file, bool verbose = false) {
        return RunOn(args, file, verbose ? std::vector<std::string>{"--verbose"} : std::vector<std::string>{});
    };
    const Outcome workbook = run(kWorkbooks + "blank_last.xlsx");
    ASSERT_EQ(workbook.status, 0) << workbook.err;
    const struct {
        const char* file;
        const char* note;
    } exports[] = {
        {"blank_last_tabs.xls", "its columns are separated by tabs"},
        {"blank_last_semicolons.csv", "its columns are separated by semicolons"},
    };
    for (const auto& text : exports) {
        const Outcome quiet = run(kWorkbooks + text.file);
        EXPECT_EQ(quiet.status, 0) << text.file << ": " << quiet.err;
        EXPECT_EQ(quiet.out, workbook.out) << text.file;
        EXPECT_EQ(quiet.err, "") << text.file;
        const Outcome verbose = run(kWorkbooks + text.file, true);
        EXPECT_NE(verbose.err.find(kWorkbooks + text.file + ": " + text.note + "\n"), std::string::npos)
            << text.file << ": " << verbose.err;
    }
    // Which row tells: a title above the header holds none of the three.
    const struct {
        const char* what;
        std::string text;
        const char* mean; // of 数学
    } tables[] = {
        {"a title, then tabs", "期末成绩\n班级\t数学\n一班\t80\n一班\t90\n", "85"},
        {"tabs and a semicolon", "班级\t数学\t备注;说明\n一班\t80\tx;y\n一班\t90\t\n", "85"},
        {"a comma and a tab", "班级,数学,备注\t说明\n一班,80,x\ty\n一班,90,\n", "85"},
        {"decimal commas under semicolons", "班级;数学\n一班;80,5\n一班;90,5\n", "85,5"},
    };
    for (const auto& table : tables) {
        Write("t.csv", table.text);
        const bool comma = table.text.find(";数学") != std::string::npos;
        const Outcome outcome =
            Run({"--column", "数学", "--group", "班级", "--decimal-mark", comma ? "," : ".", "--json", "t.csv"});
        EXPECT_EQ(outcome.status, 0) << table.what << ": " << outcome.err;
        EXPECT_NE(outcome.out.find(std::string("\"mean\":\"") + table.mean), std::string::npos)
            << table.what << ": " << outcome.out;
    }
}

// A workbook gives the figures its sheet gives as CSV text, in every
// encoding a spreadsheet program exports it: the CSV is the sheet read by
// openpyxl (its merged class cells filled in, as a school's export
// would have them) and written by Python's csv module, then by iconv.
// The workbooks are LibreOffice's and Gnumeric's of one workbook
// (make_fixtures.py and make_fixtures.py --gnumeric): Gnumeric's .xlsx
// holds its text as inline strings, its .ods each number to 21 digits
// (40.4000000000000000014 for 40.4), its .xls an index of its rows, and
// its Excel 5.0/95 file its text in code page 936.
TEST_F(ExamFilesTest, WorkbooksGiveWhatTheirSheetGivesAsCsv)
{
    Write("to_csv.py", R"(
import csv, openpyxl, sys
sheet = openpyxl.load_workbook(sys.argv[1], data_only=True).worksheets[0]
rows = [[cell.value for cell in row] for row in sheet.iter_rows()]
for merged in sheet.merged_cells.ranges:
    for r in range(merged.min_row, merged.max_row + 1):
        for c in range(merged.min_col, merged.max_col + 1):
            rows[r - 1][c - 1] = rows[merged.min_row - 1][merged.min_col - 1]
with open('exam.csv', 'w', encoding='utf-8', newline='') as out:
    csv.writer(out).writerows(['' if v is None else v for v in row] for row in rows)
)");
    ProcessOptions tools;
    tools.folder = dir_;
    const Outcome made = RunProcess({"/usr/bin/python3", "to_csv.py", kWorkbooks + "exam.xlsx"}, tools);
    ASSERT_EQ(made.status, 0) << made.err;
    const std::vector<std::string> args = {"--subjects", "--group", "班级", "--total", "--json"};
    const auto run = [&](const std::string& file, const std::vector<std::string>& more = {}) {
        return RunOn(args, file, more);
    };
    const Outcome csv = run("exam.csv");
    ASSERT_EQ(csv.status, 0) << csv.err;
    EXPECT_NE(csv.out.find("\"unit\":\"全年级\",\"subject\":\"英语\""), std::string::npos) << csv.out;
    EXPECT_EQ(csv.out.find("\"subject\":\"总分\""), std::string::npos) << csv.out;
    for (const char* workbook : {"exam.xlsx", "exam.ods", "exam.xls", "exam_gnumeric.xlsx", "exam_gnumeric.ods",
                                 "exam_gnumeric.xls", "exam_gnumeric95.xls"}) {
        const Outcome read = run(kWorkbooks + workbook);
        EXPECT_EQ(read.status, 0) << workbook << ": " << read.err;
        EXPECT_EQ(read.out, csv.out) << workbook;
    }
    const struct {
        const char* encoding;
        std::string mark;
        std::vector<std::string> more;
    } exports[] = {{"GBK", "", {}}, {"GB18030", "", {}}, {"UTF-16LE", "\xFF\xFE", {"--delimiter", ","}}};
    for (const auto& e : exports) {
        tools.inputFile = "exam.csv";
        const Outcome converted = RunProcess({"/usr/bin/iconv", "-f", "UTF-8", "-t", e.encoding}, tools);
        ASSERT_EQ(converted.status, 0) << converted.err;
        Write("export.csv", e.mark + converted.out);
        const Outcome read = run("export.csv", e.more);
        EXPECT_EQ(read.status, 0) << e.encoding << ": " << read.err;
        EXPECT_EQ(read.out, csv.out) << e.encoding;
    }
}

// hidden.xlsx (make_fixtures.py) hides its first sheet, 导入, with other
// scores under the exam's header, and holds instructions only in its
// second, 说明: the default reads the third, 期末成绩, in every format; the
// hidden sheet is read when named, by name or by its number among all the
// sheets. Which sheet was read is said with --verbose and in the reports'
// titles.
TEST_F(ExamFilesTest, AHiddenSheetIsReadOnlyWhenNamed)
{
    const std::string header = "学号,姓名,班级,语文,数学\n";
    Write("exam.csv", header + "2023001,张三,一班,85,92\n2023002,李四,一班,70,66\n2023003,王五,二班,90.5,88\n");
    Write("imported.csv", header + "2023001,张三,一班,10,20\n2023002,李四,二班,30,40\n");
    const std::vector<std::string> args = {"--column", "语文", "--group", "班级", "--json"};
    const auto run = [&](const std::string& file, const std::vector<std::string>& more = {}) {
        return RunOn(args, file, more);
    };
    const Outcome exam = run("exam.csv");
    const Outcome imported = run("imported.csv");
    ASSERT_EQ(exam.status, 0) << exam.err;
    ASSERT_EQ(imported.status, 0) << imported.err;
    ASSERT_NE(exam.out, imported.out);
    for (const char* workbook : {"hidden.xlsx", "hidden.ods", "hidden.xls"}) {
        SCOPED_TRACE(workbook);
        const std::string file = kWorkbooks + workbook;
        const Outcome read = run(file, {"--verbose"});
        EXPECT_EQ(read.status, 0) << read.err;
        EXPECT_EQ(read.out, exam.out);
        EXPECT_EQ(read.err, "tallimer-report: " + file + ": sheet 期末成绩\n");
        // Without --verbose the sheet is read in silence.
        EXPECT_EQ(run(file).err, "");
        // --subjects with a group column asks for that column alone.
        const Outcome subjects = Run({"--subjects", "--group", "班级", "--verbose", "--csv", file});
        EXPECT_EQ(subjects.status, 0) << subjects.err;
        EXPECT_NE(subjects.err.find(": sheet 期末成绩\n"), std::string::npos) << subjects.err;
        for (const std::string named : {"导入", "1"}) {
            const Outcome hidden = run(file, {"--sheet", named, "--verbose"});
            EXPECT_EQ(hidden.status, 0) << named << ": " << hidden.err;
            EXPECT_EQ(hidden.out, imported.out) << named;
            EXPECT_EQ(hidden.err, "tallimer-report: " + file + ": sheet 导入\n") << named;
        }
        // A column no sheet holds: the first sheet shown is read, and its
        // columns named.
        const Outcome none = Run({"--column", "物理", "--json", file});
        EXPECT_EQ(none.status, 64);
        EXPECT_NE(none.err.find("its columns are: 填写说明"), std::string::npos) << none.err;
    }

    // The title: the file's name and the sheet's, unless given.
    const std::string file = kWorkbooks + "hidden.xls";
    const Outcome reports = Run({"--column", "语文", "--group", "班级", "--pdf", "a.pdf", "--xlsx", "a.xlsx", file});
    ASSERT_EQ(reports.status, 0) << reports.err;
    ProcessOptions tools;
    tools.folder = dir_;
    const Outcome text = RunProcess({"/usr/bin/pdftotext", "a.pdf", "-"}, tools);
    ASSERT_EQ(text.status, 0) << text.err;
    EXPECT_NE(text.out.find("hidden.xls · 期末成绩"), std::string::npos) << text.out;
    Write("title.py", "import openpyxl, sys\nprint(openpyxl.load_workbook(sys.argv[1]).properties.title)\n");
    const Outcome title = RunProcess({"/usr/bin/python3", "title.py", "a.xlsx"}, tools);
    EXPECT_EQ(title.out, "hidden.xls · 期末成绩\n") << title.err;
    const Outcome named = Run({"--column", "语文", "--sheet", "导入", "--pdf", "b.pdf", "--title", "期末", file});
    ASSERT_EQ(named.status, 0) << named.err;
    const Outcome namedText = RunProcess({"/usr/bin/pdftotext", "b.pdf", "-"}, tools);
    EXPECT_EQ(namedText.out.find("hidden.xls"), std::string::npos) << namedText.out;
    // A table of text is titled by its file's name alone.
    ASSERT_EQ(Run({"--column", "语文", "--xlsx", "c.xlsx", "exam.csv"}).status, 0);
    EXPECT_EQ(RunProcess({"/usr/bin/python3", "title.py", "c.xlsx"}, tools).out, "exam.csv\n");
}

// A workbook of a sheet per class (classes.xlsx and LibreOffice's .ods and
// .xls of it, made by make_fixtures.py --classes): --sheet all reads each
// sheet not hidden that holds the columns and a number, each sheet's name
// its rows' class, as a table with a class column gives them; several
// sheets named are read in the order named, a hidden one too.
TEST_F(ExamFilesTest, ASheetPerClassIsAGroupPerSheet)
{
    Write("grade.csv", "学号,姓名,语文,数学,班级\n1,张三,85,92,1班\n2,李四,缺考,66.5,1班\n3,王五,90,100,1班\n"
                       "4,赵六,72,58,2班\n5,钱七,60,81,2班\n");
    const Outcome grade = Run({"--subjects", "--group", "班级", "--total", "--csv", "grade.csv"});
    ASSERT_EQ(grade.status, 0) << grade.err;
    Write("template.csv", "学号,姓名,语文,数学,班级\n0,示例,100,100,模板\n4,赵六,72,58,2班\n5,钱七,60,81,2班\n");
    const Outcome templateFirst = Run({"--column", "语文", "--group", "班级", "--json", "template.csv"});
    ASSERT_EQ(templateFirst.status, 0) << templateFirst.err;
    for (const char* workbook : {"classes.xlsx", "classes.ods", "classes.xls"}) {
        SCOPED_TRACE(workbook);
        const std::string file = kWorkbooks + workbook;
        const Outcome all = Run({"--subjects", "--sheet", "all", "--total", "--csv", "--verbose", file});
        EXPECT_EQ(all.status, 0) << all.err;
        EXPECT_EQ(all.out, grade.out);
        EXPECT_EQ(all.err, "tallimer-report: " + file + ": sheet 1班\ntallimer-report: " + file +
                               ": sheet 2班\ntallimer-report: the subjects: 语文, 数学\n");
        // Named, in the order named, and a hidden sheet when named.
        const Outcome named = Run({"--column", "语文", "--sheet", "模板, 2班", "--json", file});
        EXPECT_EQ(named.status, 0) << named.err;
        EXPECT_EQ(named.out, templateFirst.out);
        // A group column groups every sheet's rows by its values.
        const Outcome byColumn = Run({"--column", "语文", "--sheet", "all", "--group", "姓名", "--json", file});
        EXPECT_EQ(byColumn.status, 0) << byColumn.err;
        EXPECT_NE(byColumn.out.find("\"unit\":\"钱七\""), std::string::npos) << byColumn.out;
        EXPECT_EQ(byColumn.out.find("\"unit\":\"1班\""), std::string::npos) << byColumn.out;
    }
    const std::string file = kWorkbooks + "classes.xlsx";
    const struct {
        std::vector<std::string> args;
        int status;
        const char* says;
    } slips[] = {
        {{"--column", "语文", "--sheet", "1班,9班", file}, 64, "no sheet"},
        {{"--column", "物理", "--sheet", "all", file}, 64, "no sheet holds the columns named"},
        {{"--column", "语文", "--sheet", "1班,2班", "--unit", "初二", file}, 64, "--unit and several sheets"},
        {{"--column", "语文", "--sheet", "all", "-"}, 64, "not standard input"},
        {{"--column", "语文", "--sheet", "1班", "--total", file}, 64, "it needs --group or --sheet with several"},
    };
    for (const auto& slip : slips) {
        const Outcome outcome = Run(slip.args);
        EXPECT_EQ(outcome.status, slip.status) << slip.says << ": " << outcome.err;
        EXPECT_NE(outcome.err.find(slip.says), std::string::npos) << outcome.err;
        EXPECT_EQ(outcome.out, "") << slip.says;
    }
}

// A header of two rows, each subject merged over its 分数 and ranks, as an
// export (the subject in the first of its columns) and as a workbook
// (two_rows.xlsx, made by make_fixtures.py --two-rows, each cell of a
// merged range read as the range's; Gnumeric's .xls of it, made by
// --gnumeric-rows) gives them: read as the one row of names a flat table
// has, the ranks no subjects.
TEST_F(ExamFilesTest, AHeaderOfTwoRowsNamesEachSubjectsScore)
{
    const std::string rows = "1,张三,一班,90,1,2,80,2,3\n2,李四,一班,85,2,3,95,1,1\n3,王五,二班,99,1,1,缺考,,\n";
    Write("flat.csv", "学号,姓名,班级,语文,语文班排,语文级排,数学,数学班排,数学级排\n" + rows);
    Write("two.csv", "学号,姓名,班级,语文,,,数学,,\n,,,分数,班排,级排,分数,班排,级排\n" + rows);
    const std::vector<std::vector<std::string>> runs = {
        {"--subjects", "--group", "班级", "--total", "--csv"},
        {"--column", "数学", "--group", "班级", "--json"},
        {"--column", "语文,数学", "--json"},
    };
    for (const std::vector<std::string>& run : runs) {
        std::vector<std::string> args = run;
        args.push_back("flat.csv");
        const Outcome flat = Run(args);
        ASSERT_EQ(flat.status, 0) << flat.err;
        for (const std::string& file :
             {std::string("two.csv"), kWorkbooks + "two_rows.xlsx", kWorkbooks + "two_rows_gnumeric.xls"}) {
            args.back() = file;
            const Outcome two = Run(args);
            EXPECT_EQ(two.status, 0) << file << ": " << two.err;
            EXPECT_EQ(two.out, flat.out) << file << " " << run.front();
        }
    }
    const Outcome said = Run({"--subjects", "--verbose", "--json", "two.csv"});
    EXPECT_NE(said.err.find("two.csv:2: the header's second row names each subject's columns\n"), std::string::npos)
        << said.err;
    EXPECT_NE(said.err.find("the subjects: 语文, 数学; passed over: 语文班排 (a rank)"), std::string::npos) << said.err;
    // A title of two cells taken for the header (--header, the columns
    // numbered) has no subject over the 成绩 of the row under it: that row
    // is read as one of scores, and its 成绩 is a slip.
    Write("titled.csv", "期末考试,初二年级,\n学号,班级,成绩\n1,一班,80\n");
    EXPECT_EQ(Run({"--column", "3", "--group", "2", "--header", "--json", "titled.csv"}).status, 1);
    // A first row of scores under a header is no second header row, though
    // a cell of it says 成绩.
    Write("remark.csv", "班级,语文,备注\n一班,90,成绩\n一班,80,\n");
    const Outcome remark = Run({"--column", "语文", "--json", "remark.csv"});
    EXPECT_EQ(remark.status, 0) << remark.err;
    EXPECT_NE(remark.out.find("\"count\":2,"), std::string::npos) << remark.out;
}

// A row whose cells are formulas over a column's range (=AVERAGE(D2:D3)
// with its class filled in and no label, =SUM(D2:D4) without a class) is a
// summary row, whatever its label: passed over and named, in .xlsx and
// .ods (summary_formulas.*, LibreOffice's recalculated conversions of
// xlsxwriter's, made by make_fixtures.py --summaries and, the .xls,
// --summaries-xls), and in .xls whose rows are shared formulas as Excel
// writes them (shared_summary.xls, made by make_biff.py --shared-summary,
// whose students' totals, shared down, are no subject).
TEST_F(ExamFilesTest, RowsOfFormulasOverTheColumnAreSummaryRows)
{
    Write("clean.csv", "学号,姓名,班级,语文,数学\n1,张三,一班,85,92\n2,李四,一班,70,66\n3,王五,二班,90.5,88\n");
    const std::vector<std::string> args = {"--subjects", "--group", "班级", "--total", "--csv"};
    const Outcome clean = RunOn(args, "clean.csv");
    ASSERT_EQ(clean.status, 0) << clean.err;
    for (const char* workbook :
         {"summary_formulas.xlsx", "summary_formulas.ods", "summary_formulas.xls", "shared_summary.xls"}) {
        const std::string file = kWorkbooks + workbook;
        const Outcome read = RunOn(args, file);
        EXPECT_EQ(read.status, 0) << workbook << ": " << read.err;
        EXPECT_EQ(read.out, clean.out) << workbook;
        EXPECT_EQ(read.err, "tallimer-report: " + file +
                                ": passed over 2 summary rows: row 5 (formulas over the column), row 6 (formulas "
                                "over the column)\n")
            << workbook;
    }
}

// A sheet holds the columns when its header is within the rows a header is
// looked for in, the first 20: a first sheet whose header stands lower is
// passed over for one whose header is the 20th row.
TEST_F(ExamFilesTest, TheSheetReadIsTheFirstWhoseHeaderIsFound)
{
    Write("make.py", R"(
import xlsxwriter
book = xlsxwriter.Workbook('low.xlsx')
for name, above, score in (('低', 20, 50), ('期末', 19, 80)):
    sheet = book.add_worksheet(name)
    for row in range(above):
        sheet.write_string(row, 0, '说明 %d' % row)
    sheet.write_row(above, 0, ['班级', '数学'])
    sheet.write_row(above + 1, 0, ['一班', score])
book.close()
)");
    ProcessOptions python;
    python.folder = dir_;
    ASSERT_EQ(RunProcess({"/usr/bin/python3", "make.py"}, python).status, 0);
    const Outcome read = Run({"--column", "数学", "--group", "班级", "--csv", "--verbose", "low.xlsx"});
    EXPECT_EQ(read.status, 0) << read.err;
    EXPECT_NE(read.err.find("low.xlsx: sheet 期末\n"), std::string::npos) << read.err;
    EXPECT_NE(read.out.find("\r\n一班,1,80,"), std::string::npos) << read.out;
}

// A workbook's slips are named by sheet, row and cell, all at once, in
// each format; its sheets are chosen by name or number. Gnumeric's .ods
// (make_fixtures.py --gnumeric) stores the error as the formula's text;
// its .xls (--gnumeric-rows) states the rows of 补考, which starts at
// column B, as starting at A.
TEST_F(ExamFilesTest, AWorkbooksSlipsAreNamedByTheirCells)
{
    for (const char* workbook :
         {"school.xlsx", "school.ods", "school.xls", "school_gnumeric.ods", "school_gnumeric.xls"}) {
        SCOPED_TRACE(workbook);
        const std::string file = kWorkbooks + workbook;
        const Outcome math = Run({"--column", "数学,英语", "--group", "班级", "--json", "--record", "rec.txt", file});
        EXPECT_EQ(math.status, 1);
        // Its 平均分 row of formulas, under no class, is passed over and named.
        EXPECT_EQ(math.err, "tallimer-report: " + file + ": passed over 1 summary row: row 10 平均分\n" + file +
                                ":5: sheet 成绩, cell E5: column 数学: a TRUE/FALSE cell (TRUE), not a score\n" +
                                file + ":6: sheet 成绩, cell E6: column 数学: an error value (#DIV/0!), not a score: "
                                       "mend its formula\n" +
                                file + ":5: sheet 成绩, cell F5: column 英语: a date cell (2024-01-15), not a score\n");
        EXPECT_EQ(math.out, "");
        EXPECT_FALSE(std::filesystem::exists(dir_ / "rec.txt"));
        // The second sheet, by name and by number.
        const Outcome named = Run({"--column", "数学", "--sheet", "补考", "--json", file});
        EXPECT_EQ(named.status, 0) << named.err;
        EXPECT_EQ(Run({"--column", "数学", "--sheet", "2", "--json", file}).out, named.out);
        const Outcome missing = Run({"--column", "数学", "--sheet", "9", file});
        EXPECT_EQ(missing.status, 64);
        EXPECT_NE(missing.err.find("no sheet 9"), std::string::npos) << missing.err;
    }
    // A workbook is read by its name, not from a pipe.
    ProcessOptions piped;
    piped.folder = dir_;
    piped.env = {"LANG=C"};
    piped.pipedInput = {Read(kWorkbooks + "school.xlsx")};
    const Outcome fromPipe = RunProcess({TALLIMER_REPORT, "--column", "数学", "-"}, piped);
    EXPECT_EQ(fromPipe.status, 1);
    EXPECT_EQ(fromPipe.err, "-: a workbook cannot be read from standard input: give its file name\n");
}

// A score cell merged over several rows would count once a row: it is a
// slip. The workbook is made by Debian's python3-xlsxwriter.
TEST_F(ExamFilesTest, AScoreMergedOverRowsIsASlip)
{
    Write("make.py", R"(
import xlsxwriter
book = xlsxwriter.Workbook('merged.xlsx')
sheet = book.add_worksheet('成绩')
sheet.write_row(0, 0, ['姓名', '班级', '数学'])
sheet.write_row(1, 0, ['张三', '一班', 80])
sheet.write_row(2, 0, ['李四', '一班'])
sheet.merge_range('C2:C3', 80)
sheet.write_row(3, 0, ['王五', '二班', 90])
sheet.merge_range('B4:B5', '二班')
sheet.write_row(4, 0, ['赵六'])
sheet.write(4, 2, 70)
book.close()
)");
    ProcessOptions python;
    python.folder = dir_;
    const Outcome made = RunProcess({"/usr/bin/python3", "make.py"}, python);
    ASSERT_EQ(made.status, 0) << made.err;
    const Outcome outcome = Run({"--column", "数学", "--group", "班级", "--json", "merged.xlsx"});
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.err, "merged.xlsx:3: sheet 成绩, cell C3: column 数学: a score merged over several rows: unmerge "
                           "it and give each row its own\n");
    // A class merged down over its rows is every row's class.
    Write("make2.py", R"(
import xlsxwriter
book = xlsxwriter.Workbook('classes.xlsx')
sheet = book.add_worksheet()
sheet.write_row(0, 0, ['班级', '数学'])
sheet.merge_range('A2:A3', '一班')
sheet.write(1, 1, 80)
sheet.write(2, 1, 82.1)
book.close()
)");
    ASSERT_EQ(RunProcess({"/usr/bin/python3", "make2.py"}, python).status, 0);
    const Outcome classes = Run({"--column", "数学", "--group", "班级", "--json", "classes.xlsx"});
    EXPECT_EQ(classes.status, 0) << classes.err;
    // 82.1, which the writer stores as 82.09999999999999, is read as the
    // spreadsheet shows it.
    EXPECT_EQ(WithoutExamFigures(classes.out), "[" + PlainGroup("一班", "80\n82.1\n", 0, 1) + "]\n");
}


// A formula whose value was never computed (openpyxl stores none,
// xlsxwriter stores 0 and asks for a recalculation; in .xls, xlwt stores
// an empty text and Spreadsheet::WriteExcel 0 flagged so) in a score or class
// column is a slip named by its cell, as is a score shown as a
// percentage; the same workbook recalculated by LibreOffice gives the
// figures of its values. The workbooks are made by make_fixtures.py.
TEST_F(ExamFilesTest, FormulasNeverCalculatedAndPercentagesAreSlips)
{
    Write("values.csv", "学号,姓名,班级,平时,期末,总评\n"
                        "2023001,张三,一班,80,90,87\n"
                        "2023002,李四,一班,70,65,66.5\n"
                        "2023003,王五,二班,95,88,90.1\n"
                        "2023004,赵六,二班,60,71,67.7\n");
    const std::vector<std::string> args = {"--column", "总评", "--group", "班级", "--json"};
    const auto run = [&](const std::string& file, std::vector<std::string> given) {
        given.push_back(file);
        return Run(given);
    };
    const Outcome csv = run("values.csv", args);
    ASSERT_EQ(csv.status, 0) << csv.err;
    const std::string never =
        ": a formula that was never calculated: open the workbook in a spreadsheet program and save it\n";
    const std::string percent = ", not a score\n";
    const struct {
        const char* workbook;
        int status;
        std::vector<std::string> slips; // "ROW: cell D5: column 数学" each
        std::string said;
    } cases[] = {
        {"formulas_unsaved.xlsx", 1,
         {"2: sheet 成绩, cell F2: column 总评", "3: sheet 成绩, cell C3: column 班级",
          "4: sheet 成绩, cell F4: column 总评", "5: sheet 成绩, cell F5: column 总评"},
         never},
        {"formulas_stale.xlsx", 1,
         {"2: sheet 成绩, cell F2: column 总评", "3: sheet 成绩, cell C3: column 班级",
          "4: sheet 成绩, cell F4: column 总评", "5: sheet 成绩, cell F5: column 总评"},
         never},
        {"formulas_xlwt.xls", 1,
         {"2: sheet 成绩, cell F2: column 总评", "3: sheet 成绩, cell C3: column 班级",
          "4: sheet 成绩, cell F4: column 总评", "5: sheet 成绩, cell F5: column 总评"},
         never},
        {"formulas_write_excel.xls", 1,
         {"2: sheet 成绩, cell F2: column 总评", "3: sheet 成绩, cell C3: column 班级",
          "4: sheet 成绩, cell F4: column 总评", "5: sheet 成绩, cell F5: column 总评"},
         never},
        {"formulas.xlsx", 0, {}, ""},
        {"formulas.ods", 0, {}, ""},
        {"formulas.xls", 0, {}, ""},
    };
    for (const auto& c : cases) {
        const std::string file = kWorkbooks + c.workbook;
        const Outcome outcome = run(file, args);
        EXPECT_EQ(outcome.status, c.status) << c.workbook << ": " << outcome.err;
        std::string expected;
        for (const std::string& slip : c.slips)
            expected += file + ":" + slip + c.said;
        EXPECT_EQ(outcome.err, expected) << c.workbook;
        EXPECT_EQ(outcome.out, c.status == 0 ? csv.out : "") << c.workbook;
    }
    // --subjects takes a column of such formulas for a subject, so that its
    // cells are said rather than the subject lost in silence.
    for (const char* workbook :
         {"formulas_unsaved.xlsx", "formulas_stale.xlsx", "formulas_xlwt.xls", "formulas_write_excel.xls"}) {
        const std::string file = kWorkbooks + workbook;
        const Outcome outcome = run(file, {"--subjects", "--group", "班级", "--json"});
        EXPECT_EQ(outcome.status, 1) << workbook;
        EXPECT_NE(outcome.err.find(file + ":5: sheet 成绩, cell F5: column 总评" + never), std::string::npos)
            << workbook << ": " << outcome.err;
    }
    // A formula in a column the run does not read is no slip.
    const std::vector<std::string> exams = {"--column", "期末", "--json"};
    const Outcome plain = run("values.csv", exams);
    ASSERT_EQ(plain.status, 0) << plain.err;
    for (const char* workbook :
         {"formulas_unsaved.xlsx", "formulas_stale.xlsx", "formulas_xlwt.xls", "formulas_write_excel.xls"}) {
        const Outcome outcome = run(kWorkbooks + workbook, exams);
        EXPECT_EQ(outcome.status, 0) << workbook << ": " << outcome.err;
        EXPECT_EQ(outcome.out, plain.out) << workbook;
    }

    // 85% and 100% by built-in format 9, 90.5% by the workbook's own 0.0%;
    // Gnumeric's .ods types them as plain numbers under a cell style whose
    // data style is a percentage, its Excel 5.0/95 file keeps 0.0% in a
    // format record of the older kind.
    for (const char* workbook :
         {"percent.xlsx", "percent.ods", "percent.xls", "percent_gnumeric.ods", "percent_gnumeric95.xls"}) {
        const std::string file = kWorkbooks + workbook;
        const Outcome outcome = run(file, {"--column", "数学", "--group", "班级", "--json"});
        EXPECT_EQ(outcome.status, 1) << workbook;
        EXPECT_EQ(outcome.err, file + ":2: sheet 成绩, cell D2: column 数学: a percentage cell (85%)" + percent + file +
                                   ":4: sheet 成绩, cell D4: column 数学: a percentage cell (90.5%)" + percent + file +
                                   ":5: sheet 成绩, cell D5: column 数学: a percentage cell (100%)" + percent)
            << workbook;
        EXPECT_EQ(outcome.out, "") << workbook;
    }
}

// A percentage is said as the sheet shows it, to its format's decimals:
// 0.855 under 0% is 86% and under 0.0% 85.5%, 0.1 + 0.2 is 30%, 1.005
// rounds from its 15 digits to 101% (LibreOffice shows 100% from its
// double), 0.9 under 0.00% is 90.00%; the same in the three formats
// (percent_shown.*, xlsxwriter's workbook and LibreOffice's conversions,
// made by make_fixtures.py --percent-shown).
TEST_F(ExamFilesTest, APercentageIsSaidAsTheSheetShowsIt)
{
    for (const char* workbook : {"percent_shown.xlsx", "percent_shown.ods", "percent_shown.xls"}) {
        const std::string file = kWorkbooks + workbook;
        const Outcome outcome = Run({"--column", "数学", "--json", file});
        EXPECT_EQ(outcome.status, 1) << workbook;
        std::string expected;
        int row = 2;
        for (const char* shown : {"86%", "85.5%", "30%", "101%", "90.00%"}) {
            const std::string at = std::to_string(row++);
            expected += file + ":" + at + ": sheet 成绩, cell D" + at + ": column 数学: a percentage cell (" + shown +
                        "), not a score\n";
        }
        EXPECT_EQ(outcome.err, expected) << workbook;
    }
}
} // namespace
} // namespace tallimer

namespace tallimer {
namespace {

// What school web systems save as ".xls": LibreOffice's web page and
// Excel 2003 XML of exam.xlsx (make_fixtures.py --web), named scores.xls
// as a teacher gets them, give the workbook's figures, every subject of
// every class and of the grade; which table or worksheet was read is
// said, and --sheet picks another. A page is read by what it holds, not
// by its name.
TEST_F(ExamFilesTest, WebPagesAndExcel2003XmlSavedAsXlsAreWorkbooks)
{
    const std::vector<std::string> args = {"--subjects", "--group", "班级", "--total", "--json"};
    const auto run = [&](const std::string& file, const std::vector<std::string>& more = {}) {
        return RunOn(args, file, more);
    };
    const Outcome workbook = run(kWorkbooks + "exam.xlsx");
    ASSERT_EQ(workbook.status, 0) << workbook.err;
    const struct {
        const char* fixture;
        const char* sheet;
    } exports[] = {{"exam_page.xls", "Table 1"}, {"exam_2003.xml", "期末"}};
    for (const auto& e : exports) {
        SCOPED_TRACE(e.fixture);
        for (const char* name : {"scores.xls", "scores.html", "scores.xml"}) {
            Write(name, Read(kWorkbooks + e.fixture));
            const Outcome read = run(name, {"--verbose"});
            EXPECT_EQ(read.status, 0) << name << ": " << read.err;
            EXPECT_EQ(read.out, workbook.out) << name;
            EXPECT_EQ(read.err, "tallimer-report: " + std::string(name) + ": sheet " + e.sheet +
                                    "\ntallimer-report: the subjects: 语文, 数学, 英语; passed over: 总分 (a total)\n")
                << name;
        }
        const Outcome one = Run({"--column", "语文", "--group", "班级", "--csv", "scores.xls"});
        EXPECT_EQ(one.status, 0) << one.err;
        EXPECT_NE(one.out.find("\r\n1班,50,"), std::string::npos) << one.out;
    }
    // The sheets of a page and of Excel 2003 XML, by number and name.
    const Outcome makeup = Run({"--column", "数学", "--sheet", "2", "--json", kWorkbooks + "school_page.xls"});
    EXPECT_EQ(makeup.status, 0) << makeup.err;
    EXPECT_NE(makeup.out.find("\"total\":\"61\""), std::string::npos) << makeup.out;
    const Outcome named = Run({"--column", "数学", "--sheet", "补考", "--json", kWorkbooks + "school_2003.xml"});
    EXPECT_EQ(named.out, makeup.out) << named.err;
    const Outcome hidden =
        Run({"--column", "语文", "--group", "班级", "--verbose", "--json", kWorkbooks + "excel2003.xml"});
    EXPECT_NE(hidden.err.find("excel2003.xml: sheet 期末成绩\n"), std::string::npos) << hidden.err;
    // A page of a system that writes its table alone, in a block, with no
    // <html> around it.
    Write("div.xls", "\r\n<div align=center><TABLE><tr><td>班级<td>数学<tr><td>一班<td>80</TABLE></div>");
    const Outcome bare = Run({"--column", "数学", "--group", "班级", "--csv", "div.xls"});
    EXPECT_EQ(bare.status, 0) << bare.err;
    EXPECT_NE(bare.out.find("\r\n一班,1,80,"), std::string::npos) << bare.out;
    // A page without a table says so.
    Write("none.xls", "<html><body>成绩见附件</body></html>");
    const Outcome none = Run({"--column", "语文", "none.xls"});
    EXPECT_EQ(none.status, 1);
    EXPECT_EQ(none.err, "none.xls: the page holds no table; open it in a web browser or a spreadsheet program and "
                        "save the scores as a workbook\n");
}

} // namespace
} // namespace tallimer
