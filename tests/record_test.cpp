/*
 * Checks the record code from the smallest piece up: GBK bytes, block and header lines, time
 * stamps and locale settings first, then whole saves to real files. The fixture's Save builds a
 * block from sheet_ and hands it to SaveResults with a callback in place of the dialog, while
 * record_ carries the run's text and file name from one save to the next. Expected builds its
 * bytes with the same block, header and encoding functions, so the early tests pin those to
 * literal text. Failures come from scope objects that change process-wide state and restore it, so
 * each must end before the next normal save.
 */
#include "base/errors.h"
#include "base/gbk.h"
#include "base/module.h"
#include "record/locale_table.h"
#include "record/record.h"
#include "record/record_file.h"
#include "record/regional_module.h"
#include "sheet/sheet.h"
#include "tests/folder_test.h"
#include "tests/sync_calls.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <functional>
#include <mutex>
#include <poll.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace tallimer {
namespace {

// The count goes on growing from save to save, so a test compares two readings to show that one
// particular save synced.
std::size_t SyncsOf(const std::string& path)
{
    return Fsyncs().Of(path);
}

// Call it before the first save of a test, so that syncs made earlier in the process cannot
// satisfy the check.
void ForgetSyncs()
{
    Fsyncs().Forget();
}

// Every fsync fails with EIO for the scope.
class FailingSyncs {
public:
    // The setting lives in the shared Fsyncs() object, so scopes do not nest: the inner one's end
    // would switch the failure off for the outer one too.
    FailingSyncs() { Fsyncs().FailWith(EIO); }
    ~FailingSyncs() { Fsyncs().FailWith(0); }
    // A copy's destructor would end the failure while the first object is still in scope.
    FailingSyncs(const FailingSyncs&) = delete;
    FailingSyncs& operator=(const FailingSyncs&) = delete;
};

namespace fs = std::filesystem;

// umask can only be read by setting it, so the mask is 0 for a moment and then put back. A file
// made by another thread in between would get no mask at all, so call this only while no other
// thread creates files.
mode_t CurrentUmask()
{
    const mode_t mask = umask(0);
    umask(mask);
    return mask;
}

// Gives two digits a byte with one blank between, so CR LF reads "0D 0A" and a failed comparison
// can be read byte by byte.
std::string Hex(std::string_view bytes)
{
    std::string text;
    // Two digits, the blank and the closing NUL fill the four chars exactly.
    char part[4];
    for (char c : bytes) {
        // Where char is signed, B0 would be widened to a negative int and print as FFFFFFB0, cut
        // to "FFF" by the buffer; the cast keeps it at B0.
        std::snprintf(part, sizeof part, "%02X ", static_cast<unsigned char>(c));
        text += part;
    }
    // The last blank goes; pop_back on an empty string is undefined, and the empty input is one of
    // the cases.
    if (!text.empty())
        text.pop_back();
    return text;
}

TEST(EncodeGbk, MatchesTheCodePageBytes)
{
    // Bad input costs one "?" for each byte, not one for each sequence: E8 AE, a three-byte
    // character cut off, gives 3F 3F. The literal "a\xff" "b" is split because a hex escape
    // swallows all hex digits after it, and b is one.
    const std::pair<std::string, std::string> cases[] = {
        {"计算时间：", "BC C6 CB E3 CA B1 BC E4 A3 BA"},
        {"—", "A1 AA"},
        {"单位名称：一班", "B5 A5 CE BB C3 FB B3 C6 A3 BA D2 BB B0 E0"},
        {"Tallimer 85.5\r\n", "54 61 6C 6C 69 6D 65 72 20 38 35 2E 35 0D 0A"},
        {"😀", "3F"},              // no GBK form
        {"a\xff" "b", "61 3F 62"},  // malformed UTF-8
        {"\xe8\xae", "3F 3F"},      // cut-off sequence
        {"\xed\xa0\x80", "3F 3F 3F"}, // a surrogate is no character
        {"\xf4\x90\x80\x80", "3F 3F 3F 3F"}, // beyond Unicode: one "?" a byte
        {"", ""},
    };
    for (const auto& [text, bytes] : cases)
        EXPECT_EQ(Hex(EncodeGbk(text)), bytes) << "text: " << text;
}

TEST(DecodeGbk, GivesUtf8AndMarksBadBytes)
{
    // Decoding marks a bad byte with U+FFFD, unlike encoding, which puts a plain "?". Good text
    // around the bad byte must come through unchanged.
    const std::pair<std::string, std::string> cases[] = {
        {"\xD2\xBB\xB0\xE0", "一班"},
        {"\xB5\xA5\xCE\xBB 85", "单位 85"},
        {"a\xFF" "b", "a\uFFFD" "b"},     // no GBK character starts with FF
        {"\xD2", "\uFFFD"},               // a character cut off at the end
        {"", ""},
    };
    for (const auto& [bytes, text] : cases)
        EXPECT_EQ(DecodeGbk(bytes), text) << "bytes: " << Hex(bytes);
    // Both directions have to agree on one mapping, or text read from a record would change when
    // it is encoded again.
    EXPECT_EQ(DecodeGbk(EncodeGbk("计算时间：—")), "计算时间：—");
}

ResultTexts FullResults()
{
    // The seven scores put at least one into each band. Their sum is 517.5, so the mean is 517.5 /
    // 7 = 73.92..., and five of the seven reach 60, which gives 71.42... per cent.
    Sheet sheet;
    sheet.items = {"58", "61.5", "73", "88", "92", "100", "45"};
    Recalculate(sheet);
    return sheet.results;
}

TEST(ReportBlock, LinesOfAFullAndAnEmptySheet)
{
    // The variance divides by the count, 7, not by 6: 40708.25 / 7 less the squared mean is
    // 350.03..., and its root is 18.70... The lowest band counts 58 and 45.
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

    // Without results each label stays and only the value is blank, so a block has the same lines
    // whatever the sheet holds.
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
    // CR and LF each turn into one blank, hence two blanks here. A break let through would add a
    // line to the file that the fixed block layout does not know.
    const ReportBlock block = MakeReportBlock(ResultTexts{}, "一\r\n班", "t");
    EXPECT_EQ(block[3], "单位名称：一  班");
}

TEST(RecordFileBytes, GbkWithCrLfAfterEveryLine)
{
    // The empty line still yields its own 0D 0A, and the last line is ended like the others, so a
    // following block starts on a fresh line.
    const std::string bytes = RecordFileBytes(std::vector<std::string>{"计算时间：", "", "————————————————"});
    // Each of the 16 dashes adds "A1 AA " with its blank, and the last blank separates the dashes
    // from the closing 0D 0A.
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
    // Only the beginning and the end of this line are fixed. Were it shorter than the ending, the
    // subtraction would wrap round and substr would throw, which fails the test as well.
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
    // The "/" in the date pattern stands for the separator, so the same pattern that gives 7/5/10
    // gives 7-5-10 here; the time separator is replaced in the same way.
    leading.dateSeparator = "-";
    // Starts from the PRC settings, so the marker text is Chinese and stands in front: 20:03:09
    // becomes "下午 8:03:09".
    RegionalSettings before = prc;
    before.twelveHour = true;
    before.amPmBeforeTime = true;
    RegionalSettings quoted = defaults;
    // Text in double quotes is copied as it stands; only the letters outside the quotes are
    // replaced by parts of the date.
    quoted.shortDate = "yyyy\"年\"m\"月\"d\"日\"";
    quoted.twelveHour = false;

    struct Case {
        LocalTime time;
        const RegionalSettings* settings;
        std::string expected;
    };
    // The time is left out only when hour, minute, second and millisecond are all 0; a single
    // millisecond brings back "12:00:00 am". On the twelve-hour clock hour 0 shows as 12 am, 12 as
    // 12 pm and 23 as 11 pm.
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
    // Days count from 1 for Sunday to 7 for Saturday. The dates after February matter most: taking
    // 1900 for a leap year would put 1 March a day off. Time fields left out are zero.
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
    // Empty, plain C and unknown names must all end at the defaults, codeset or not, rather than
    // fail.
    for (const char* name : {"", "C", "POSIX", "C.UTF-8", "xx_YY.UTF-8"})
        EXPECT_EQ(RegionalSettingsForLocales(name, name), defaults) << "locale: " << name;

    const RegionalSettings german = RegionalSettingsForLocales("de_DE.UTF-8", "de_DE.UTF-8");
    EXPECT_EQ(german.decimalMark, ',');
    EXPECT_EQ(german.dateSeparator, ".");
    EXPECT_FALSE(german.twelveHour);
    EXPECT_EQ(FormatTimeStamp({2010, 7, 5, 8, 3, 9, 0}, german), "05.07.10 08:03:09");

    // Numbers and times follow their own categories.
    const RegionalSettings mixed = RegionalSettingsForLocales("fr_FR", "C");
    // The first argument rules numbers and the second rules dates and times, so the comma comes
    // from fr_FR while the date pattern stays that of "C".
    EXPECT_EQ(mixed.decimalMark, ',');
    EXPECT_EQ(mixed.shortDate, defaults.shortDate);

    const RegionalSettings us = RegionalSettingsForLocales("en_US.UTF-8", "en_US.UTF-8");
    EXPECT_EQ(us.decimalMark, '.');
    EXPECT_TRUE(us.twelveHour);
    EXPECT_FALSE(us.amPmBeforeTime);
    // The marker is "AM" here, while the defaults give "am" for the same time.
    EXPECT_EQ(FormatTimeStamp({2010, 7, 5, 8, 3, 9, 0}, us), "7/5/10 8:03:09 AM");
}

// The table made at build time says for every locale what the locale
// module, reading Qt's data, says: by its plain name and with the
// codesets of the environment.
TEST(RegionalSettings, TheTableIsWhatQtSays)
{
    // Asks the locale module directly, past the table, so that the two answers compared below come
    // from different sources.
    const auto module = [](const std::string& numeric, const std::string& time, RegionalSettings& settings) {
        settings = RegionalSettingsFromModule(numeric, time);
        return true;
    };
    // With an empty table the loop would check nothing and still pass.
    ASSERT_GT(kLocaleEntryCount, 300u);
    for (std::size_t i = 0; i < kLocaleEntryCount; ++i) {
        const std::string name(kLocaleEntries[i].name.view());
        if (i > 0) {
            EXPECT_LT(kLocaleEntries[i - 1].name.view(), kLocaleEntries[i].name.view()); // sorted, for the search
        }
        for (const std::string codeset : {"", ".UTF-8", ".utf8", ".GB18030"}) {
            SCOPED_TRACE(name + codeset);
            // A name missing from the table would be answered by the module itself, and the
            // comparison below would then set the module against itself.
            ASSERT_NE(FindLocaleEntry(name + codeset), nullptr);
            RegionalSettings read;
            ASSERT_TRUE(module(name + codeset, name + codeset, read));
            EXPECT_EQ(RegionalSettingsForLocales(name + codeset, name + codeset), read);
            // With "C" for the time, the table must supply the number settings alone, not the
            // whole entry of the locale.
            RegionalSettings numeric;
            ASSERT_TRUE(module(name + codeset, "C", numeric));
            EXPECT_EQ(RegionalSettingsForLocales(name + codeset, "C"), numeric);
        }
    }
    // Names the table does not hold are Qt's to read.
    for (const char* name : {"zh", "sr_RS@latin", "de_DE@euro", "xx_YY"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(FindLocaleEntry(name), nullptr);
        RegionalSettings read;
        ASSERT_TRUE(module(name, name, read));
        EXPECT_EQ(RegionalSettingsForLocales(name, name), read);
    }
}

class RecordFileTest : public FolderTest {
protected:
    void SetUp() override
    {
        FolderTest::SetUp();
        // These two scores stay unless a test changes them, so the blocks of one test differ only
        // by unit name.
        sheet_.items = {"85", "90.5"};
        Recalculate(sheet_);
    }

    std::string PathOf(const std::string& name) const { return (dir_ / name).string(); }

    // Entries of the folder, to prove that a failure leaves no stray file.
    std::vector<std::string> Entries() const
    {
        // A directory is listed in no fixed order, so the names are sorted before a test compares
        // them with a literal list.
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir_))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    static ReportBlock BlockOf(const ResultTexts& results, const std::string& unit)
    {
        // The time is fixed so that Save and Expected give the same bytes however long a test
        // runs.
        return MakeReportBlock(results, unit, "2010-7-5 8:03:09");
    }

    // A save as the window makes it: the block of the sheet, then the
    // record's save with `answer` as the dialog's answer; the saved mark
    // is set on success.
    SaveOutcome Save(const std::optional<std::string>& answer, Record& record,
                     const std::string& unit = "一班")
    {
        const ReportBlock block = BlockOf(sheet_.results, unit);
        // The callback counts the questions and keeps the path each was started from, so a test
        // can tell a save that asked from one that used the known file. The braces pass a run of
        // one block, which lives until the call returns.
        const SaveOutcome outcome = SaveResults(record, {&block, 1}, [&](const std::string& startFrom) {
            ++asked_;
            startedFrom_ = startFrom;
            return answer;
        });
        // A cancelled save skips this and a failed one leaves by its exception first, so dataSaved
        // stays as it was in both cases.
        if (outcome == SaveOutcome::Saved)
            sheet_.dataSaved = true;
        return outcome;
    }
    SaveOutcome Save(const std::optional<std::string>& answer) { return Save(answer, record_); }

    static std::string Lines(const std::vector<std::string>& lines) { return RecordFileBytes(lines); }

    // The bytes of a header and then one block of the sheet per unit.
    std::string Expected(const std::vector<std::string>& units) const
    {
        // One header and then the blocks is what a single run leaves. For a block alone, tests cut
        // the header's length off the front.
        std::vector<std::string> lines = RecordHeader();
        for (const std::string& unit : units) {
            const ReportBlock block = BlockOf(sheet_.results, unit);
            lines.insert(lines.end(), block.begin(), block.end());
        }
        return Lines(lines);
    }
    std::string Expected(std::size_t blocks) const
    {
        // The unit must be the default one of Save, or the two would never match.
        return Expected(std::vector<std::string>(blocks, "一班"));
    }

    Sheet sheet_;
    Record record_;
    // Counts over the whole test, not per save; a record that has a good file name must not raise
    // it.
    int asked_ = 0;
    std::string startedFrom_;
};

TEST_F(RecordFileTest, FirstSaveAsksAndSecondSaveAppends)
{
    const std::string path = PathOf("record.txt");
    EXPECT_EQ(Save(path), SaveOutcome::Saved);
    EXPECT_EQ(asked_, 1);
    EXPECT_EQ(startedFrom_, "");
    EXPECT_EQ(record_.recordFileName, path);
    EXPECT_EQ(Read(path), Expected(1));

    EXPECT_EQ(Save(std::nullopt), SaveOutcome::Saved); // no dialog: a cancel would show
    EXPECT_EQ(asked_, 1);
    EXPECT_EQ(Read(path), Expected(2));
    EXPECT_EQ(Entries(), std::vector<std::string>{"record.txt"});
    // A new file asks for 0666 and leaves the rest to the umask: with 022 that is 0644.
    EXPECT_EQ(fs::status(path).permissions() & fs::perms::all,
              static_cast<fs::perms>(0666 & ~CurrentUmask()));
}

TEST_F(RecordFileTest, CancelAtTheFirstSaveChangesNothing)
{
    EXPECT_EQ(Save(std::nullopt), SaveOutcome::Cancelled);
    // A cancelled block is taken back, so the next save does not write it. A block whose write
    // failed is kept instead, as later tests show.
    EXPECT_EQ(record_.lines, RecordHeader());
    EXPECT_EQ(record_.recordFileName, "");
    EXPECT_TRUE(Entries().empty());
}

TEST_F(RecordFileTest, AnExistingFileIsOnlyAppendedTo)
{
    // An unfinished last line gets its CR LF before the new header, so the two do not run
    // together; a file ending in a bare LF counts as finished, and an empty one gets nothing.
    const struct {
        std::string earlier;
        std::string kept; // what stands in front of this run's header
    } cases[] = {
        {"earlier record\r\n\xb0\xe0\r\n", "earlier record\r\n\xb0\xe0\r\n"},
        {"a last line without its end", "a last line without its end\r\n"},
        {"x", "x\r\n"}, // the only byte is the last byte
        {"unix line end\n", "unix line end\n"},
        {"", ""},
    };
    for (const auto& c : cases) {
        // A fresh record has no file name and has written nothing, so each case asks again and
        // puts its own header in the file.
        record_ = Record{};
        const std::string path = Write("last-week.txt", c.earlier).string();
        fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
        const auto links = fs::hard_link_count(path);
        // A save that wrote a new file and renamed it over the path would leave the old bytes
        // under this second name.
        fs::create_hard_link(path, PathOf("hard-link.txt"));

        Save(path);
        Save(std::nullopt);
        EXPECT_EQ(Read(path), c.kept + Expected(2)) << "earlier: " << c.earlier;
        EXPECT_EQ(Read(PathOf("hard-link.txt")), Read(path)) << "the file keeps its inode";
        EXPECT_EQ(fs::hard_link_count(path), links + 1);
        EXPECT_EQ(fs::status(path).permissions() & fs::perms::all,
                  fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
        // Making the hard link fails when its name is taken, so it has to go before the next case.
        fs::remove(PathOf("hard-link.txt"));
    }
}

TEST_F(RecordFileTest, WhatOthersWriteBetweenTwoSavesStays)
{
    const std::string path = PathOf("record.txt");
    Save(path);
    std::ofstream(path, std::ios::binary | std::ios::app) << "a note typed in an editor";
    Save(std::nullopt);
    const std::string note = "a note typed in an editor\r\n";
    // The second save adds its block without a header, since this run's header is already in the
    // file. The note, typed without a line end, is given one first.
    EXPECT_EQ(Read(path), Expected(1) + note + Expected(1).substr(Lines(RecordHeader()).size()));
}

TEST_F(RecordFileTest, TwoRecordsOnOneFileKeepEveryBlockInTheOrderWritten)
{
    // Two windows, one record file: each run's header and blocks, interleaved
    // as they were saved.
    const std::string path = PathOf("record.txt");
    // The second window has a record of its own, so it writes a second header into the same file,
    // and neither record takes the other's blocks for its own.
    Record other;
    Save(path, record_, "一班");
    Save(path, other, "二班");
    Save(std::nullopt, record_, "三班");
    Save(std::nullopt, other, "四班");
    const std::string header = Lines(RecordHeader());
    const auto block = [&](const std::string& unit) { return Expected({unit}).substr(header.size()); };
    EXPECT_EQ(Read(path), header + block("一班") + header + block("二班") + block("三班") + block("四班"));
}

TEST_F(RecordFileTest, ALinkIsFollowed)
{
    const std::string target = Write("target.txt", "old\r\n").string();
    fs::create_symlink(target, PathOf("link.txt"));
    // The target does not exist yet: the save has to create it through the link and leave the link
    // itself in place.
    fs::create_symlink(PathOf("not-yet.txt"), PathOf("dangling.txt"));
    for (const std::string name : {"link.txt", "dangling.txt"}) {
        record_ = Record{};
        Save(PathOf(name));
        EXPECT_TRUE(fs::is_symlink(PathOf(name))) << name;
    }
    EXPECT_EQ(Read(target), "old\r\n" + Expected(1));
    EXPECT_EQ(Read(PathOf("not-yet.txt")), Expected(1));
}

TEST_F(RecordFileTest, AFileThatVanishedIsMadeAgainWithTheWholeRun)
{
    const std::string path = PathOf("record.txt");
    Save(path);
    fs::rename(path, PathOf("moved.txt"));
    Save(std::nullopt);
    // The record keeps the text of the whole run, so a file made again gets the header and both
    // blocks, not just the newest one.
    EXPECT_EQ(Read(path), Expected(2));
    EXPECT_EQ(Read(PathOf("moved.txt")), Expected(1));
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
        // Unlike a cancel, a failure keeps the block after the four header lines, so a later save
        // can still write it.
        EXPECT_EQ(record_.lines.size(), 4u + kBlockLines) << "the block stays in the record text";
        EXPECT_FALSE(sheet_.dataSaved);
        EXPECT_EQ(Entries(), std::vector<std::string>{"folder"});
    }
}

TEST_F(RecordFileTest, APathThatBecameSomethingElseIsLeftAlone)
{
    const std::string path = PathOf("record.txt");
    const struct {
        const char* what;
        std::function<void()> make;
        fs::file_type type;
        std::string reason;
    } cases[] = {
        {"FIFO", [&] { ASSERT_EQ(mkfifo(path.c_str(), 0666), 0); }, fs::file_type::fifo, "Invalid argument"},
        {"device", [&] { ASSERT_EQ(mknod(path.c_str(), S_IFCHR | 0666, makedev(1, 3)), 0); },
         fs::file_type::character, "Invalid argument"},
        {"folder", [&] { fs::create_directory(path); }, fs::file_type::directory, "Is a directory"},
    };
    for (const auto& c : cases) {
        record_ = Record{};
        // The first save makes path the known file, so the second goes straight to whatever stands
        // there by then, without asking.
        Save(path);
        fs::remove(path);
        c.make();
        try {
            Save(std::nullopt);
            ADD_FAILURE() << "saved to a " << c.what;
        } catch (const EFCreateError& e) {
            EXPECT_EQ(e.what(), "Cannot create file \"" + path + "\". " + c.reason) << c.what;
        }
        // symlink_status looks at the path itself, so this shows that the FIFO, device or folder
        // was not replaced by a regular file.
        EXPECT_EQ(fs::symlink_status(path).type(), c.type) << c.what;
        fs::remove(path);
    }
}

TEST_F(RecordFileTest, AFifoAtThePathIsNotEvenOpened)
{
    // A program reading the FIFO would take our open for a writer that came
    // and went; Linux tells that to a reader by a hang-up once the writer
    // closes, and to nobody otherwise.
    const std::string path = PathOf("record.txt");
    ASSERT_EQ(mkfifo(path.c_str(), 0666), 0);
    // Without O_NONBLOCK the open would wait for a writer, and none ever comes if the save
    // behaves.
    const int reader = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0) << std::strerror(errno);
    EXPECT_THROW(Save(path), EFCreateError);
    // A hang-up is reported even though only POLLIN is asked for, so a result of 0 means neither
    // bytes nor a writer that came and went.
    pollfd waiting{reader, POLLIN, 0};
    EXPECT_EQ(poll(&waiting, 1, 0), 0) << "the save opened the FIFO (events " << waiting.revents << ")";
    close(reader);
}

