// The report tool against hostile input, run as a real process on real
// files, pipes and devices: a table's encoding is decided by its start and
// held to; a GBK character is never split at its second byte; every reader
// stops at a bounded size with a message of one short line; and what the
// tool writes or shows cannot be turned against the user.

#include "cli/input.h"
#include "cli/table.h"
#include "base/gbk.h"
#include "tests/folder_test.h"
#include "tests/process.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <deque>
#include <filesystem>
#include <string>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

namespace tallimer {
namespace {

namespace fs = std::filesystem;

class HostileInputTest : public FolderTest {
protected:
    ProcessOptions Options() const
    {
        ProcessOptions options;
        options.folder = dir_;
        options.env = {"LANG=C.UTF-8", "TZ=UTC"};
        return options;
    }

    Outcome Run(std::vector<std::string> args, ProcessOptions options)
    {
        args.insert(args.begin(), TALLIMER_REPORT);
        return RunProcess(std::move(args), options);
    }

    Outcome Run(std::vector<std::string> args) { return Run(std::move(args), Options()); }

    // The count of the first (or only) report of --json output, "" if none.
    static std::string Count(const std::string& json)
    {
        const std::size_t at = json.find("\"count\":");
        return at == std::string::npos ? "" : json.substr(at + 8, json.find(',', at + 8) - at - 8);
    }
};

// A table whose first characters past ASCII are UTF-8 stays UTF-8: a later
// row in GBK is an error on its own line, with nothing printed or saved,
// whether the columns are named or numbered and whether the table comes
// from a file or a pipe; a GBK table stays GBK, however late its first
// character past ASCII, and a byte GBK does not hold is an error there.
TEST_F(HostileInputTest, TheEncodingIsDecidedByTheStartAndHeldTo)
{
    const std::string utf8Start = "班级,姓名,数学\n一班,张三,85\n";
    Write("mixed.csv", utf8Start + EncodeGbk("二班,李四,77\n"));
    std::string lateGbk = "class,math\n";
    while (lateGbk.size() < (3u << 20)) // past the first pieces of a pipe
        lateGbk += "A1,60\n";
    lateGbk += EncodeGbk("二班,77\n");
    Write("late.csv", lateGbk);
    Write("badgbk.csv", EncodeGbk("班级,数学\n一班,85\n") + "\x80\xb0\xe0,90\n");
    const std::string notUtf8 = ": column 班级: '\\xb6\\xfe\\xb0\\xe0' is not UTF-8, the table's encoding\n";
    const struct {
        const char* what;
        std::vector<std::string> args;
        std::string file; // read from a pipe when set, else named in args
        int status;
        std::string err;
        std::string lastUnit; // of the JSON output
    } cases[] = {
        {"numbered", {"--column", "3", "--group", "1", "--header", "mixed.csv"}, "", 1, "mixed.csv:3" + notUtf8, ""},
        {"named", {"--column", "数学", "--group", "班级", "mixed.csv"}, "", 1, "mixed.csv:3" + notUtf8, ""},
        {"from a pipe", {"--column", "数学", "--group", "班级", "-"}, "mixed.csv", 1, "-:3" + notUtf8, ""},
        {"late GBK", {"--column", "math", "--group", "class", "late.csv"}, "", 0, "", "二班"},
        {"late GBK from a pipe", {"--column", "math", "--group", "class", "-"}, "late.csv", 0, "", "二班"},
        {"a byte GBK lacks", {"--column", "数学", "--group", "班级", "badgbk.csv"}, "", 1,
         "badgbk.csv:3: column 班级: '\\x80\\xb0\\xe0' is not GB18030, the table's encoding\n", ""},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = c.args;
        args.insert(args.begin(), {"--json", "--record", "rec.txt"});
        ProcessOptions options = Options();
        if (!c.file.empty())
            options.pipedInput = {Read(dir_ / c.file)};
        const Outcome outcome = Run(args, options);
        EXPECT_EQ(outcome.status, c.status) << c.what << ": " << outcome.err;
        EXPECT_EQ(outcome.err, c.err) << c.what;
        if (c.status != 0) {
            EXPECT_EQ(outcome.out, "") << c.what;
            EXPECT_FALSE(fs::exists(dir_ / "rec.txt")) << c.what;
        } else {
            const std::size_t unit = outcome.out.rfind("{\"unit\":\"");
            ASSERT_NE(unit, std::string::npos) << c.what;
            EXPECT_EQ(outcome.out.substr(unit + 9, outcome.out.find('"', unit + 9) - unit - 9), c.lastUnit) << c.what;
        }
        fs::remove(dir_ / "rec.txt");
    }
}

std::string Utf8Of(char32_t code)
{
    std::string out;
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
    return out;
}

// For every delimiter a GBK character's second byte can be, a table whose
// names end in that byte keeps every row whole: each student's score
// counts, with the right class.
TEST_F(HostileInputTest, AGbkCharacterIsNeverSplitAtItsSecondByte)
{
    for (const char delimiter : {'|', '\\', '@', '~', '^', '`', '}'}) {
        // Two Chinese characters whose GBK form ends in the delimiter.
        std::vector<std::string> names;
        for (char32_t code = 0x4E00; code < 0x9FA6 && names.size() < 2; ++code) {
            const std::string gbk = EncodeGbk(Utf8Of(code));
            if (gbk.size() == 2 && gbk[1] == delimiter)
                names.push_back(Utf8Of(code));
        }
        ASSERT_EQ(names.size(), 2u) << delimiter;
        const std::string d(1, delimiter);
        const std::string table = "班级" + d + "姓名" + d + "数学\n" + "一班" + d + "和" + names[0] + d + "85\n" +
                                  "一班" + d + names[1] + d + "70\n" + "二班" + d + "张三" + d + "60\n";
        Write("t.csv", EncodeGbk(table));
        const Outcome outcome = Run({"--column", "数学", "--group", "班级", "--delimiter", d, "--json", "t.csv"});
        EXPECT_EQ(outcome.status, 0) << delimiter << ": " << outcome.err;
        EXPECT_EQ(outcome.out.rfind("[{\"unit\":\"一班\",\"count\":2,\"total\":\"155\",", 0), 0u) << delimiter;
        EXPECT_NE(outcome.out.find("{\"unit\":\"二班\",\"count\":1,"), std::string::npos) << delimiter;
    }
}

// Input that no spreadsheet or score list holds stops the run at a bounded
// size, with one short line naming where: a line, a cell or a row past its
// limit, a quote never closed, a device without end read as a list or a
// table (under an address-space limit that a tool keeping such input would
// run into). Files, so that what the tool does not read costs nothing.
TEST_F(HostileInputTest, EveryReaderStopsAtABoundedSize)
{
    constexpr std::size_t kBig = std::size_t{64} << 20;
    Write("line.txt", "85\n" + std::string(kBig, '5') + "\n90\n");
    Write("cell.csv", "班级,数学\n一班," + std::string(kBig, '5') + "\n");
    std::string wide = "班级,数学,备注\n一班,85,";
    for (std::size_t i = 0; wide.size() < kBig; ++i)
        wide += "xxxxxxx,";
    Write("row.csv", wide + "\n");
    std::string quote = "班级,数学\n\"一班,85\n";
    while (quote.size() < kBig)
        quote += "二班,60\n";
    Write("quote.csv", quote);
    const struct {
        const char* what;
        std::vector<std::string> args;
        std::string inputFile; // standard input, when set
        std::string err;
    } cases[] = {
        {"a long line", {"line.txt"}, "", "line.txt:2: the line is longer than 1 MiB.\n"},
        {"a long cell", {"--column", "数学", "cell.csv"}, "", "cell.csv:2: a cell is longer than 1 MiB\n"},
        {"a long row", {"--column", "数学", "row.csv"}, "", "row.csv:2: a row is longer than 16 MiB\n"},
        {"a quote never closed", {"--column", "数学", "--group", "班级", "quote.csv"}, "",
         "quote.csv:2: a cell is longer than 1 MiB\n"},
        {"/dev/zero as a list", {}, "/dev/zero",
         "-:1: '" + [] { std::string zeros; for (int i = 0; i < 80; ++i) zeros += "\\0"; return zeros; }() +
             "…' is not a valid floating point value.\n"},
        {"/dev/zero as a table", {"--column", "1"}, "/dev/zero", "-:1: the row holds a NUL byte, which no text does\n"},
        {"/dev/zero as a table by name", {"--column", "1", "/dev/zero"}, "",
         "/dev/zero:1: the row holds a NUL byte, which no text does\n"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = c.args;
        args.insert(args.begin(), {"--json", "--record", "rec.txt"});
        ProcessOptions options = Options();
        options.inputFile = c.inputFile;
        // Without the limit under AddressSanitizer, whose leak and bounds
        // checks then watch the same runs.
        options.addressSpaceLimit = kAddressSanitizer ? RLIM_INFINITY : rlim_t{512} << 20;
        const Outcome outcome = Run(args, options);
        EXPECT_EQ(outcome.status, 1) << c.what << ": " << outcome.err.substr(0, 200);
        EXPECT_EQ(outcome.err, c.err) << c.what;
        EXPECT_EQ(outcome.out, "") << c.what;
        EXPECT_FALSE(fs::exists(dir_ / "rec.txt")) << c.what;
    }
    // Random bytes end at the first thing that is no table, with at most
    // the problems a run lists before it, each of one bounded line.
    ProcessOptions options = Options();
    options.inputFile = "/dev/urandom";
    options.addressSpaceLimit = kAddressSanitizer ? RLIM_INFINITY : rlim_t{512} << 20;
    const Outcome random = Run({"--json", "--column", "1"}, options);
    EXPECT_EQ(random.status, 1) << random.err.substr(0, 200);
    EXPECT_LE(std::count(random.err.begin(), random.err.end(), '\n'), 21);
    EXPECT_LT(random.err.size(), 21u * 400u);
}

// The processor time of this thread so far, in seconds.
double ThreadTime()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// A row over many pieces costs time in proportion to its length: rows four
// times as long, in a table four times as large, take about four times the
// processor time, where scanning each row again from its start with every
// piece took sixteen. Measured as the ratio of two readings' processor
// time (the least of three each, taken in turn, as the machine's speed
// drifts), not against a clock; read on this thread, from tables in
// memory files.
TEST(RowCostTest, ARowOverManyPiecesCostsTimeInProportionToItsLength)
{
    const auto table = [](std::size_t rowBytes) {
        std::string text = "班级,数学,备注\n";
        for (int row = 0; row < 8; ++row) {
            text += "一班,85,";
            text.append(rowBytes, 'x');
            text += '\n';
        }
        const int fd = memfd_create("table", MFD_CLOEXEC);
        for (std::size_t at = 0; fd >= 0 && at < text.size();) {
            const ssize_t put = write(fd, text.data() + at, text.size() - at);
            if (put <= 0)
                break;
            at += static_cast<std::size_t>(put);
        }
        return fd;
    };
    const int files[2] = {table(std::size_t{4} << 20), table((std::size_t{16} << 20) - 64)};
    ASSERT_GE(files[0], 0);
    ASSERT_GE(files[1], 0);
    cli::TableOptions options;
    options.column = "数学";
    options.group = "班级";
    options.partBytes = UINT64_MAX; // one reading, on this thread
    double shortest[2] = {1e9, 1e9};
    for (int round = 0; round < 3; ++round) {
        for (const int which : {0, 1}) {
            std::deque<cli::Input> inputs;
            inputs.emplace_back("/proc/self/fd/" + std::to_string(files[which]));
            const double before = ThreadTime();
            const std::vector<cli::GroupFigures> groups = cli::ComputeTable(inputs, options, '.');
            shortest[which] = std::min(shortest[which], ThreadTime() - before);
            ASSERT_EQ(groups.size(), 1u);
            ASSERT_EQ(groups[0].figures.n, 8);
        }
    }
    close(files[0]);
    close(files[1]);
    EXPECT_LT(shortest[1], 8 * shortest[0])
        << "4 MiB rows: " << shortest[0] << " s, 16 MiB rows: " << shortest[1] << " s";
}

// A column the table lacks is named with a short list of the columns,
// however many the header has.
TEST_F(HostileInputTest, AMissingColumnAmongAMillionIsOneShortLine)
{
    std::string header;
    for (int i = 0; i < 1000000; ++i)
        header += (i ? ",c" : "c") + std::to_string(i);
    Write("wide.csv", header + "\n1\n");
    const Outcome outcome = Run({"--column", "数学", "wide.csv"});
    EXPECT_EQ(outcome.status, 64);
    EXPECT_LT(outcome.err.size(), 600u);
    EXPECT_EQ(outcome.err.rfind("tallimer-report: no column '数学' in wide.csv; its columns are: c0, c1, c2, ", 0), 0u)
        << outcome.err.substr(0, 200);
    EXPECT_NE(outcome.err.find(", c19, … (1000000 in all)\n"), std::string::npos) << outcome.err.substr(0, 600);
}

// A score list may start with a byte-order mark, as a table may: from a
// file and from a pipe, and in a second file after a first.
TEST_F(HostileInputTest, AByteOrderMarkStartsAScoreList)
{
    Write("marked.txt", "\xEF\xBB\xBF" "85\r\n90\n");
    Write("plain.txt", "77\n");
    ProcessOptions piped = Options();
    piped.pipedInput = {"\xEF\xBB\xBF" "85\n90\n"};
    for (const auto& [outcome, count] : {std::pair{Run({"--json", "marked.txt"}), "2"},
                                         std::pair{Run({"--json", "-"}, piped), "2"},
                                         std::pair{Run({"--json", "plain.txt", "marked.txt"}), "3"}}) {
        EXPECT_EQ(outcome.status, 0) << outcome.err;
        EXPECT_EQ(Count(outcome.out), count);
    }
}

// A record file that is also an input, by any name or as standard input,
// is a mistake of the command line: nothing is read, printed or written.
TEST_F(HostileInputTest, ARecordFileThatIsAlsoAnInputIsRefused)
{
    Write("rec.txt", "85\n");
    fs::create_hard_link(dir_ / "rec.txt", dir_ / "linked.txt");
    const struct {
        std::vector<std::string> args;
        std::string inputFile;
        std::string err;
    } cases[] = {
        {{"--record", "rec.txt", "rec.txt"}, "", "--record rec.txt is also an input"},
        {{"--record", "rec.txt", "./sub/../rec.txt"}, "", "--record rec.txt is also an input"},
        {{"--record", "rec.txt", "linked.txt"}, "", "--record rec.txt is also an input (linked.txt)"},
        {{"--record", "rec.txt"}, "rec.txt", "--record rec.txt is also an input (-)"},
        {{"--record", "rec.txt", "--column", "1", "-"}, "linked.txt", "--record rec.txt is also an input (-)"},
    };
    fs::create_directory(dir_ / "sub");
    for (const auto& c : cases) {
        ProcessOptions options = Options();
        options.inputFile = c.inputFile;
        const Outcome outcome = Run(c.args, options);
        EXPECT_EQ(outcome.status, 64) << c.err;
        EXPECT_EQ(outcome.err, "tallimer-report: " + c.err + "\nTry 'tallimer-report --help'.\n");
        EXPECT_EQ(outcome.out, "");
        EXPECT_EQ(Read(dir_ / "rec.txt"), "85\n") << c.err;
    }
}

// One file given twice, by any name or as standard input, would count its
// scores twice: a mistake of the command line, and nothing is printed. Two
// "-" read standard input on from where the first stopped, and two files
// with the same scores are two files.
TEST_F(HostileInputTest, OneFileGivenTwiceIsRefused)
{
    Write("a.txt", "85\n");
    Write("b.txt", "85\n");
    fs::create_hard_link(dir_ / "a.txt", dir_ / "hard.txt");
    fs::create_symlink("a.txt", dir_ / "soft.txt");
    const struct {
        std::vector<std::string> args;
        std::string inputFile;
        std::string err; // none: the run counts each score once
    } cases[] = {
        {{"a.txt", "a.txt"}, "", "a.txt and a.txt are the same file: its scores would count twice"},
        {{"a.txt", "b.txt", "./a.txt"}, "", "a.txt and ./a.txt are the same file: its scores would count twice"},
        {{"hard.txt", "soft.txt"}, "", "hard.txt and soft.txt are the same file: its scores would count twice"},
        {{"-", "a.txt"}, "soft.txt", "- and a.txt are the same file: its scores would count twice"},
        {{"--column", "1", "a.txt", "hard.txt"}, "", "a.txt and hard.txt are the same file: its scores would count twice"},
        {{"a.txt", "b.txt"}, "", ""},
        {{"-", "-"}, "a.txt", ""},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = {"--json"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        ProcessOptions options = Options();
        options.inputFile = c.inputFile;
        const Outcome outcome = Run(args, options);
        if (c.err.empty()) {
            EXPECT_EQ(outcome.status, 0) << outcome.err;
            EXPECT_EQ(Count(outcome.out), c.args.front() == "-" ? "1" : "2");
            continue;
        }
        EXPECT_EQ(outcome.status, 64) << c.err;
        EXPECT_EQ(outcome.err, "tallimer-report: " + c.err + "\nTry 'tallimer-report --help'.\n");
        EXPECT_EQ(outcome.out, "");
    }
}

// A unit name with an escape sequence or a C1 control is shown as text on
// the terminal: escaped in the report block as the tool's messages escape
// such bytes, and in JSON in the \u form, the JSON still valid.
TEST_F(HostileInputTest, ControlCharactersInAUnitAreShownEscaped)
{
    Write("s.txt", "85\n");
    const Outcome block = Run({"--unit", "一\x1b[2J班\xc2\x9b" "1m", "s.txt"});
    EXPECT_EQ(block.status, 0) << block.err;
    EXPECT_NE(block.out.find("\n单位名称：一\\x1b[2J班\\u009b1m\n"), std::string::npos) << block.out;

    Write("t.csv", "班级,数学\n一\x1b]0;x\x07班\xc2\x9b,85\n");
    const Outcome json = Run({"--column", "数学", "--group", "班级", "--json", "t.csv"});
    EXPECT_EQ(json.status, 0) << json.err;
    EXPECT_EQ(json.out.rfind("[{\"unit\":\"一\\u001b]0;x\\u0007班\\u009b\",", 0), 0u) << json.out;
    for (const std::string& text : {block.out, json.out}) {
        EXPECT_EQ(text.find_first_of("\x1b\x07"), std::string::npos) << text;
        EXPECT_EQ(text.find("\xc2\x9b"), std::string::npos) << text;
    }
    Write("out.json", json.out);
    const Outcome parsed = RunProcess({"/usr/bin/python3", "-c", "import json; json.load(open('out.json'))"}, Options());
    EXPECT_EQ(parsed.status, 0) << parsed.err;
}

} // namespace
} // namespace tallimer
