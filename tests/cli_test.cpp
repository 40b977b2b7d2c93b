// The report tool run as a user runs it: a real process, real files, real
// standard streams.

#include "record/record.h"
#include "record/regional.h"
#include "record/timestamp.h"
#include "sheet/sheet.h"
#include "sheet/statistics.h"
#include "tests/fourteen_figures.h"
#include "tests/folder_test.h"
#include "tests/process.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>
#include <ctime>
#include <functional>
#include <filesystem>
#include <random>
#include <sstream>
#include <poll.h>
#include <string>
#include <sys/fanotify.h>
#include <sys/stat.h>
#include <thread>
#include <vector>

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
        ProcessOptions options = Options(lang);
        options.input = input;
        return RunProcess(Tool(std::move(args)), options);
    }

    ProcessOptions Options(const std::string& lang = "C") const
    {
        ProcessOptions options;
        options.folder = dir_;
        options.env = {"LANG=" + lang, "TZ=UTC"};
        return options;
    }

    static std::vector<std::string> Tool(std::vector<std::string> args)
    {
        args.insert(args.begin(), TALLIMER_REPORT);
        return args;
    }
};

// The bands of a paper out of 100, from the top down, as --json gives
// them, with their counts in place of %.
std::string Bands(const std::array<const char*, 6>& counts)
{
    static const char* const limits[] = {R"("from":100,"to":null)", R"("from":90,"to":100)", R"("from":80,"to":90)",
                                         R"("from":70,"to":80)",    R"("from":60,"to":70)",  R"("from":null,"to":60)"};
    std::string out = R"("bands":[)";
    for (std::size_t i = 0; i < 6; ++i)
        out += std::string(i ? ",{" : "{") + limits[i] + R"(,"count":)" + counts[i] + '}';
    return out + ']';
}

// The JSON fields of fourteen figures of a paper out of 100.
std::string FiguresJson(const ResultTexts& texts)
{
    static const char* const keys[] = {"total", "mean", "pass_rate", "highest", "lowest", "variance", "std_dev"};
    std::string out = R"("count":)" + (texts[0].empty() ? std::string("0") : texts[0]);
    for (std::size_t i = 0; i < std::size(keys); ++i)
        out += std::string(",\"") + keys[i] + "\":" + (texts[i + 1].empty() ? "null" : '"' + texts[i + 1] + '"');
    std::array<const char*, 6> counts{};
    for (std::size_t i = 0; i < 6; ++i)
        counts[i] = texts[8 + i].empty() ? "0" : texts[8 + i].c_str();
    return out + ',' + Bands(counts);
}

const std::string kFiveScoresJson =
    R"({"count":3,"total":"252.5","mean":"84.1666666666667","pass_rate":"100","highest":"90.5",)"
    R"("lowest":"77","variance":"30.7222222222222","std_dev":"5.54276304943863",)" +
    Bands({"0", "1", "1", "1", "0", "0"}) + "}\n";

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
              R"({"count":0,"total":null,"mean":null,"pass_rate":null,"highest":null,"lowest":null,)"
              R"("variance":null,"std_dev":null,)" +
                  Bands({"0", "0", "0", "0", "0", "0"}) + "}\n");
}

TEST_F(ReportToolTest, DecimalMarkFromTheLocale)
{
    EXPECT_EQ(Run({"--json"}, "59,9\n60\n", "de_DE.UTF-8").out.substr(0, 43),
              R"({"count":2,"total":"119,9","mean":"59,95",")");
    const Outcome pointUnderComma = Run({"--json"}, "59.9\n", "de_DE.UTF-8");
    EXPECT_EQ(pointUnderComma.status, 1);
    EXPECT_EQ(pointUnderComma.err, "-:1: '59.9' is not a valid floating point value.\n");
}

