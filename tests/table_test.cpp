// What the table reader keeps between its two passes, and that keeping it
// changes no figure; what an input must still hold at the second pass.

#include "cli/input.h"
#include "cli/score_lines.h"
#include "cli/score_log.h"
#include "cli/table.h"
#include "folder_test.h"

#include "base/gbk.h"
#include "sheet/statistics.h"

#include <algorithm>
#include <array>
#include <bit>
#include <chrono>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <variant>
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

// A long entry never runs past its chunk's end: with three words left it
// takes a new chunk, which a budget of one chunk does not allow.
TEST(ScoreLogTest, ALongEntryTakesANewChunkWhenThreeWordsAreLeft)
{
    for (const std::uint64_t chunks : {1u, 2u}) {
        std::vector<std::pair<std::size_t, double>> added(ScoreLog::kChunkBytes / sizeof(std::uint32_t) - 3, {0, 85});
        added.emplace_back(1, -3.5); // four words
        added.emplace_back(2, 60);
        ScoreLog log(chunks * ScoreLog::kChunkBytes);
        for (const auto& [group, x] : added)
            log.Add(group, x);
        ASSERT_EQ(log.kept(), chunks == 2) << chunks << " chunks";
        if (log.kept()) {
            EXPECT_EQ(Replayed(log), added);
        }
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

// What a table gives: each group's unit and texts, or the error's message.
// Each group's unit, its texts and its absent students; or the message.
struct Group {
    std::string first; // the unit
    ResultTexts second;
    std::uint64_t absent = 0;
    bool operator==(const Group&) const = default;
};
using Outcome = std::variant<std::vector<Group>, std::string>;

class TableTest : public FolderTest {
protected:
    Outcome Compute(const std::string& name, TableOptions options)
    {
        std::deque<Input> inputs;
        inputs.emplace_back((dir_ / name).string());
        return Compute(inputs, std::move(options));
    }

    Outcome Compute(std::deque<Input>& inputs, TableOptions options)
    {
        if (options.column.empty())
            options.column = "数学";
        try {
            std::vector<Group> out;
            for (const GroupFigures& group : ComputeTable(inputs, options, '.'))
                out.push_back({group.unit, FormatFigures(group.figures, '.'), group.absent});
            return out;
        } catch (const std::exception& e) {
            return std::string(e.what());
        }
    }

    // The same, the table's bytes written into a FIFO of its name by
    // another thread, as a pipe hands them to the tool.
    Outcome ComputeFromPipe(const std::string& name, const TableOptions& options)
    {
        const std::filesystem::path path = dir_ / name;
        const std::string bytes = Read(path);
        std::filesystem::remove(path);
        if (mkfifo(path.c_str(), 0600) != 0) {
            ADD_FAILURE() << "mkfifo: " << std::strerror(errno);
            return std::string();
        }
        // A reader that stops early closes the FIFO: the writer's next
        // write fails with EPIPE (SIGPIPE is ignored) and it ends.
        std::signal(SIGPIPE, SIG_IGN);
        std::thread writer([&] {
            const int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC);
            for (std::size_t at = 0; fd >= 0 && at < bytes.size();) {
                // Uneven writes, as a writer hands out what it has.
                const ssize_t wrote = write(fd, bytes.data() + at, std::min<std::size_t>(bytes.size() - at, 70001));
                if (wrote <= 0)
                    break;
                at += static_cast<std::size_t>(wrote);
            }
            if (fd >= 0)
                close(fd);
        });
        const Outcome outcome = Compute(name, options);
        writer.join();
        std::filesystem::remove(path);
        Write(name, bytes);
        return outcome;
    }

    // A pipe that goes on without end after a table's start, as a device of
    // zeros does: what the run says, and how many bytes its writer got out
    // before the run closed the pipe (up to 48 MiB, then the pipe is held
    // open for a few seconds without more).
    std::pair<Outcome, std::uint64_t> ComputeFromEndlessPipe(const std::string& start, const TableOptions& options)
    {
        const std::filesystem::path path = dir_ / "t.csv";
        if (mkfifo(path.c_str(), 0600) != 0) {
            ADD_FAILURE() << "mkfifo: " << std::strerror(errno);
            return {std::string(), 0};
        }
        std::signal(SIGPIPE, SIG_IGN);
        std::uint64_t written = 0;
        std::thread writer([&] {
            const int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC);
            if (fd < 0)
                return;
            bool closed = write(fd, start.data(), start.size()) <= 0;
            written = start.size();
            const std::string zeros(std::size_t{64} << 10, '\0');
            while (!closed && written < (std::uint64_t{48} << 20)) {
                const ssize_t wrote = write(fd, zeros.data(), zeros.size());
                closed = wrote <= 0;
                written += closed ? 0 : static_cast<std::uint64_t>(wrote);
            }
            for (int i = 0; i < 100 && !closed; ++i) {
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                closed = write(fd, zeros.data(), 1) <= 0;
            }
            close(fd);
        });
        const Outcome outcome = Compute("t.csv", options);
        writer.join();
        std::filesystem::remove(path);
        return {outcome, written};
    }

    static TableOptions Grouped(std::optional<std::uint64_t> keptScoresLimit = std::nullopt)
    {
        TableOptions options;
        options.group = "班级";
        options.keptScoresLimit = keptScoresLimit;
        options.partBytes = UINT64_MAX; // one part: the plain reading
        return options;
    }

    static TableOptions InParts(std::uint64_t bytes, std::optional<std::uint64_t> keptScoresLimit = std::nullopt)
    {
        TableOptions options = Grouped(keptScoresLimit);
        options.partBytes = bytes;
        return options;
    }
};

