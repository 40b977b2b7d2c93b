#include "record/gbk.h"
#include "record/record.h"
#include "record/record_file.h"
#include "sheet/errors.h"
#include "tests/folder_test.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/resource.h>

namespace tallimer {
namespace {

namespace fs = std::filesystem;

std::string Hex(std::string_view bytes)
{
    std::string text;
    char part[4];
    for (unsigned char c : bytes) {
        std::snprintf(part, sizeof part, "%02X ", c);
        text += part;
    }
    if (!text.empty())
        text.pop_back();
    return text;
}

TEST(EncodeGbk, MatchesTheCodePageBytes)
{
    const std::pair<std::string, std::string> cases[] = {
        {"计算时间：", "BC C6 CB E3 CA B1 BC E4 A3 BA"},
        {"—", "A1 AA"},
        {"单位名称：一班", "B5 A5 CE BB C3 FB B3 C6 A3 BA D2 BB B0 E0"},
        {"Tallimer 85.5\r\n", "54 61 6C 6C 69 6D 65 72 20 38 35 2E 35 0D 0A"},
        {"😀", "3F"},              // no GBK form
        {"a\xff" "b", "61 3F 62"},  // malformed UTF-8
        {"\xe8\xae", "3F 3F"},      // cut-off sequence
        {"\xed\xa0\x80", "3F 3F 3F"}, // a surrogate is no character
        {"", ""},
    };
    for (const auto& [text, bytes] : cases)
        EXPECT_EQ(Hex(EncodeGbk(text)), bytes) << "text: " << text;
}

ResultTexts FullResults()
{
    Sheet sheet;
    sheet.items = {"58", "61.5", "73", "88", "92", "100", "45"};
    Recalculate(sheet);
    return sheet.results;
}

TEST(ReportBlock, LinesOfAFullAndAnEmptySheet)
{
    const ReportBlock full = {
        "", "计算时间：2010-7-5 8:03:09", "", "单位名称：一班",
        "参考人数：7", "总    分：517.5", "平 均 分：73.9285714285714",
        "及 格 率：71.4285714285714", "最 高 分：100", "最 低 分：45",
        "方    差：350.030612244898", "标 准 差：18.7091050626399", "",
        "     [分数段]", "100分及以上：1", "90--100分  ：1", "80--90分   ：1",
        "70--80分   ：1", "60--70分   ：1", "60分以下   ：2",
        "————————————————", "",
    };
    EXPECT_EQ(MakeReportBlock(FullResults(), "一班", "2010-7-5 8:03:09"), full);

    const ReportBlock empty = {
        "", "计算时间：7/5/10", "", "单位名称：", "参考人数：", "总    分：",
        "平 均 分：", "及 格 率：", "最 高 分：", "最 低 分：", "方    差：",
        "标 准 差：", "", "     [分数段]", "100分及以上：", "90--100分  ：",
        "80--90分   ：", "70--80分   ：", "60--70分   ：", "60分以下   ：",
        "————————————————", "",
    };
    EXPECT_EQ(MakeReportBlock(ResultTexts{}, "", "7/5/10"), empty);
}

TEST(ReportBlock, LineBreaksInTheUnitNameCannotSplitTheBlock)
{
    const ReportBlock block = MakeReportBlock(ResultTexts{}, "一\r\n班", "t");
    EXPECT_EQ(block[3], "单位名称：一  班");
}

TEST(RecordFileBytes, GbkWithCrLfAfterEveryLine)
{
    const std::string bytes = RecordFileBytes({"计算时间：", "", "————————————————"});
    EXPECT_EQ(Hex(bytes), "BC C6 CB E3 CA B1 BC E4 A3 BA 0D 0A 0D 0A " +
                              [] {
                                  std::string dashes;
                                  for (int i = 0; i < 16; ++i)
                                      dashes += "A1 AA ";
                                  return dashes;
                              }() + "0D 0A");
}

TEST(RecordHeader, FourLines)
{
    const std::vector<std::string> header = RecordHeader();
    ASSERT_EQ(header.size(), 4u);
    EXPECT_EQ(header[0], "Tallimer");
    EXPECT_EQ(header[1].rfind("软件制作：", 0), 0u);
    EXPECT_EQ(header[1].substr(header[1].size() - std::string("  E-mail：").size()), "  E-mail：");
    EXPECT_EQ(header[3], std::string(39, '*'));
}

TEST(TimeStamp, RegionalConventions)
{
    RegionalSettings prc = ChinesePrcSettings();
    RegionalSettings defaults = DefaultRegionalSettings();
    RegionalSettings leading = defaults;
    leading.hourLeadingZero = true;
    leading.timeSeparator = ".";
    leading.dateSeparator = "-";
    RegionalSettings before = prc;
    before.twelveHour = true;
    before.amPmBeforeTime = true;
    RegionalSettings quoted = defaults;
    quoted.shortDate = "yyyy\"年\"m\"月\"d\"日\"";
    quoted.twelveHour = false;

    struct Case {
        LocalTime time;
        const RegionalSettings* settings;
        std::string expected;
    };
    const Case cases[] = {
        {{2010, 7, 5, 8, 3, 9, 0}, &prc, "2010-7-5 8:03:09"},
        {{2010, 7, 5, 8, 3, 9, 0}, &defaults, "7/5/10 8:03:09 am"},
        {{2010, 7, 5, 0, 0, 0, 0}, &defaults, "7/5/10"},            // midnight: no time
        {{2010, 7, 5, 0, 0, 0, 1}, &defaults, "7/5/10 12:00:00 am"},
        {{2010, 7, 5, 0, 30, 0, 0}, &defaults, "7/5/10 12:30:00 am"},
        {{2010, 7, 5, 12, 0, 0, 0}, &defaults, "7/5/10 12:00:00 pm"},
        {{2010, 12, 25, 23, 59, 59, 0}, &defaults, "12/25/10 11:59:59 pm"},
        {{2009, 1, 2, 8, 3, 9, 0}, &defaults, "1/2/09 8:03:09 am"},
        {{2010, 7, 5, 8, 3, 9, 0}, &leading, "7-5-10 08.03.09 am"},
        {{2010, 7, 5, 20, 3, 9, 0}, &before, "2010-7-5 下午 8:03:09"},
        {{2010, 7, 5, 20, 3, 9, 0}, &quoted, "2010年7月5日 20:03:09"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatTimeStamp(c.time, *c.settings), c.expected)
            << c.time.year << '-' << c.time.month << '-' << c.time.day << ' ' << c.time.hour
            << ':' << c.time.minute << ':' << c.time.second << '.' << c.time.millisecond;
}

TEST(Weekday, FromTheDateAlone)
{
    const std::pair<LocalTime, int> cases[] = {
        {{2010, 7, 5}, 2},   // Monday
        {{2010, 12, 25}, 7}, // Saturday
        {{2026, 12, 13}, 1}, // Sunday
        {{2000, 2, 29}, 3},  // Tuesday of a leap day
        {{1900, 3, 1}, 5},   // Thursday after a non-leap century
        {{2024, 1, 1}, 2},
    };
    for (const auto& [date, weekday] : cases)
        EXPECT_EQ(Weekday(date), weekday) << date.year << '-' << date.month << '-' << date.day;
}

TEST(RegionalSettings, ReadFromLocaleNames)
{
    const RegionalSettings defaults = DefaultRegionalSettings();
    for (const char* name : {"", "C", "POSIX", "C.UTF-8", "xx_YY.UTF-8"})
        EXPECT_EQ(RegionalSettingsForLocales(name, name), defaults) << "locale: " << name;

    const RegionalSettings german = RegionalSettingsForLocales("de_DE.UTF-8", "de_DE.UTF-8");
    EXPECT_EQ(german.decimalMark, ',');
    EXPECT_EQ(german.dateSeparator, ".");
    EXPECT_FALSE(german.twelveHour);
    EXPECT_EQ(FormatTimeStamp({2010, 7, 5, 8, 3, 9, 0}, german), "05.07.10 08:03:09");

    // Numbers and times follow their own categories.
    const RegionalSettings mixed = RegionalSettingsForLocales("fr_FR", "C");
    EXPECT_EQ(mixed.decimalMark, ',');
    EXPECT_EQ(mixed.shortDate, defaults.shortDate);

    const RegionalSettings us = RegionalSettingsForLocales("en_US.UTF-8", "en_US.UTF-8");
    EXPECT_EQ(us.decimalMark, '.');
    EXPECT_TRUE(us.twelveHour);
    EXPECT_FALSE(us.amPmBeforeTime);
    EXPECT_EQ(FormatTimeStamp({2010, 7, 5, 8, 3, 9, 0}, us), "7/5/10 8:03:09 AM");
}

class RecordFileTest : public FolderTest {
protected:
    void SetUp() override
    {
        FolderTest::SetUp();
        sheet_.items = {"85", "90.5"};
        Recalculate(sheet_);
    }

    std::string PathOf(const std::string& name) const { return (dir_ / name).string(); }

    // Entries of the folder, to prove that a failure leaves no stray file.
    std::vector<std::string> Entries() const
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir_))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    SaveOutcome Save(const std::optional<std::string>& answer, const std::string& unit = "一班")
    {
        return SaveResults(
            sheet_, record_, unit, [] { return LocalTime{2010, 7, 5, 8, 3, 9, 0}; },
            ChinesePrcSettings(), [&](const std::string& startFrom) {
                ++asked_;
                startedFrom_ = startFrom;
                return answer;
            });
    }