// Lowers the file-size limit for the scope, with SIGXFSZ ignored as both
// programs ignore it, so that a write fails part-way.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &saved_);
        // The signal is ignored before the limit drops; its default action would end the whole
        // test program.
        previous_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = saved_;
        // Only the soft limit is lowered. The hard one stays, since a process without privilege
        // could not raise it again. The limit holds for every file the process writes during the
        // scope.
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        // The limit goes back before the signal handler, so there is no moment with a low limit
        // and the default action.
        setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, previous_);
    }

private:
    rlimit saved_{};
    void (*previous_)(int) = nullptr;
};

// Passes only for an EWriteError with this exact text; another type leaves through here and fails
// the test.
void ExpectWriteError(const std::function<void()>& save)
{
    try {
        save();
        ADD_FAILURE() << "the save succeeded";
    } catch (const EWriteError& e) {
        EXPECT_STREQ(e.what(), "Stream write error");
    }
}

TEST_F(RecordFileTest, EverySaveIsSyncedAndASyncErrorFailsIt)
{
    ForgetSyncs();
    const std::string path = PathOf("record.txt");
    EXPECT_EQ(Save(path), SaveOutcome::Saved);
    EXPECT_GE(SyncsOf(path), 1u) << "a new file";
    // Read after the first save, so that the growth below can come only from the append.
    const std::size_t synced = SyncsOf(path);
    sheet_.dataSaved = false;
    EXPECT_EQ(Save(std::nullopt), SaveOutcome::Saved);
    EXPECT_GT(SyncsOf(path), synced) << "an append";

    // The bytes were written, but the disk could not keep them: the save is
    // a failure, and the file goes back to what it was.
    const std::string before = Read(path);
    sheet_.dataSaved = false;
    {
        FailingSyncs eio;
        ExpectWriteError([&] { Save(std::nullopt); });
    }
    EXPECT_FALSE(sheet_.dataSaved);
    // All bytes were in the file before the sync failed, so equality here means the save cut its
    // own block off again.
    EXPECT_EQ(Read(path), before);
}