// A table of n rows over the given classes, each class first met at a
// random row, scores of every form; every seventh row holds a quoted cell
// with line breaks when breaks is set.
std::string MakeTable(int rows, int classes, bool breaks, unsigned seed)
{
    std::string table = "班级,姓名,数学,语文\r\n";
    std::mt19937 random(seed);
    for (int row = 0; row < rows; ++row) {
        const int tenths = static_cast<int>(random() % 1200);
        std::string score = std::to_string(tenths / 10) + (tenths % 3 ? "." + std::to_string(tenths % 10) : "");
        if (random() % 11 == 0)
            score = "\"" + std::to_string(-tenths) + ".25\""; // no short form
        else if (random() % 13 == 0)
            score = ""; // absent
        else if (random() % 17 == 0)
            score = random() % 2 ? "缺考" : " 免考 "; // absent too
        else if (random() % 19 == 0)
            score = "８" + std::to_string(tenths % 10) + "．５"; // full-width
        const std::string name = breaks && row % 7 == 0 ? "\"张\n三\r\n\"" : "李四";
        table += "\"" + std::to_string(random() % static_cast<unsigned>(classes)) + " 班\"," + name + "," + score +
                 ",1\r\n";
    }
    return table;
}

// Classes whose bytes a short key holds alike (a key keeps some of a
// short cell's bytes, in overlapping words) are told apart by their length.
TEST_F(TableTest, ClassesThatDifferOnlyInLengthAreGroupsOfTheirOwn)
{
    const std::vector<std::string> classes = {"1", "11", "111", "1111", "11111", "11111111", "111111111"};
    std::string table = "班级,数学\n";
    for (const std::string& unit : classes)
        table += unit + "," + std::to_string(unit.size()) + "\n";
    table += "1,3\n";
    Write("t.csv", table);
    const Outcome outcome = Compute("t.csv", Grouped());
    ASSERT_EQ(outcome.index(), 0u) << std::get<1>(outcome);
    const auto& groups = std::get<0>(outcome);
    ASSERT_EQ(groups.size(), classes.size());
    for (std::size_t i = 0; i < classes.size(); ++i) {
        EXPECT_EQ(groups[i].first, classes[i]);
        EXPECT_EQ(ResultText(groups[i].second, Result::zf), std::to_string(i == 0 ? 4 : classes[i].size()))
            << classes[i];
    }
}

// A table that holds characters of four UTF-8 bytes is UTF-8: an emoji, a
// rare CJK character, and the first and last code points of four bytes.
TEST_F(TableTest, FourByteCharactersAreUtf8)
{
    for (const char* unit : {"\U0001F600", "\U00020000", "\U00010000", "\U0010FFFF"}) {
        Write("t.csv", std::string("班级,数学\n") + unit + ",85\n");
        const Outcome outcome = Compute("t.csv", Grouped());
        ASSERT_EQ(outcome.index(), 0u) << unit << ": " << std::get<1>(outcome);
        ASSERT_EQ(std::get<0>(outcome).size(), 1u);
        EXPECT_EQ(std::get<0>(outcome)[0].first, unit);
    }
}