    static std::string Lines(const std::vector<std::string>& lines)
    {
        return RecordFileBytes(lines);
    }

    std::vector<std::string> Expected(std::size_t blocks) const
    {
        std::vector<std::string> lines = RecordHeader();
        const ReportBlock block = MakeReportBlock(sheet_.results, "一班", "2010-7-5 8:03:09");
        for (std::size_t i = 0; i < blocks; ++i)
            lines.insert(lines.end(), block.begin(), block.end());
        return lines;
    }

    Sheet sheet_;
    Record record_;
    int asked_ = 0;
    std::string startedFrom_;
};

TEST_F(RecordFileTest, FirstSaveAsksAndSecondSaveAppends)
{
    const std::string path = PathOf("record.txt");
    EXPECT_EQ(Save(path), SaveOutcome::Saved);
    EXPECT_EQ(asked_, 1);
    EXPECT_EQ(startedFrom_, "");
    EXPECT_TRUE(sheet_.dataSaved);
    EXPECT_EQ(record_.recordFileName, path);
    EXPECT_EQ(Read(path), Lines(Expected(1)));

    sheet_.dataSaved = false;
    EXPECT_EQ(Save(std::nullopt), SaveOutcome::Saved); // no dialog: a cancel would show
    EXPECT_EQ(asked_, 1);
    EXPECT_EQ(Read(path), Lines(Expected(2)));
    EXPECT_EQ(Entries(), std::vector<std::string>{"record.txt"});
}

TEST_F(RecordFileTest, CancelAtTheFirstSaveChangesNothing)
{
    EXPECT_EQ(Save(std::nullopt), SaveOutcome::Cancelled);
    EXPECT_EQ(record_.lines, RecordHeader());
    EXPECT_EQ(record_.recordFileName, "");
    EXPECT_FALSE(sheet_.dataSaved);
    EXPECT_TRUE(Entries().empty());
}

TEST_F(RecordFileTest, AnExistingFileKeepsItsContentInFront)
{
    const std::string earlier = "earlier record\r\n\xb0\xe0\r\n";
    const std::string path = Write("last-week.txt", earlier).string();
    fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);