TEST_F(RecordFileTest, AWriteThatFailsPartWayLeavesTheFileAndRetryWritesBoth)
{
    const std::string path = PathOf("record.txt");
    Save(path);
    const std::string afterFirst = Read(path);
    sheet_.dataSaved = false;
    {
        // A block is longer than 100 bytes, so the write starts, stops at the limit and leaves a
        // piece that the save has to take away.
        FileSizeLimit limit(afterFirst.size() + 100);
        ExpectWriteError([&] { Save(std::nullopt); });
    }
    EXPECT_EQ(Read(path), afterFirst);
    EXPECT_EQ(Entries(), std::vector<std::string>{"record.txt"});
    EXPECT_FALSE(sheet_.dataSaved);
    EXPECT_EQ(record_.lines.size(), 4u + 2 * kBlockLines);

    // The next save asks again, from the failed path; choosing the same file
    // writes the stranded block and the new one.
    EXPECT_EQ(Save(path), SaveOutcome::Saved);
    EXPECT_EQ(asked_, 2);
    EXPECT_EQ(startedFrom_, path);
    // One header and three blocks: the first is not repeated, and the stranded one comes before
    // the new one.
    EXPECT_EQ(Read(path), Expected(3));
}

TEST_F(RecordFileTest, AFirstSaveThatFailsLeavesNoFile)
{
    // Header and block together exceed 100 bytes. A file that this save created has to be removed,
    // not merely cut to nothing.
    FileSizeLimit limit(100);
    ExpectWriteError([&] { Save(PathOf("record.txt")); });
    EXPECT_TRUE(Entries().empty());
}