// A table read twice, when the scores may not be kept, gives the figures
// that keeping them gives: with few groups and with more than a word holds.
TEST_F(TableTest, ReadingTwiceGivesWhatKeepingGives)
{
    for (const int groups : {7, 5000}) {
        Write("t.csv", MakeTable(60000, groups, false, static_cast<unsigned>(groups)));
        const Outcome kept = Compute("t.csv", Grouped());
        ASSERT_EQ(std::get<0>(kept).size(), static_cast<std::size_t>(groups));
        EXPECT_EQ(kept, Compute("t.csv", Grouped(0))) << groups << " groups";
    }
}

// A file, or a pipe, read in parts on several threads gives what one plain
// reading gives, wherever the parts start: in a quoted cell's line breaks
// or not, with classes first met in any part, in UTF-8 (with a mark or
// without) or in GBK (found at once, or only in a late part), the scores
// kept or read
// twice.
TEST_F(TableTest, PartsGiveWhatOneReadingGives)
{
    // GBK whose first bytes past ASCII stand far into the file.
    std::string lateGbk = "class,math\n";
    for (int row = 0; row < 40000; ++row)
        lateGbk += (row < 30000 ? "A" + std::to_string(row % 9) : EncodeGbk("班" + std::to_string(row % 5))) + "," +
                   std::to_string(row % 1000) + "." + std::to_string(row % 7) + "\n";
    const struct {
        const char* name;
        std::string bytes;
        const char* column;
        const char* group;
    } tables[] = {
        {"plain", MakeTable(30000, 300, false, 1), "数学", "班级"},
        {"breaks", MakeTable(30000, 40, true, 2), "数学", "班级"},
        {"mark", "\xEF\xBB\xBF" + MakeTable(20000, 3000, false, 3), "数学", "班级"},
        {"gbk", EncodeGbk(MakeTable(20000, 50, true, 4)), "数学", "班级"},
        {"late gbk", lateGbk, "math", "class"},
        // A UTF-8 sequence cut off by the end: the file is GBK.
        // (The header is GBK too: the columns are given by number.)
        {"cut at the end", MakeTable(20000, 50, false, 5) + "\"1 班\",x,1,1\xE6\x95", "3", "1"},
    };
    for (const auto& table : tables) {
        Write("t.csv", table.bytes);
        TableOptions options = Grouped();
        options.column = table.column;
        options.group = table.group;
        options.header = true;
        const Outcome plain = Compute("t.csv", options);
        ASSERT_EQ(plain.index(), 0u) << table.name << ": " << std::get<1>(plain);
        for (const std::uint64_t bytes : {4096u, 65536u, 400000u}) {
            options.partBytes = bytes;
            options.keptScoresLimit.reset();
            EXPECT_EQ(Compute("t.csv", options), plain) << table.name << " in parts of " << bytes;
            EXPECT_EQ(ComputeFromPipe("t.csv", options), plain) << table.name << " from a pipe in parts of " << bytes;
            options.keptScoresLimit = 0;
            EXPECT_EQ(Compute("t.csv", options), plain) << table.name << " in parts of " << bytes << ", read twice";
        }
    }
    // The late GBK table's classes are read as GBK.
    Write("t.csv", lateGbk);
    TableOptions options = InParts(4096);
    options.column = "math";
    options.group = "class";
    const Outcome late = Compute("t.csv", options);
    ASSERT_EQ(late.index(), 0u);
    EXPECT_EQ(std::get<0>(late).back().first, "班4");
}

// An exam table: 班级, 姓名, 考生编号 (numbers past any full mark), three
// subjects and a 备注 column that is blank but for a number in the first
// rows and a word near the end;
// with bad, when 语文 holds a text in a few rows.
std::string MakeExam(int rows, int classes, bool bad, unsigned seed)
{
    std::string table = "班级,姓名,考生编号,数学,语文,英语,备注\n";
    std::mt19937 random(seed);
    const auto score = [&] {
        const int tenths = static_cast<int>(random() % 1500);
        if (random() % 23 == 0)
            return std::string("缺考");
        return std::to_string(tenths / 10) + (tenths % 3 ? "." + std::to_string(tenths % 10) : "");
    };
    for (int row = 0; row < rows; ++row) {
        table += std::to_string(random() % static_cast<unsigned>(classes)) + "班,张三," +
                 std::to_string(20260000 + row) + ",";
        table += score() + "," + (bad && row % 9000 == 17 ? std::string("请假") : score()) + "," + score() + ",";
        table += row < 5 ? "1\n" : row == rows - 3 ? "转学\n" : "\n";
    }
    return table;
}