    Save(path);
    Save(std::nullopt);
    EXPECT_EQ(Read(path), earlier + Lines(Expected(2)));
    EXPECT_EQ(fs::status(path).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

TEST_F(RecordFileTest, ALinkStaysALinkToTheRecordFile)
{
    const std::string target = Write("target.txt", "old\r\n").string();
    fs::create_symlink(target, PathOf("link.txt"));
    Save(PathOf("link.txt"));
    EXPECT_TRUE(fs::is_symlink(PathOf("link.txt")));
    EXPECT_EQ(Read(target), "old\r\n" + Lines(Expected(1)));
}

TEST_F(RecordFileTest, PathsThatCannotBeCreated)
{
    fs::create_directory(dir_ / "folder");
    const struct {
        std::string path;
        std::string reason;
    } cases[] = {
        {PathOf("missing/record.txt"), "No such file or directory"},
        {PathOf("folder"), "Is a directory"},
    };
    for (const auto& c : cases) {
        record_ = Record{};
        sheet_.dataSaved = false;
        try {
            Save(c.path);
            ADD_FAILURE() << "saved to " << c.path;
        } catch (const EFCreateError& e) {
            EXPECT_EQ(e.what(), "Cannot create file \"" + c.path + "\". " + c.reason);
        }
        EXPECT_EQ(record_.lines.size(), 4u + kBlockLines) << "the block stays in the record text";
        EXPECT_FALSE(sheet_.dataSaved);
        EXPECT_EQ(Entries(), std::vector<std::string>{"folder"});
    }
}

// Lowers the file-size limit for the scope, with SIGXFSZ ignored, so that a
// write fails part-way the way a full disk makes it fail.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &saved_);
        previous_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = saved_;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, previous_);
    }