TEST_F(ReportToolTest, AFailingScoreIsNamedAndNothingIsDone)
{
    Write("scores.txt", "80\n\n1.2.3\n90\n");
    Write("big.txt", "85\n1E400\n");
    Write("huge.txt", "1E19\n");
    Write("wide.txt", "99999999999999999999\n");
    Write("two.txt", "60\n70\n");
    const struct {
        std::vector<std::string> args;
        std::string err;
    } cases[] = {
        {{"--json", "scores.txt"}, "scores.txt:3: '1.2.3' is not a valid floating point value.\n"},
        {{"big.txt"}, "big.txt:2: Floating point overflow.\n"},
        {{"--record", "r.txt", "huge.txt"}, "huge.txt:1: Invalid floating point operation.\n"},
        {{"--json", "big.txt", "scores.txt"}, "big.txt:2: Floating point overflow.\n"},
        {{"--json", "wide.txt"}, "wide.txt:1: Invalid floating point operation.\n"}, // 2^64 and more
        {{"--json", "two.txt", "scores.txt"}, "scores.txt:3: '1.2.3' is not a valid floating point value.\n"},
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

// Each row is a command line run as a real process, with the exact message
// it must give and what the record file must hold afterwards.
TEST_F(ReportToolTest, EveryFailureSaysWhatWasDone)
{
    Write("scores.txt", "85\n90.5\n77\n");
    // Long enough that the file-size limit below leaves room for messages.
    const std::string earlier = std::string(4000, '-') + "\r\n";
    const std::string rec = (dir_ / "rec.txt").string();
    const struct Row {
        const char* what;
        std::vector<std::string> args;
        StandardOutput output;
        rlim_t fileSizeLimit;
        int status;
        std::string err;
        bool printed; // the output was written in full
    } rows[] = {
        {"standard output full", {"--record", "rec.txt", "scores.txt"}, StandardOutput::Full, RLIM_INFINITY,
         2, "tallimer-report: standard output: No space left on device\n", false},
        {"standard output closed", {"--record", "rec.txt", "scores.txt"}, StandardOutput::Closed,
         RLIM_INFINITY, 2, "tallimer-report: standard output: Bad file descriptor\n", false},
        {"broken pipe", {"--json", "--record", "rec.txt", "scores.txt"}, StandardOutput::BrokenPipe,
         RLIM_INFINITY, 2, "tallimer-report: standard output: Broken pipe\n", false},
        {"record past the file-size limit", {"--record", "rec.txt", "scores.txt"}, StandardOutput::File,
         earlier.size() + 10, 2,
         "tallimer-report: Stream write error: \"" + rec + "\": File too large.\n", true},
        {"record in a missing folder", {"--record", "missing/rec.txt", "scores.txt"}, StandardOutput::File,
         RLIM_INFINITY, 2,
         "tallimer-report: Cannot create file \"" + (dir_ / "missing/rec.txt").string() +
             "\". No such file or directory.\n",
         true},
        {"empty record name", {"--record", "", "scores.txt"}, StandardOutput::File, RLIM_INFINITY, 64,
         "tallimer-report: --record needs a file name\nTry 'tallimer-report --help'.\n", false},
        {"record twice", {"--record", "rec.txt", "--record=other.txt", "scores.txt"}, StandardOutput::File,
         RLIM_INFINITY, 64, "tallimer-report: --record is given twice\nTry 'tallimer-report --help'.\n", false},
        {"unit twice", {"--unit", "a", "--unit", "b", "scores.txt"}, StandardOutput::File, RLIM_INFINITY, 64,
         "tallimer-report: --unit is given twice\nTry 'tallimer-report --help'.\n", false},
        {"saved", {"--json", "--record", "rec.txt", "scores.txt"}, StandardOutput::File, RLIM_INFINITY, 0, "",
         true},
    };
    for (const Row& row : rows) {
        Write("rec.txt", earlier);
        ProcessOptions options = Options();
        options.output = row.output;
        options.fileSizeLimit = row.fileSizeLimit;
        const Outcome outcome = RunProcess(Tool(row.args), options);
        EXPECT_EQ(outcome.status, row.status) << row.what;
        EXPECT_EQ(outcome.err, row.err) << row.what;
        if (row.output == StandardOutput::File) {
            EXPECT_EQ(outcome.out.empty(), !row.printed) << row.what;
        }
        const std::string after = Read(dir_ / "rec.txt");
        if (row.status == 0)
            EXPECT_EQ(after.substr(0, earlier.size() + 10), earlier + "Tallimer\r\n") << row.what;
        else
            EXPECT_EQ(after, earlier) << row.what << ": the record file is untouched";
    }
}

TEST_F(ReportToolTest, StandardInputIsReadFromWhereItStands)
{
    Write("with-header.txt", "header\n85\n90.5\n77\n");
    ProcessOptions options = Options();
    options.inputFile = "with-header.txt";
    options.inputOffset = 7; // a shell's `read -r header` left it here
    EXPECT_EQ(RunProcess(Tool({"--json"}), options).out, kFiveScoresJson);
    options.inputOffset = 7;
    EXPECT_EQ(RunProcess(Tool({"--json", "-", "-"}), options).out, kFiveScoresJson)
        << "a second - reads on from where the first stopped";

    ProcessOptions piped = Options();
    piped.pipedInput = {"85\n9", "0.5\n77\n"};
    const Outcome twoPieces = RunProcess(Tool({"--json", "-", "-"}), piped);
    EXPECT_EQ(twoPieces.out, kFiveScoresJson) << twoPieces.err;
}

// Lines of every length and shape, across the tool's 64-byte blocks and its
// 1 MiB pieces, give the figures that the window's computation gives over
// the same items; a bad line just past a piece's start is named by its own
// number, from a file and from a pipe.
TEST_F(ReportToolTest, LinesAcrossBlocksAndPiecesAreReadWhole)
{
    const char* const shapes[] = {"85", "85.5", "100", "7", "0.5", "99999.9", "100000", "0085.25",
                                  "1e2", "-5", "60.0", "", "  ", "000000000000000000000000000000085.5",
                                  "999999.9", "500000.5"};
    std::mt19937 random(5);
    std::string text;
    std::vector<std::string> items;
    std::size_t lines = 0;
    while (text.size() < (5 << 19)) { // two and a half pieces
        const std::string item = shapes[random() % std::size(shapes)];
        const bool crlf = random() % 4 == 0;
        text += item + (crlf ? "\r\n" : "\n");
        ++lines;
        if (!IsBlankItem(item))
            items.push_back(item);
    }
    text += "77"; // a last line without its end
    items.push_back("77");
    const ResultTexts expected =
        ComputeResults([&](auto&& take) { std::for_each(items.begin(), items.end(), take); }, '.');
    const std::string json = '{' + FiguresJson(expected) + "}\n";
    Write("mixed.txt", text);
    ProcessOptions piped = Options();
    piped.pipedInput = {text.substr(0, 1000003), text.substr(1000003)};
    for (const Outcome& outcome : {Run({"--json", "mixed.txt"}), RunProcess(Tool({"--json"}), piped)}) {
        EXPECT_EQ(outcome.status, 0) << outcome.err;
        EXPECT_EQ(outcome.out, json);
    }

    // The bad line starts two bytes before the second piece.
    std::string bad(1 << 20, '\n');
    bad.replace(0, 4, "85\r\n");
    bad.replace((1 << 20) - 2, 2, "9.");
    bad += "5x\n60\n";
    Write("bad.txt", bad);
    const std::string badLine = std::to_string(std::count(bad.begin(), bad.end() - 6, '\n') + 1);
    ProcessOptions badPiped = Options();
    badPiped.pipedInput = {bad};
    for (const auto& [outcome, name] : {std::pair{Run({"--json", "bad.txt"}), std::string("bad.txt")},
                                        std::pair{RunProcess(Tool({"--json"}), badPiped), std::string("-")}}) {
        EXPECT_EQ(outcome.status, 1);
        EXPECT_EQ(outcome.err, name + ":" + badLine + ": '9.5x' is not a valid floating point value.\n");
    }
}

// Splits a table by its group column with Python's own csv module, one
// file of scores for each group in order of first appearance, and a file
// naming the groups: what the tool must agree with, group by group.
const char kSplitTable[] = R"(
import csv, sys
path, encoding, group, column, delimiter = sys.argv[1:6]
with open(path, encoding=encoding, newline='') as f:
    rows = list(csv.reader(f, delimiter=delimiter))
header = [cell.strip() for cell in rows[0]]
g, c = header.index(group), header.index(column)
order, scores, absent = [], {}, {}
for row in rows[1:]:
    if not row:
        continue
    unit = row[g].strip()
    if unit not in scores:
        order.append(unit)
        scores[unit] = []
        absent[unit] = 0
    if row[c].strip() in ('', '缺考', '缺', '缺席', '免考'):
        absent[unit] += 1
    else:
        scores[unit].append(row[c].strip())
for i, unit in enumerate(order):
    with open('group%d.txt' % i, 'w') as out:
        out.write(''.join(s + '\n' for s in scores[unit]))
with open('units.txt', 'w', encoding='utf-8') as out:
    out.write(''.join('%s\t%d\n' % (u, absent[u]) for u in order))
)";

// JSON without its "rank" fields: the ranks are the ranking test's.
std::string WithoutRanks(std::string json)
{
    for (std::size_t at; (at = json.find(",\"rank\":")) != std::string::npos;)
        json.erase(at, json.find_first_of(",}", at + 1) - at);
    return json;
}

// Each group's fourteen texts are those of a plain run over that group's
// scores alone, whatever the table's quoting, encoding or absent cells.
TEST_F(ReportToolTest, EachGroupIsAPlainRunOfItsOwnScores)
{
    std::string table = "班级,姓名,数学,语文\r\n";
    std::mt19937 random(12);
    const char* const classes[] = {"一班", "二班", "\"三,班\"", "四班"};
    for (int row = 0; row < 100000; ++row) { // over two of the tool's 1 MiB pieces
        const int c = static_cast<int>(random() % 4);
        const int score = static_cast<int>(random() % 1001);
        std::string cell = std::to_string(score / 10) + (score % 10 ? "." + std::to_string(score % 10) : "");
        if (random() % 10 == 0)
            cell = ""; // absent
        else if (random() % 7 == 0)
            cell = "\"" + cell + "\"";
        const std::string name = random() % 9 == 0 ? "\"多\r\n行\"" : "\"张\"\"三\"";
        table += std::string(classes[c]) + "," + name + "," + cell + "," + std::to_string(row % 100) + "\r\n";
    }
    struct Case {
        const char* name;
        std::string bytes;
        const char* encoding;
    };
    std::string gbk;
    {
        ProcessOptions options = Options();
        options.input = table;
        gbk = RunProcess({"/usr/bin/iconv", "-f", "UTF-8", "-t", "GBK"}, options).out;
    }
    const Case cases[] = {
        {"utf8.csv", table, "utf-8"},
        {"bom.csv", "\xEF\xBB\xBF" + table, "utf-8-sig"},
        {"gbk.csv", gbk, "gbk"},
    };
    for (const Case& c : cases) {
        Write(c.name, c.bytes);
        for (const auto& f : fs::directory_iterator(dir_))
            if (f.path().filename().string().rfind("group", 0) == 0)
                fs::remove(f.path());
        const Outcome split = RunProcess({"/usr/bin/python3", "-c", kSplitTable, c.name, c.encoding, "班级", "数学", ","}, Options());
        ASSERT_EQ(split.status, 0) << split.err;
        Outcome grouped = Run({"--column", "数学", "--group", "班级", "--json", c.name});
        ASSERT_EQ(grouped.status, 0) << c.name << ": " << grouped.err;
        // The classes' ranks are the ranking test's; here each is the plain
        // run's figures.
        grouped.out = WithoutRanks(grouped.out);
        ProcessOptions piped = Options();
        piped.pipedInput = {c.bytes.substr(0, 1500001), c.bytes.substr(1500001)};
        EXPECT_EQ(WithoutRanks(RunProcess(Tool({"--column", "数学", "--group", "班级", "--json", "-"}), piped).out),
                  grouped.out)
            << c.name << " from a pipe";
        std::string expected = "[";
        std::istringstream units(Read(dir_ / "units.txt"));
        std::string unit;
        for (int i = 0; std::getline(units, unit); ++i) {
            const Outcome plain = Run({"--json", "group" + std::to_string(i) + ".txt"});
            ASSERT_EQ(plain.status, 0) << plain.err;
            const std::size_t tab = unit.find('\t');
            expected += std::string(i ? "," : "") + "{\"unit\":\"" + unit.substr(0, tab) + "\"," +
                        plain.out.substr(1, plain.out.size() - 3) + ",\"absent\":" + unit.substr(tab + 1) + "}";
        }
        expected += "]\n";
        EXPECT_EQ(WithoutExamFigures(grouped.out), expected) << c.name;
        EXPECT_NE(expected.find("三,班"), std::string::npos);
    }
}

// A file past the size the tool reads in parts, on several threads, gives
// what one reading from start to end (a pipe, which is never split) gives,
// with quoted cells holding line breaks here and there, and with a bad cell
// in its last part named by the same line.
TEST_F(ReportToolTest, AFileReadInPartsGivesWhatOneReadingGives)
{
    std::string table = "班级,姓名,数学\r\n";
    std::mt19937 random(21);
    while (table.size() < (70u << 20)) { // three parts
        const auto tenths = random() % 1200;
        table += "\"" + std::to_string(random() % 700) + " 班\"," +
                 (random() % 5000 == 0 ? "\"多\n行\"" : "张三") + "," + std::to_string(tenths / 10) + "." +
                 std::to_string(tenths % 10) + "\r\n";
    }
    for (const bool bad : {false, true}) {
        if (bad)
            table.insert(table.find("\r\n", table.size() - 1000) + 2, "\"1 班\",x,9x\r\n");
        Write("t.csv", table);
        const std::vector<std::string> args = {"--column", "数学", "--group", "班级", "--json"};
        std::vector<std::string> fromFile = args;
        fromFile.push_back("t.csv");
        const Outcome file = Run(fromFile);
        std::vector<std::string> fromPipe = args;
        fromPipe.push_back("-");
        ProcessOptions piped = Options();
        piped.pipedInput = {table};
        const Outcome pipe = RunProcess(Tool(fromPipe), piped);
        EXPECT_EQ(file.status, bad ? 1 : 0) << file.err;
        EXPECT_EQ(file.out, pipe.out);
        // The messages differ only in the input's name.
        EXPECT_EQ(file.err.empty() ? "" : file.err.substr(file.err.find(':')),
                  pipe.err.empty() ? "" : pipe.err.substr(pipe.err.find(':')));
        if (bad) {
            EXPECT_NE(file.err.find("column 数学: '9x'"), std::string::npos) << file.err;
        }
    }
}

TEST_F(ReportToolTest, TablesThatCannotBeRead)
{
    Write("t.csv", "班级,数学\n一班,85\n");
    Write("quote.csv", "班级,数学\n一班,85\n二班,\"90\n");
    Write("short.csv", "班级,数学\n一班,85\n二班\n");
    Write("bad.csv", "班级,数学\n一班,85\n\"二\n班\",9x\n");
    Write("tabs.csv", "班级\t数学\n一班\t85\n");
    const struct {
        std::vector<std::string> args;
        int status;
        std::string err;
    } cases[] = {
        {{"--column", "数学", "quote.csv"}, 1, "quote.csv:3: a quote is not closed, or stands inside a cell\n"},
        {{"--column", "数学", "--group", "班级", "short.csv"}, 1, "short.csv:3: column 数学: the row has only 1 cell\n"},
        {{"--column", "数学", "bad.csv"}, 1, "bad.csv:3: column 数学: '9x' is not a valid floating point value.\n"},
        // A column given by number is named by its header, the last one too.
        {{"--column", "2", "--header", "bad.csv"}, 1,
         "bad.csv:3: column 数学: '9x' is not a valid floating point value.\n"},
        {{"--column", "物理", "t.csv"}, 64,
         "tallimer-report: no column '物理' in t.csv; its columns are: 班级, 数学\nTry 'tallimer-report --help'.\n"},
        // A comma given is the delimiter, whatever the header holds.
        {{"--column", "数学", "--delimiter", ",", "tabs.csv"}, 64,
         "tallimer-report: no column '数学' in tabs.csv; its columns are: 班级\\t数学\nTry 'tallimer-report --help'.\n"},
        {{"--column", "数学", "--group", "班级", "--unit", "x", "t.csv"}, 64,
         "tallimer-report: --unit and --group do not go together: each group's unit is its value\n"
         "Try 'tallimer-report --help'.\n"},
        {{"--group", "班级", "t.csv"}, 64,
         "tallimer-report: --group, --header, --tab, --delimiter, --absent, --sheet and --skip read tables: they need --column\n"
         "Try 'tallimer-report --help'.\n"},
    };
    for (const auto& c : cases) {
        const Outcome outcome = Run(c.args);
        EXPECT_EQ(outcome.status, c.status) << c.args[1];
        EXPECT_EQ(outcome.out, "");
        EXPECT_EQ(outcome.err, c.err);
    }
    // The same table with --tab reads, as it does with no delimiter given
    // (its header has tabs and no comma), and a column may be given by
    // number.
    EXPECT_EQ(Run({"--column", "数学", "--tab", "--json", "tabs.csv"}).out.substr(0, 12), R"({"count":1,")");
    EXPECT_EQ(Run({"--column", "数学", "--json", "tabs.csv"}).out.substr(0, 12), R"({"count":1,")");
    EXPECT_EQ(Run({"--column", "2", "--header", "--json", "t.csv"}).out.substr(0, 12), R"({"count":1,")");
}

TEST_F(ReportToolTest, GroupsGoToTheRecordInOneWriteOrNotAtAll)
{
    Write("t.csv", "班级,数学\n一班,85\n二班,70\n一班,90\n三班,60\n");
    const Outcome outcome = Run({"--column", "数学", "--group", "班级", "--record", "rec.txt", "t.csv"});
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    const std::string record = Read(dir_ / "rec.txt");
    std::size_t at = 0;
    for (const char* unit : {"一班", "二班", "三班"}) {
        // 单位名称：<unit> in GBK, in group order, each once.
        ProcessOptions options = Options();
        options.input = std::string("单位名称：") + unit;
        const std::string line = RunProcess({"/usr/bin/iconv", "-f", "UTF-8", "-t", "GBK"}, options).out;
        const std::size_t found = record.find(line, at);
        ASSERT_NE(found, std::string::npos) << unit;
        EXPECT_EQ(record.find(line, found + 1), std::string::npos) << unit;
        at = found;
    }
    EXPECT_EQ(outcome.out.find("单位名称：一班"), outcome.out.find("单位名称："));

    // A write that fails part-way leaves the file as it was.
    ProcessOptions limited = Options();
    limited.fileSizeLimit = record.size() + 100;
    const Outcome failed = RunProcess(Tool({"--column", "数学", "--group", "班级", "--record", "rec.txt", "t.csv"}), limited);
    EXPECT_EQ(failed.status, 2);
    EXPECT_EQ(Read(dir_ / "rec.txt"), record);
}

TEST_F(ReportToolTest, TheSummaryTableOpensInChineseSpreadsheets)
{
    // Under a comma decimal mark, the scores' commas are quoted too.
    Write("t.csv", "班级,数学\n一班,85\n\"二,班\",\"70,5\"\n");
    const Outcome outcome = Run({"--column", "数学", "--group", "班级", "--csv", "t.csv"}, "", "de_DE.UTF-8");
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(WithoutExamFigures(outcome.out),
              "\xEF\xBB\xBF单位名称,参考人数,总分,平均分,及格率,最高分,最低分,方差,标准差,"
              "100分及以上,90-100分,80-90分,70-80分,60-70分,60分以下,缺考人数,名次\r\n"
              "一班,1,85,85,100,85,85,0,0,0,0,1,0,0,0,0,1\r\n"
              "\"二,班\",1,\"70,5\",\"70,5\",100,\"70,5\",\"70,5\",0,0,0,0,0,1,0,0,0,2\r\n");
}

// The rows of a summary table (--csv) below its header, each split into
// its cells; for tables whose cells hold no comma or quote.
std::vector<std::vector<std::string>> SummaryRows(const std::string& csv)
{
    std::vector<std::vector<std::string>> rows;
    std::size_t start = csv.find("\r\n");
    for (std::size_t end; start != std::string::npos && (end = csv.find("\r\n", start + 2)) != std::string::npos;
         start = end) {
        std::vector<std::string> cells;
        std::istringstream row(csv.substr(start + 2, end - start - 2));
        for (std::string cell; std::getline(row, cell, ',');)
            cells.push_back(cell);
        if (csv[end - 1] == ',')
            cells.emplace_back(); // an empty last cell
        rows.push_back(std::move(cells));
    }
    return rows;
}

// Classes of equal mean share a rank, however many tie and wherever, and
// the next class takes its place in the order: 1, 2, 2, 2, 5. A class
// without scores has none. 三班's mean is 80 from 75 and 85.
TEST_F(ReportToolTest, ClassesOfEqualMeanShareARank)
{
    Write("t.csv", "班级,数学,语文\n"
                   "一班,90,88\n"
                   "二班,80,88\n"
                   "三班,75,88\n"
                   "三班,85,88\n"
                   "四班,80,60\n"
                   "五班,70,70\n"
                   "六班,缺考,缺考\n");
    const Outcome outcome = Run({"--column", "数学,语文", "--group", "班级", "--csv", "t.csv"});
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    std::vector<std::vector<std::string>> ranks;
    for (const std::vector<std::string>& row : SummaryRows(WithoutExamFigures(outcome.out)))
        ranks.push_back({row.at(0), row.at(1), row.back()});
    const std::vector<std::vector<std::string>> expected = {
        {"一班", "数学", "1"}, {"二班", "数学", "2"}, {"三班", "数学", "2"}, {"四班", "数学", "2"},
        {"五班", "数学", "5"}, {"六班", "数学", ""},  {"一班", "语文", "1"}, {"二班", "语文", "1"},
        {"三班", "语文", "1"}, {"四班", "语文", "5"}, {"五班", "语文", "4"}, {"六班", "语文", ""},
    };
    EXPECT_EQ(ranks, expected) << outcome.out;
}

// Every subject is every column of scores but the group's, also where the
// classes are numbers (班级 1, 2), which would read as scores; the group
// column given by its name or by its number.
TEST_F(ReportToolTest, AGroupColumnOfNumbersIsNoSubject)
{
    Write("t.csv", "学号,班级,语文,数学\n1,1,80,90\n2,2,70,60\n3,1,缺考,85\n");
    const std::vector<std::vector<std::string>> expected = {
        {"1", "语文"}, {"2", "语文"}, {"1", "数学"}, {"2", "数学"}};
    for (const char* group : {"班级", "2"}) {
        const Outcome outcome = Run({"--subjects", "--group", group, "--csv", "t.csv"});
        ASSERT_EQ(outcome.status, 0) << group << ": " << outcome.err;
        std::vector<std::vector<std::string>> reports;
        for (const std::vector<std::string>& row : SummaryRows(outcome.out))
            reports.push_back({row.at(0), row.at(1)});
        EXPECT_EQ(reports, expected) << group << ": " << outcome.out;
    }
}

// A no-break space or an ideographic space (U+3000) beside a score, as a
// spreadsheet or a Chinese input method leaves it, is a blank like an
// ASCII one, in UTF-8 and in GBK (bytes by iconv -f UTF-8 -t GBK); inside
// a score it is still no score.
TEST_F(ReportToolTest, WideBlanksBesideAScoreAreBlanks)
{
    const std::string nbsp = "\xC2\xA0", ideographic = "\xE3\x80\x80";
    const std::string table = "数学\n85" + nbsp + "\n" + ideographic + "90.5\n77" + ideographic + nbsp + " \n";
    ProcessOptions options = Options();
    options.input = "数学\n85\n" + ideographic + "90.5\n77" + ideographic + " \n" + ideographic + "\n";
    const std::string gbk = RunProcess({"/usr/bin/iconv", "-f", "UTF-8", "-t", "GBK"}, options).out;
    ASSERT_EQ(gbk, "\xCA\xFD\xD1\xA7\n85\n\xA1\xA1" "90.5\n77\xA1\xA1 \n\xA1\xA1\n");
    const std::string figures = kFiveScoresJson.substr(0, kFiveScoresJson.size() - 2);
    for (const auto& [file, absent] : {std::pair{table, 0}, std::pair{gbk, 1}}) {
        Write("t.csv", file);
        const Outcome outcome = Run({"--column", "数学", "--json", "t.csv"});
        EXPECT_EQ(outcome.status, 0) << outcome.err;
        EXPECT_EQ(WithoutExamFigures(outcome.out), figures + ",\"absent\":" + std::to_string(absent) + "}\n");
    }
    Write("t.csv", "数学\n8" + ideographic + "5\n");
    const Outcome inside = Run({"--column", "数学", "--json", "t.csv"});
    EXPECT_EQ(inside.status, 1);
    EXPECT_EQ(inside.err, "t.csv:2: column 数学: '8" + ideographic + "5' is not a valid floating point value.\n");
}

// The figures of 85 and 95 with one student absent, as worked out by hand
// (and by tests/reference.py).
const std::string kTwoScoresOneAbsent =
    R"("count":2,"total":"180","mean":"90","pass_rate":"100","highest":"95","lowest":"85","variance":"25",)"
    R"("std_dev":"5",)" + Bands({"0", "1", "1", "0", "0", "0"}) + R"(,"absent":1)";

// An export that quotes every cell ends some rows with empty quoted cells
// past the header's: they are blank, as empty cells are.
TEST_F(ReportToolTest, EmptyQuotedCellsPastTheHeaderAreBlank)
{
    Write("t.csv", "学号,班级,数学\n1,一班,85,\"\"\n2,一班,95,\"\",\"\"\n3,一班,\"\",\"\"\n");
    const Outcome outcome = Run({"--column", "数学", "--json", "t.csv"});
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(WithoutExamFigures(outcome.out), std::string("{") + kTwoScoresOneAbsent + "}\n");
}

// A GB18030 table whose first character past ASCII is one of GBK's that
// GB2312 lacks, 酈, whose second byte is ASCII: E1 42. E1 opens a UTF-8
// sequence that 42 cannot go on with, so the table is GB18030, though the
// bytes that follow, past the 42, would all fit UTF-8 (北学校 is B1 B1 D1
// A7 D0 A3). The bytes are iconv's (iconv -f UTF-8 -t GB18030).
TEST_F(ReportToolTest, AnAsciiByteInsideAUtf8SequenceMakesTheTableGb18030)
{
    const std::string school = "\xE1\x42\xB1\xB1\xD1\xA7\xD0\xA3"; // 酈北学校
    Write("t.csv", "school,math\n" + school + ",85\n" + school + ",95\n" + school + ",\n");
    const Outcome outcome = Run({"--column", "math", "--group", "school", "--json", "t.csv"});
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(WithoutExamFigures(outcome.out), std::string("[{\"unit\":\"酈北学校\",") + kTwoScoresOneAbsent + ",\"rank\":1}]\n");
}

// A pipe that never ends, of valid scores, is copied to $TMPDIR for the
// second pass until that folder is full: one line that names it, no
// record, and no copy left behind; the copy takes no memory (the address
// space is limited, where no sanitizer reserves it).
TEST_F(ReportToolTest, AnEndlessPipeFillsTheFolderForTemporaryFilesAndSaysSo)
{
    SmallDisk disk(dir_ / "tmp", "4m");
    if (!disk.mounted())
        GTEST_SKIP() << "cannot mount a tmpfs here: " << disk.reason();
    ASSERT_EQ(mkfifo((dir_ / "scores.fifo").c_str(), 0600), 0);
    Process writer({"/bin/sh", "-c", "exec /usr/bin/yes 85 > scores.fifo"}, Options(), "writer");
    ProcessOptions options = Options();
    options.inputFile = "scores.fifo";
    options.env.push_back("TMPDIR=" + (dir_ / "tmp").string());
    options.addressSpaceLimit = kAddressSanitizer ? RLIM_INFINITY : rlim_t{256} << 20;
    const Outcome outcome = RunProcess(Tool({"--json", "--record", "rec.txt"}), options);
    writer.Wait();
    EXPECT_EQ(outcome.status, 2);
    EXPECT_EQ(outcome.err, "tallimer-report: -: cannot keep a copy in " + (dir_ / "tmp").string() +
                               ", the folder for temporary files (TMPDIR): No space left on device\n");
    EXPECT_FALSE(fs::exists(dir_ / "rec.txt"));
    EXPECT_TRUE(fs::is_empty(dir_ / "tmp"));
}

// Holds every read of one file until it has done something to the file:
// fanotify's permission events stop the reader inside its read, so what
// the file holds is known at each read of every run, whatever the timing.
class ReadGate {
public:
    ReadGate(const fs::path& file, std::function<void(int read)> before)
        : fd_(fanotify_init(FAN_CLASS_CONTENT | FAN_CLOEXEC, O_RDONLY)), before_(std::move(before))
    {
        if (fd_ < 0 || fanotify_mark(fd_, FAN_MARK_ADD, FAN_ACCESS_PERM, AT_FDCWD, file.c_str()) != 0)
            return;
        ready_ = true;
        thread_ = std::jthread([this](std::stop_token stop) { Serve(stop); });
    }
    ~ReadGate()
    {
        if (thread_.joinable()) {
            thread_.request_stop();
            thread_.join();
        }
        if (fd_ >= 0)
            close(fd_);
    }
    bool ready() const { return ready_; }

private:
    void Serve(const std::stop_token& stop)
    {
        int reads = 0;
        alignas(fanotify_event_metadata) char buffer[4096];
        while (!stop.stop_requested()) {
            pollfd waiting{fd_, POLLIN, 0};
            if (poll(&waiting, 1, 20) <= 0)
                continue;
            const ssize_t got = read(fd_, buffer, sizeof buffer);
            auto* event = reinterpret_cast<fanotify_event_metadata*>(buffer);
            for (ssize_t left = got; FAN_EVENT_OK(event, left); event = FAN_EVENT_NEXT(event, left)) {
                if (event->mask & FAN_ACCESS_PERM)
                    before_(++reads);
                const fanotify_response allow{event->fd, FAN_ALLOW};
                EXPECT_EQ(write(fd_, &allow, sizeof allow), static_cast<ssize_t>(sizeof allow));
                close(event->fd);
            }
        }
    }

    int fd_;
    bool ready_ = false;
    std::function<void(int)> before_;
    std::jthread thread_;
};

// A file cut to a third while it is read (at its third read, in the
// first pass) gives no figures of the rows it still has: the tool says it
// changed, and there is no crash from reading past its end.
TEST_F(ReportToolTest, AFileThatShrinksWhileReadIsAnError)
{
    std::string scores;
    while (scores.size() < (48 << 20))
        scores += "85\n90.5\n77\n60\n";
    // A list named and on standard input, and a table (read in parts).
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--json", "big.txt"}, std::vector<std::string>{"--json", "-"},
          std::vector<std::string>{"--column", "1", "--json", "big.txt"}}) {
        Write("big.txt", scores);
        ReadGate gate(dir_ / "big.txt", [&](int read) {
            if (read == 3)
                fs::resize_file(dir_ / "big.txt", scores.size() / 3);
        });
        ASSERT_TRUE(gate.ready()) << "fanotify: " << std::strerror(errno);
        ProcessOptions options = Options();
        options.inputFile = "big.txt";
        const Outcome outcome = RunProcess(Tool(args), options);
        EXPECT_EQ(outcome.status, 2) << args.back();
        EXPECT_EQ(outcome.err, "tallimer-report: " + args.back() + ": changed while it was read\n");
        EXPECT_EQ(outcome.out, "");
    }
}