// Several columns read at once give each column's figures as a reading of
// it alone gives them, and the whole grade's as a reading without the
// group column does: read plainly or in parts, the scores kept or read
// twice. A column with bad cells has its own problems, and the others are
// still read. Every column of scores is found in the same reading, though
// a cell that says a column is none stands in a late part.
TEST_F(TableTest, SeveralColumnsInOneReadingGiveWhatEachAloneGives)
{
    const auto alone = [&](const std::string& column, bool grouped, TableOptions options) {
        options.column = column;
        if (!grouped)
            options.group.reset();
        return Compute("t.csv", options);
    };
    for (const bool bad : {false, true}) {
        Write("t.csv", MakeExam(30000, 40, bad, bad ? 7u : 8u));
        const std::vector<std::string> subjects = {"数学", "语文", "英语"};
        std::vector<Outcome> grouped;
        std::vector<Outcome> whole;
        for (const std::string& subject : subjects) {
            grouped.push_back(alone(subject, true, Grouped()));
            whole.push_back(alone(subject, false, Grouped()));
        }
        ASSERT_EQ(grouped[1].index(), bad ? 1u : 0u);
        for (const std::uint64_t bytes : {UINT64_MAX, std::uint64_t{4096}, std::uint64_t{65536}}) {
            for (const std::optional<std::uint64_t> kept : {std::optional<std::uint64_t>(), std::optional<std::uint64_t>(0)}) {
                for (const bool all : {false, true}) {
                    const std::string how = std::string(bad ? "bad, " : "") + (all ? "all" : "named") +
                                            ", in parts of " + std::to_string(bytes) +
                                            (kept ? ", read twice" : "");
                    TableOptions options = Grouped(kept);
                    options.partBytes = bytes;
                    std::vector<std::string> notes;
                    options.notes = &notes;
                    ColumnRequest request;
                    request.given = all ? std::vector<std::string>{} : subjects;
                    request.all = all;
                    request.wholeGrade = true;
                    std::deque<Input> inputs;
                    inputs.emplace_back((dir_ / "t.csv").string());
                    const std::vector<ColumnFigures> columns = ComputeColumns(inputs, options, request, '.');
                    // A text in 语文 says it is no column of scores.
                    const std::vector<std::size_t> read =
                        all && bad ? std::vector<std::size_t>{0, 2} : std::vector<std::size_t>{0, 1, 2};
                    ASSERT_EQ(columns.size(), read.size()) << how;
                    for (std::size_t c = 0; c < read.size(); ++c) {
                        const std::size_t i = read[c];
                        const ColumnFigures& column = columns[c];
                        EXPECT_EQ(column.name, subjects[i]) << how;
                        if (!column.problems.empty()) {
                            EXPECT_EQ(Outcome(column.problems), grouped[i]) << how << ": " << subjects[i];
                            continue;
                        }
                        std::vector<Group> groups;
                        for (const GroupFigures& group : column.groups)
                            groups.push_back({group.unit, FormatFigures(group.figures, '.'), group.absent});
                        EXPECT_EQ(Outcome(groups), grouped[i]) << how << ": " << subjects[i];
                        ASSERT_TRUE(column.whole.has_value()) << how;
                        const Group all_{"", FormatFigures(column.whole->figures, '.'), column.whole->absent};
                        EXPECT_EQ(Outcome(std::vector<Group>{all_}), whole[i]) << how << ": " << subjects[i];
                    }
                    if (all) {
                        ASSERT_EQ(notes.size(), 1u) << how;
                        EXPECT_EQ(notes[0], bad ? "the subjects: 数学, 英语" : "the subjects: 数学, 语文, 英语") << how;
                    }
                }
            }
        }
    }
}