private:
    rlimit saved_{};
    void (*previous_)(int) = nullptr;
};

TEST_F(RecordFileTest, AWriteThatFailsPartWayLeavesTheEarlierFileAndRetryWritesBoth)
{
    const std::string path = PathOf("record.txt");
    Save(path);
    const std::string afterFirst = Read(path);
    sheet_.dataSaved = false;
    {
        FileSizeLimit limit(afterFirst.size() + 100);
        EXPECT_THROW(
            try { Save(std::nullopt); } catch (const EWriteError& e) {
                EXPECT_STREQ(e.what(), "Stream write error");
                throw;
            },
            EWriteError);
    }
    EXPECT_EQ(Read(path), afterFirst);
    EXPECT_EQ(Entries(), std::vector<std::string>{"record.txt"});
    EXPECT_FALSE(sheet_.dataSaved);
    EXPECT_EQ(record_.lines.size(), 4u + 2 * kBlockLines);

    // The next save asks again, from the failed path; choosing the same file
    // writes the stranded block and the new one, without repeating the file.
    EXPECT_EQ(Save(path), SaveOutcome::Saved);
    EXPECT_EQ(asked_, 2);
    EXPECT_EQ(startedFrom_, path);
    EXPECT_EQ(Read(path), Lines(Expected(3)));
}

TEST_F(RecordFileTest, AfterAFailureAnotherFileCanBeChosen)
{
    EXPECT_THROW(Save(PathOf("missing/record.txt")), EFCreateError);
    EXPECT_EQ(Save(PathOf("record.txt")), SaveOutcome::Saved);
    EXPECT_EQ(startedFrom_, PathOf("missing/record.txt"));
    EXPECT_EQ(Read(PathOf("record.txt")), Lines(Expected(2)));
}

TEST_F(RecordFileTest, ClearingWithTheRealSave)
{
    // Yes with no file chosen: the dialog is cancelled, the sheet is cleared
    // anyway, nothing is written.
    ClearSheet(sheet_, [] { return Answer::Yes; }, [&] { Save(std::nullopt); });
    EXPECT_TRUE(sheet_.items.empty());
    EXPECT_TRUE(Entries().empty());

    // Yes with a file chosen: the block is written, then the sheet cleared.
    sheet_.items = {"85", "90.5"};
    Recalculate(sheet_);
    Save(PathOf("record.txt"));
    sheet_.items.push_back("60");
    Recalculate(sheet_);
    ClearSheet(sheet_, [] { return Answer::Yes; }, [&] { Save(std::nullopt); });
    EXPECT_TRUE(sheet_.items.empty());
    EXPECT_EQ(record_.lines.size(), 4u + 2 * kBlockLines);
    EXPECT_TRUE(sheet_.dataSaved);

    // Right after the save: no question.
    bool asked = false;
    ClearSheet(sheet_, [&] { asked = true; return Answer::Yes; }, [] {});
    EXPECT_FALSE(asked);
}

TEST_F(RecordFileTest, AFailingSaveFromTheClearQuestionKeepsTheList)
{
    EXPECT_THROW(ClearSheet(sheet_, [] { return Answer::Yes; },
                            [&] { Save(PathOf("missing/record.txt")); }),
                 EFCreateError);
    EXPECT_EQ(sheet_.items.size(), 2u);
    EXPECT_EQ(ResultText(sheet_.results, Result::ckrs), "2");
}

TEST(SystemReason, DropsTrailingFullStopsAndBlanks)
{
    EXPECT_EQ(SystemReason(ENOENT), "No such file or directory");
    EXPECT_EQ(SystemReason(ENOSPC), "No space left on device");
}

} // namespace
} // namespace tallimer