TEST_F(ReportToolTest, TheOffendingItemIsShownAsOneLineOfPlainText)
{
    const struct {
        std::string file;
        std::string err;
    } cases[] = {
        {"85\n9\r0\n", "t.txt:2: '9\\r0' is not a valid floating point value.\n"},
        {"\x1b]0;owned\x07\n", "t.txt:1: '\\x1b]0;owned\\x07' is not a valid floating point value.\n"},
        {std::string("9.\0" "5\n", 5), "t.txt:1: '9.\\05' is not a valid floating point value.\n"},
        {"85\n\xef\xbb\xbf" "85\n", "t.txt:2: '\\ufeff85' is not a valid floating point value.\n"},
        {"\xb0\xe0\n", "t.txt:1: '\\xb0\\xe0' is not a valid floating point value.\n"},
        {"八十五\n", "t.txt:1: '八十五' is not a valid floating point value.\n"},
        {std::string(100, '7') + "x\n", "t.txt:1: '" + std::string(80, '7') + "…' is not a valid floating point value.\n"},
        {"85\n85\r", "t.txt:2: '85\\r' is not a valid floating point value.\n"}, // a last CR without LF
        // Only the bytes below a space, and DEL, are controls.
        {"8 5\x1f~\x7f\n", "t.txt:1: '8 5\\x1f~\\x7f' is not a valid floating point value.\n"},
    };
    for (const auto& c : cases) {
        Write("t.txt", c.file);
        const Outcome outcome = Run({"--json", "t.txt"});
        EXPECT_EQ(outcome.status, 1);
        EXPECT_EQ(outcome.err, c.err) << "file: " << c.file;
    }
    // A bad line of 100 MB gives a message of one short line.
    Write("t.txt", std::string(100 << 20, '5') + "x\n");
    const Outcome huge = Run({"--json", "t.txt"});
    EXPECT_EQ(huge.status, 1);
    EXPECT_LT(huge.err.size(), 200u);
}