TEST_F(RecordFileTest, FailuresOnTwoFilesWriteEveryBlockOnce)
{
    // A saved, A failed, B failed, A chosen again: A holds one header and
    // the four blocks, each once, in order.
    const std::string a = PathOf("a.txt");
    // The units number the blocks, so a block lost, doubled or out of order shows in the
    // comparison.
    Save(a, record_, "1");
    {
        FileSizeLimit limit(Read(a).size() + 100);
        ExpectWriteError([&] { Save(std::nullopt, record_, "2"); });
    }
    EXPECT_THROW(Save(PathOf("missing/b.txt"), record_, "3"), EFCreateError);
    EXPECT_EQ(Save(a, record_, "4"), SaveOutcome::Saved);
    // Blocks 2 and 3 failed on different files, yet both follow block 1 under A's single header:
    // the failure on the other path must not make the record forget what A already holds.
    EXPECT_EQ(Read(a), Expected({"1", "2", "3", "4"}));
    EXPECT_EQ(Entries(), std::vector<std::string>{"a.txt"});
}

TEST_F(RecordFileTest, AfterAFailureAnotherFileGetsTheHeaderAndTheStrandedBlocks)
{
    EXPECT_THROW(Save(PathOf("missing/record.txt")), EFCreateError);
    EXPECT_EQ(Save(PathOf("record.txt")), SaveOutcome::Saved);
    EXPECT_EQ(startedFrom_, PathOf("missing/record.txt"));
    EXPECT_EQ(Read(PathOf("record.txt")), Expected(2));

    // A file of its own after a failure on the first one: a header of its
    // own, then only what the first did not get.
    const std::string first = Read(PathOf("record.txt"));
    {
        FileSizeLimit limit(first.size() + 100);
        ExpectWriteError([&] { Save(std::nullopt); });
    }
    EXPECT_EQ(Save(PathOf("other.txt")), SaveOutcome::Saved);
    // The third block, stranded by the limit, and the fourth, new one; the two already in
    // record.txt are not repeated.
    EXPECT_EQ(Read(PathOf("other.txt")), Expected(2));
    EXPECT_EQ(Read(PathOf("record.txt")), first);
}