// A column given by number, beside one given by name, is read under the
// header the name finds; each column's full mark is decided by its name
// before any score is taken.
TEST_F(TableTest, ColumnsByNumberAndByNameShareTheHeader)
{
    Write("t.csv", "成绩表\n班级,语文,数学\n一班,120,95\n一班,90,105\n二班,135,缺考\n");
    TableOptions options = Grouped();
    ColumnRequest request;
    request.given = {"2", "数学"};
    request.fullMark = [](const std::string&, const std::string& name) { return name == "语文" ? 150 : 120; };
    std::deque<Input> inputs;
    inputs.emplace_back((dir_ / "t.csv").string());
    const std::vector<ColumnFigures> columns = ComputeColumns(inputs, options, request, '.');
    ASSERT_EQ(columns.size(), 2u);
    EXPECT_EQ(columns[0].name, "语文");
    EXPECT_EQ(columns[0].fullMark, 150);
    EXPECT_EQ(columns[1].fullMark, 120);
    for (const ColumnFigures& column : columns)
        ASSERT_EQ(column.problems, "") << column.name;
    ASSERT_EQ(columns[0].groups.size(), 2u);
    // Under 语文's own full mark of 150, 120 and 135 are of the third and
    // second bands; under 120 both would be of the top one.
    EXPECT_EQ(columns[0].groups[0].figures.bands[2], 1);
    EXPECT_EQ(columns[0].groups[1].figures.bands[1], 1);
    EXPECT_EQ(columns[1].groups[1].absent, 1u);
    EXPECT_EQ(columns[1].groups[0].figures.n, 2);
}

// A table from a pipe decides its encoding as the same file does,
// whatever stands past ASCII in it and wherever (in a later piece, or with
// too few bytes past ASCII in a piece to tell), and its figures are the
// file's.
TEST_F(TableTest, APipeDecidesItsEncodingAsTheFileDoes)
{
    // Past the first of the input's pieces.
    std::string rows;
    for (int row = 0; rows.size() < 3 * Input::kPieceSize / 2; ++row)
        rows += "A" + std::to_string(row % 9) + "," + std::to_string(row % 1000) + "." + std::to_string(row % 7) + "\n";
    const std::string ascii = "class,math\n" + rows;
    std::string tail;
    for (int row = 0; row < 1000; ++row)
        tail += "B" + std::to_string(row % 3) + "," + std::to_string(row % 100) + "\n";
    const struct {
        const char* name;
        std::string bytes;
        const char* lastUnit;
    } tables[] = {
        {"ASCII throughout", ascii, "A8"},
        {"GBK after ASCII", ascii + EncodeGbk("班1,90\n") + tail, "班1"},
        {"UTF-8 after ASCII", ascii + "一班二班三班,60\n" + tail, "一班二班三班"},
        // Two bytes past ASCII tell nothing yet; the GBK after them does.
        {"a little UTF-8, then GBK", ascii + "\xC3\xA9,80\n" + rows + EncodeGbk("班2,70\n"), "班2"},
        // Nothing more past ASCII: the text is UTF-8 at its end.
        {"a little UTF-8 to the end", ascii + "\xC3\xA9,80\n" + tail, "é"},
    };
    for (const auto& table : tables) {
        Write("t.csv", table.bytes);
        TableOptions options = Grouped();
        options.column = "math";
        options.group = "class";
        const Outcome plain = Compute("t.csv", options);
        ASSERT_EQ(plain.index(), 0u) << table.name << ": " << std::get<1>(plain);
        EXPECT_TRUE(std::any_of(std::get<0>(plain).begin(), std::get<0>(plain).end(),
                                [&](const Group& group) { return group.first == table.lastUnit; }))
            << table.name;
        for (const std::uint64_t bytes : {UINT64_MAX, std::uint64_t{65536}}) {
            options.partBytes = bytes;
            EXPECT_EQ(ComputeFromPipe("t.csv", options), plain) << table.name << ", parts of " << bytes;
        }
    }
}

// A pipe that goes on with NUL bytes and no line end (a device without
// end) stops the run at once, however it is read, in parts or not, its
// encoding decided or not: its copy ends with the first zeros.
TEST_F(TableTest, APipeWithoutEndStopsAtItsFirstNulByte)
{
    std::string rows;
    for (int row = 0; rows.size() < 100000; ++row)
        rows += "A" + std::to_string(row % 9) + "," + std::to_string(row % 100) + "\n";
    for (const char* before : {"", "\xC3\xA9,80\n"}) // a little UTF-8 leaves the encoding open
        for (const std::uint64_t bytes : {UINT64_MAX, std::uint64_t{4096}}) {
            SCOPED_TRACE(std::string(before) + " in parts of " + std::to_string(bytes));
            TableOptions options = InParts(bytes);
            options.column = "math";
            options.group = "class";
            const auto [outcome, written] = ComputeFromEndlessPipe("class,math\n" + (before + rows), options);
            ASSERT_EQ(outcome.index(), 1u);
            EXPECT_NE(std::get<1>(outcome).find("the row holds a NUL byte"), std::string::npos)
                << std::get<1>(outcome);
            EXPECT_LT(written, std::uint64_t{16} << 20);
        }
}