TEST_F(ReportToolTest, TimeStampsCarryNoDirectionMarks)
{
    const Outcome outcome = Run({"--record", "rec.txt"}, "85\n", "ar_EG.UTF-8");
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    const std::string line = outcome.out.substr(1, outcome.out.find('\n', 1) - 1);
    for (const char* mark : {"\u200e", "\u200f", "\u061c"})
        EXPECT_EQ(line.find(mark), std::string::npos) << line;
    // Only the Arabic letters of the AM/PM text have no GBK form.
    const auto arabic = std::count_if(line.begin(), line.end(), [](char c) {
        return static_cast<unsigned char>(c) >= 0xd8 && static_cast<unsigned char>(c) <= 0xdb;
    });
    const std::string bytes = Read(dir_ / "rec.txt");
    const std::size_t stamp = bytes.find("\xa3\xba", bytes.find("\r\n\r\n")); // after 计算时间
    const std::string gbkStamp = bytes.substr(stamp, bytes.find("\r\n", stamp) - stamp);
    EXPECT_EQ(std::count(gbkStamp.begin(), gbkStamp.end(), '?'), arabic) << gbkStamp;
}

// The tool reads Qt's locale data only for a name its table lacks; what it
// writes is still what the window, reading its settings in the process,
// writes for the same locale. Qt holds its own data for every locale, so
// none needs to be installed on the machine.
TEST_F(ReportToolTest, TextsAreTheWindowsForEachLocale)
{
    const std::vector<std::string> items = {"85", "90.5", "77", "59.9"};
    for (const std::string locale : {"zh_CN.UTF-8", "en_US.UTF-8", "de_DE.UTF-8", "C"}) {
        SCOPED_TRACE(locale);
        const RegionalSettings settings = RegionalSettingsForLocales(locale, locale);
        std::string input;
        for (std::string item : items) {
            std::replace(item.begin(), item.end(), '.', settings.decimalMark);
            input += item + '\n';
        }
        const ResultTexts texts = ComputeResults(
            [&](auto&& take) {
                std::istringstream lines(input);
                for (std::string line; std::getline(lines, line);)
                    take(std::string_view(line));
            },
            settings.decimalMark);

        const std::string json = '{' + FiguresJson(texts);
        const Outcome plain = Run({"--json"}, input, locale);
        EXPECT_EQ(plain.status, 0) << plain.err;
        EXPECT_EQ(plain.out, json + "}\n");

        // The stamp is the tool's clock: any second the run lasted (the
        // tool runs with TZ=UTC).
        const std::time_t before = std::time(nullptr);
        const Outcome block = Run({"--unit", "一班"}, input, locale);
        const std::time_t after = std::time(nullptr);
        EXPECT_EQ(block.status, 0) << block.err;
        std::vector<std::string> expected;
        for (std::time_t second = before; second <= after; ++second) {
            std::tm parts{};
            gmtime_r(&second, &parts);
            const LocalTime time{parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday,
                                 parts.tm_hour,        parts.tm_min,     parts.tm_sec, 1};
            std::string text;
            for (const std::string& line : MakeReportBlock(texts, "一班", FormatTimeStamp(time, settings)))
                text += line + '\n';
            expected.push_back(text);
        }
        EXPECT_NE(std::find(expected.begin(), expected.end(), block.out), expected.end())
            << block.out << "expected, for the first second:\n" << expected.front();
    }
}