TEST_F(RecordFileTest, AFullDiskLeavesTheFileAndTheNextSaveWritesBoth)
{
    SmallDisk disk(dir_ / "disk", "64k");
    if (!disk.mounted())
        GTEST_SKIP() << "cannot mount a tmpfs here: " << disk.reason();
    const std::string path = (dir_ / "disk" / "record.txt").string();
    Save(path);
    // Another writer's lines fill the file's last page, so the next block
    // needs a page the disk no longer has.
    const std::size_t size = Read(path).size();
    // Pads to a whole page with the line end counted in: at a size of 700 that is 3394 dashes and
    // 2 bytes, 4096 in all.
    std::ofstream(path, std::ios::binary | std::ios::app)
        << std::string(4096 - size % 4096 - 2, '-') << "\r\n";
    const std::string afterFirst = Read(path);
    {
        // Fill the disk to its last byte.
        std::ofstream filler(dir_ / "disk" / "filler", std::ios::binary);
        const std::string chunk(4096, 'x');
        // Ends at the first write that fails, which is when the disk has no room left.
        while (filler.write(chunk.data(), static_cast<std::streamsize>(chunk.size())))
            ;
    }
    ExpectWriteError([&] { Save(std::nullopt); });
    EXPECT_EQ(Read(path), afterFirst);
    fs::remove(dir_ / "disk" / "filler");
    EXPECT_EQ(Save(path), SaveOutcome::Saved);
    // The part of three blocks beyond the first is two blocks without a header: the stranded one
    // and the new one.
    EXPECT_EQ(Read(path), afterFirst + Expected(3).substr(Expected(1).size()));
}