// A pipe's first piece, which its reader takes whole, ends inside a row:
// the parts start at the next line end, or, where that ends no row (in a
// quoted cell's line breaks), the reader reads the pipe on itself.
TEST_F(TableTest, APipesPartsStartAtTheFirstRowEndAfterItsFirstPiece)
{
    for (const bool breaks : {false, true}) {
        Write("t.csv", MakeTable(150000, 500, breaks, 8));
        ASSERT_GT(std::filesystem::file_size(dir_ / "t.csv"), 3 * Input::kPieceSize);
        const Outcome plain = Compute("t.csv", Grouped());
        ASSERT_EQ(plain.index(), 0u) << std::get<1>(plain);
        EXPECT_EQ(ComputeFromPipe("t.csv", InParts(Input::kPieceSize + 1000)), plain) << breaks;
    }
}

// A part that starts on a line break inside a quoted cell is not taken,
// even where the rest of it reads as rows: here, read from the start, the
// row after the cell has a stray quote.
TEST_F(TableTest, APartThatStartsInsideAQuotedCellIsNotTaken)
{
    std::string table = "班级,数学\n"; // 14 bytes
    for (int row = 0; row < 1020; ++row)
        table += "G,1\n";
    ASSERT_EQ(table.size(), 4094u);
    table += "\"A\n\",50\nB\",60\n"; // the first line end past 4096 is inside the quotes
    for (int row = 0; row < 3000; ++row)
        table += "G,2\n";
    Write("t.csv", table);
    const Outcome plain = Compute("t.csv", Grouped());
    ASSERT_EQ(plain, Outcome((dir_ / "t.csv").string() + ":1024: a quote is not closed, or stands inside a cell"));
    EXPECT_EQ(Compute("t.csv", InParts(4096)), plain);
    EXPECT_EQ(ComputeFromPipe("t.csv", InParts(4096)), plain);
}

// Summary rows far into a table (a class's 平均分 with the class filled in,
// the grade's under no class, 年级平均 standing as a class), in a plain
// reading, in parts (which leave such a part to the plain reading) and
// from a pipe, are passed over: the figures are those of the table
// without them, and one note names them all by line.
TEST_F(TableTest, SummaryRowsArePassedOverHoweverTheTableIsRead)
{
    const std::string clean = MakeTable(30000, 20, false, 9);
    const std::size_t late = clean.find("\r\n", clean.size() * 3 / 4) + 2;
    const std::string rows = "\"3 班\",平均分,85.5,1\r\n,年级平均,77,1\r\n年级平均,,80,1\r\n";
    std::string table = clean;
    table.insert(late, rows);
    const auto line = static_cast<std::uint64_t>(std::count(clean.begin(), clean.begin() + static_cast<std::ptrdiff_t>(late), '\n')) + 1;
    Write("t.csv", clean);
    const Outcome expected = Compute("t.csv", Grouped());
    ASSERT_EQ(expected.index(), 0u);
    Write("t.csv", table);
    const std::string note = (dir_ / "t.csv").string() + ": passed over 3 summary rows: line " + std::to_string(line) +
                             " 平均分, line " + std::to_string(line + 1) + " 年级平均, line " +
                             std::to_string(line + 2) + " 年级平均";
    for (const std::uint64_t bytes : {UINT64_MAX, std::uint64_t{4096}, std::uint64_t{65536}})
        for (const bool pipe : {false, true}) {
            SCOPED_TRACE(std::to_string(bytes) + (pipe ? " from a pipe" : ""));
            std::vector<std::string> warnings;
            TableOptions options = InParts(bytes);
            options.warnings = &warnings;
            EXPECT_EQ(pipe ? ComputeFromPipe("t.csv", options) : Compute("t.csv", options), expected);
            EXPECT_EQ(warnings, std::vector<std::string>{note});
        }
}