TEST_F(ReportToolTest, QtIsLoadedOnlyWhenALocaleAsksForIt)
{
    const struct {
        std::vector<std::string> args;
        std::string lang;
        bool loaded;
    } cases[] = {
        {{"--json"}, "C", false},
        {{"--csv"}, "C.UTF-8", false},
        {{}, "POSIX", false},
        // A locale Qt knows by its plain name is in the table made from
        // Qt's data at build time.
        {{"--json"}, "de_DE.UTF-8", false},
        {{"--csv"}, "zh_CN.UTF-8", false},
        {{}, "en_US.UTF-8", false},
        {{}, "zh_CN.GB18030", false},
        // Any other name is read by Qt itself.
        {{"--json"}, "sr_RS@latin", true},
        {{}, "zh", true},
    };
    for (const auto& c : cases) {
        ProcessOptions options = Options(c.lang);
        options.input = "85\n";
        options.env.push_back("LD_DEBUG=files");
        const Outcome outcome = RunProcess(Tool(c.args), options);
        EXPECT_EQ(outcome.status, 0) << outcome.err;
        EXPECT_EQ(outcome.err.find("tallimer-locale.so") != std::string::npos, c.loaded) << c.lang;
        EXPECT_EQ(outcome.err.find("libQt6Core") != std::string::npos, c.loaded) << c.lang;
    }
}

} // namespace
} // namespace tallimer