// Whether a flock on the file of inode is waited for: the kernel lists a
// blocked request in /proc/locks as "N: -> FLOCK ... MAJ:MIN:INODE ...".
bool FlockWaitedFor(ino_t inode)
{
    std::ifstream locks("/proc/locks");
    // The leading colon keeps inode 23 from matching a field that ends in 123.
    const std::string tail = ":" + std::to_string(inode);
    for (std::string line; std::getline(locks, line);) {
        std::istringstream fields(line);
        bool blocked = false;
        bool flock = false;
        for (std::string field; fields >> field;) {
            blocked = blocked || field == "->";
            flock = flock || field == "FLOCK";
            // In "1: -> FLOCK ADVISORY WRITE 812 08:02:4711 0 EOF" only 08:02:4711 has two colons.
            // The arrow and FLOCK stand before it, so both flags are settled by then; a granted
            // lock has no arrow and never matches.
            if (blocked && flock && std::count(field.begin(), field.end(), ':') == 2 &&
                field.size() > tail.size() && field.ends_with(tail))
                return true;
        }
    }
    return false;
}

TEST_F(RecordFileTest, ASaveWaitsForTheLockThenWritesWhereThePathNowPoints)
{
    if (!std::ifstream("/proc/locks"))
        GTEST_SKIP() << "no /proc/locks here to see a save wait for the lock";
    const std::string path = PathOf("record.txt");
    const std::string moved = PathOf("moved.txt");
    const struct {
        const char* what;
        std::function<void()> whileWaiting; // what another program does meanwhile
        std::string kept;                   // what the moved-aside file then holds
    } cases[] = {
        {"left in place", [] {}, ""},
        // The file named by the path now is made again with the whole run,
        // as after a move between two saves.
        {"moved aside", [&] { fs::rename(path, moved); }, Expected(1)},
        {"deleted", [&] { fs::remove(path); }, ""},
    };
    for (const auto& c : cases) {
        record_ = Record{};
        fs::remove(path);
        fs::remove(moved);
        ASSERT_EQ(Save(path), SaveOutcome::Saved) << c.what;

        // Another writer's lock, on an open file of its own.
        const int other = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(other, 0) << std::strerror(errno);
        ASSERT_EQ(flock(other, LOCK_EX), 0) << std::strerror(errno);
        struct stat info {};
        // The inode is taken now because two of the cases move or delete the file before the save
        // goes on.
        ASSERT_EQ(fstat(other, &info), 0);

        std::atomic<bool> done = false;
        bool failed = false;
        // Until join, this thread alone uses record_ and sheet_. failed can be a plain bool
        // because it is read only after join, while done is polled during the run and has to be
        // atomic.
        std::thread saver([&] {
            try {
                Save(std::nullopt);
            } catch (const std::exception&) {
                failed = true;
            }
            done = true;
        });
        // Ends when the save is seen waiting or when it has finished, so a save that ignores the
        // lock fails the test instead of hanging it.
        while (!done && !FlockWaitedFor(info.st_ino))
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        const bool waited = !done;
        const std::string whileLocked = Read(path);
        // The file has to move while the lock is still held. Closing the descriptor first would
        // let the save run ahead of the change.
        c.whileWaiting();
        close(other); // the other writer is done
        saver.join();

        EXPECT_TRUE(waited) << c.what << ": the save did not wait for the lock";
        EXPECT_EQ(whileLocked, Expected(1)) << c.what << ": written while another held the lock";
        EXPECT_FALSE(failed) << c.what;
        // The lock was taken on the old file, so a save that wrote there without looking at the
        // path again would put the block into the moved or deleted one.
        EXPECT_EQ(Read(path), Expected(2)) << c.what;
        EXPECT_EQ(fs::exists(moved) ? Read(moved) : "", c.kept) << c.what;
    }
}