// A row that stops the run in a late part is named as one reading names it.
TEST_F(TableTest, ErrorsInLatePartsAreNamedByTheirLines)
{
    const std::string table = MakeTable(30000, 20, true, 6);
    const std::size_t late = table.find("\r\n", table.size() * 3 / 4) + 2;
    const struct {
        const char* name;
        std::string insert;
    } faults[] = {
        {"bad cell", "\"1 班\",x,9x,1\r\n"},
        {"short row", "\"1 班\",x\r\n"},
        {"stray quote", "\"1 班\",x\"y,1,1\r\n"},
        {"unclosed quote", "\"1 班\",\"x,1,1\r\n"},
        {"long row", "\"1 班\",x,1,1,\"x\"\r\n"},
        {"an empty class", ",x,1,1\r\n"},
    };
    for (const auto& fault : faults) {
        // Far into the file, and as its last row, without a line end.
        for (const bool last : {false, true}) {
            std::string bytes = table;
            if (last)
                bytes += fault.insert.substr(0, fault.insert.size() - 2);
            else
                bytes.insert(late, fault.insert);
            Write("t.csv", bytes);
            const Outcome plain = Compute("t.csv", Grouped());
            ASSERT_EQ(plain.index(), 1u) << fault.name;
            EXPECT_NE(std::get<1>(plain).find("t.csv:"), std::string::npos) << std::get<1>(plain);
            for (const std::uint64_t bytes : {4096u, 65536u}) {
                EXPECT_EQ(Compute("t.csv", InParts(bytes)), plain)
                    << fault.name << (last ? " at the end" : "") << " in parts of " << bytes;
                EXPECT_EQ(ComputeFromPipe("t.csv", InParts(bytes)), plain)
                    << fault.name << (last ? " at the end" : "") << " from a pipe in parts of " << bytes;
            }
        }
    }
}

// Every bad cell and row of a table is named, in file order, however the
// file is read: the first twenty, then how many more.
TEST_F(TableTest, EveryProblemIsNamedInFileOrder)
{
    std::string table = MakeTable(30000, 20, false, 7);
    std::vector<std::size_t> at;
    for (int i = 1; i <= 25; ++i)
        at.push_back(table.find("\r\n", table.size() * static_cast<std::size_t>(i) / 27) + 2);
    for (std::size_t i = at.size(); i-- > 0;)
        table.insert(at[i], i % 3 == 0 ? "\"1 班\",x,x" + std::to_string(i) + ",1\r\n"
                            : i % 3 == 1 ? ",x,1,1\r\n"
                                         : "\"1 班\",x,1,1,1\r\n");
    Write("t.csv", table);
    const Outcome plain = Compute("t.csv", Grouped());
    ASSERT_EQ(plain.index(), 1u);
    const std::string& message = std::get<1>(plain);
    EXPECT_EQ(std::count(message.begin(), message.end(), '\n'), 20) << message;
    EXPECT_TRUE(message.ends_with("\n… and 5 more")) << message;
    EXPECT_NE(message.find("column 数学: 'x0' is not a valid floating point value."), std::string::npos);
    EXPECT_NE(message.find("column 班级 is empty: a summary row?"), std::string::npos);
    EXPECT_NE(message.find("the row has 5 cells, the header 4"), std::string::npos);
    // In file order: the lines named go up.
    std::uint64_t last = 0;
    for (std::size_t from = 0; (from = message.find("t.csv:", from)) != std::string::npos; ++from) {
        const std::uint64_t line = std::stoull(message.substr(from + 6));
        EXPECT_GT(line, last);
        last = line;
    }
    for (const std::uint64_t bytes : {4096u, 65536u}) {
        EXPECT_EQ(Compute("t.csv", InParts(bytes)), plain) << "in parts of " << bytes;
        EXPECT_EQ(ComputeFromPipe("t.csv", InParts(bytes)), plain) << "from a pipe in parts of " << bytes;
    }
}