TEST_F(RecordFileTest, ClearingWithTheRealSave)
{
    // A cancel becomes false, which tells ClearSheet to leave the sheet alone.
    const auto save = [&] { return Save(std::nullopt) == SaveOutcome::Saved; };
    // Yes with no file chosen: the dialog is cancelled, and so is the clear;
    // nothing is written.
    EXPECT_FALSE(ClearSheet(sheet_, [] { return Answer::Yes; }, save));
    EXPECT_EQ(sheet_.items.size(), 2u);
    EXPECT_TRUE(Entries().empty());

    // Yes with a file chosen: the block is written, then the sheet cleared.
    Save(PathOf("record.txt"));
    sheet_.items.push_back("60");
    Recalculate(sheet_);
    // The file is known by now, so the null answer is not used and the save goes through.
    ClearSheet(sheet_, [] { return Answer::Yes; }, save);
    EXPECT_TRUE(sheet_.items.empty());
    // The cancelled block of the first attempt is not counted: four header lines and the two
    // blocks written.
    EXPECT_EQ(record_.lines.size(), 4u + 2 * kBlockLines);
    EXPECT_TRUE(sheet_.dataSaved);

    // Right after the save: no question.
    bool asked = false;
    ClearSheet(sheet_, [&] { asked = true; return Answer::Yes; }, [] { return true; });
    EXPECT_FALSE(asked);
}

TEST_F(RecordFileTest, AFailingSaveFromTheClearQuestionKeepsTheList)
{
    // The exception has to pass through ClearSheet before anything is cleared, so both the items
    // and their results are still there.
    EXPECT_THROW(ClearSheet(sheet_, [] { return Answer::Yes; },
                            [&] { return Save(PathOf("missing/record.txt")) == SaveOutcome::Saved; }),
                 EFCreateError);
    EXPECT_EQ(sheet_.items.size(), 2u);
    EXPECT_EQ(ResultText(sheet_.results, Result::ckrs), "2");
}

TEST(SystemReason, DropsTrailingFullStopsAndBlanks)
{
    // Messages put this text last, as in the "Cannot create file" ones above, and those expect no
    // full stop after it.
    EXPECT_EQ(SystemReason(ENOENT), "No such file or directory");
    EXPECT_EQ(SystemReason(ENOSPC), "No space left on device");
}

} // namespace
} // namespace tallimer