// A table whose first bytes past ASCII stand past the reader's first
// piece is read again from its start as GB18030, once the rows of that
// piece are taken: the absent students of those rows count once. The GBK
// bytes are iconv's (iconv -f UTF-8 -t GB18030): 班 B0 E0, 缺考 C8 B1 BF BC.
TEST_F(TableTest, AbsentStudentsCountOnceWhenATableTurnsOutGb18030)
{
    std::string table = "class,math\n";
    std::uint64_t scores = 0;
    std::uint64_t absent = 0;
    for (int row = 0; table.size() <= Input::kPieceSize + 1000; ++row) {
        const bool isAbsent = row % 4 == 3;
        table += isAbsent ? "A,\n" : "A,85\n";
        ++(isAbsent ? absent : scores);
    }
    const std::string unit = "\xB0\xE0"; // 班
    table += unit + ",90\n" + unit + ",\xC8\xB1\xBF\xBC\n" + unit + ",\nA,\n";
    const auto pastAscii = [](char c) { return (static_cast<unsigned char>(c) & 0x80) != 0; };
    ASSERT_GT(std::find_if(table.begin(), table.end(), pastAscii) - table.begin(),
              static_cast<std::ptrdiff_t>(Input::kPieceSize));
    Write("t.csv", table);
    TableOptions options = Grouped();
    options.column = "math";
    options.group = "class";
    const Outcome outcome = Compute("t.csv", options);
    ASSERT_EQ(outcome.index(), 0u) << std::get<1>(outcome);
    const std::vector<Group>& groups = std::get<0>(outcome);
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[0].first, "A");
    EXPECT_EQ(ResultText(groups[0].second, Result::ckrs), std::to_string(scores));
    EXPECT_EQ(groups[0].absent, absent + 1);
    EXPECT_EQ(groups[1].first, "班");
    EXPECT_EQ(ResultText(groups[1].second, Result::ckrs), "1");
    EXPECT_EQ(groups[1].absent, 2u);
}

// Where the first pass kept the scores of one input and gave up on
// another's (past the limit of one chunk), the second pass reads every
// input again, in either order, and the variance is that of all the
// scores. Worked out by hand: 80.25 and 90.25 as many times each have the
// mean 85.25 and the variance 25 exactly.
TEST_F(TableTest, ASecondPassTakesEveryInputWhenOneLogGaveUp)
{
    constexpr int kRows = 300000;
    // Two decimals: four words a score in the log, past one chunk.
    static_assert(std::uint64_t{kRows} * 4 * sizeof(std::uint32_t) > ScoreLog::kChunkBytes);
    std::string big = "班级,数学\n";
    for (int row = 0; row < kRows; ++row)
        big += row % 2 ? "A,90.25\n" : "A,80.25\n";
    Write("big.csv", big);
    Write("small.csv", "班级,数学\nA,80.25\nA,90.25\nB,60\n");
    const ResultTexts a = {"300002", "25575170.5", "85.25", "100", "90.25", "80.25", "25", "5",
                           "0", "150001", "150001", "0", "0", "0"};
    const ResultTexts b = {"1", "60", "60", "100", "60", "60", "0", "0", "0", "0", "0", "0", "1", "0"};
    const std::vector<std::pair<std::string, ResultTexts>> expected = {{"A", a}, {"B", b}};
    for (const bool bigFirst : {true, false}) {
        std::deque<Input> inputs;
        for (const char* name : bigFirst ? std::array{"big.csv", "small.csv"} : std::array{"small.csv", "big.csv"})
            inputs.emplace_back((dir_ / name).string());
        SCOPED_TRACE(bigFirst ? "the big table first" : "the small table first");
        const Outcome outcome = Compute(inputs, Grouped(ScoreLog::kChunkBytes));
        ASSERT_EQ(outcome.index(), 0u) << std::get<1>(outcome);
        const std::vector<Group>& groups = std::get<0>(outcome);
        ASSERT_EQ(groups.size(), expected.size());
        for (std::size_t i = 0; i < groups.size(); ++i) {
            EXPECT_EQ(groups[i].first, expected[i].first);
            EXPECT_EQ(groups[i].second, expected[i].second) << groups[i].first;
            EXPECT_EQ(groups[i].absent, 0u);
        }
    }
}

using InputTest = FolderTest;

// A file cut short between the passes, even to one of as many lines, is
// an error: its second pass would give other figures with no word.
TEST_F(InputTest, AFileCutShortBetweenThePassesIsAnError)
{
    const std::filesystem::path path = Write("scores.txt", "85\n90.5\n77\n");
    std::deque<Input> inputs;
    inputs.emplace_back(path.string());
    Scores scores(inputs, '.');
    bool cut = false;
    try {
        ComputeFigures([&](auto& take) {
            scores(take);
            if (!std::exchange(cut, true))
                std::filesystem::resize_file(path, 9); // "85\n90.5\n7"
        });
        ADD_FAILURE() << "no error";
    } catch (const InputError& e) {
        EXPECT_EQ(e.reason(), "changed while it was read");
    }
}

} // namespace
} // namespace tallimer::cli
