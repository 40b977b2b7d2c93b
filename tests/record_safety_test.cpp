// The record file against hostile input and real faults: control
// characters in a unit name, a save killed in the middle of its write, and
// links that another user put in a shared folder.

#include "record/gbk.h"
#include "record/record.h"
#include "tests/folder_test.h"
#include "tests/process.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace tallimer {
namespace {

namespace fs = std::filesystem;

// The cases of the unit name: as typed, and as the record's line shows it.
struct UnitCase {
    std::string typed;
    std::string shown;
};

const UnitCase kUnitCases[] = {
    {"\x1b[2J一班", "?[2J一班"},          // ESC: a terminal's escape sequence
    {"一班\xc2\x9b" "31m", "一班?31m"},   // CSI, the C1 form of ESC [
    {"a\tb\x7f" "c\x01", "a?b?c?"},       // TAB, DEL and other C0 characters
    {"\xc2\x85\xc2\x80\xc2\x9f", "???"},  // NEL and the ends of the C1 range
    {"一\r\n班", "一  班"},               // line breaks stay blanks
    {"é\xc2\xa0班", "é\xc2\xa0班"},       // U+00E9 and U+00A0 are no controls
};

TEST(ReportBlockUnit, ControlCharactersBecomeQuestionMarks)
{
    for (const UnitCase& c : kUnitCases)
        EXPECT_EQ(MakeReportBlock(ResultTexts{}, c.typed, "t")[3], "单位名称：" + c.shown) << c.typed;
}

class RecordSafetyTest : public FolderTest {
protected:
    void SetUp() override
    {
        FolderTest::SetUp();
        Write("scores.txt", "85\n90.5\n77\n");
    }

    ProcessOptions Options() const
    {
        ProcessOptions options;
        options.folder = dir_;
        options.env = {"LANG=C", "TZ=UTC"};
        return options;
    }

    std::string PathOf(const std::string& name) const { return (dir_ / name).string(); }
};

TEST_F(RecordSafetyTest, TheToolWritesNoControlCharacterOfTheUnitName)
{
    for (const UnitCase& c : kUnitCases) {
        fs::remove(dir_ / "rec.txt");
        const Outcome outcome =
            RunProcess({TALLIMER_REPORT, "--unit", c.typed, "--record", "rec.txt", "scores.txt"}, Options());
        ASSERT_EQ(outcome.status, 0) << outcome.err;
        const std::string record = Read(dir_ / "rec.txt");
        const std::string line = EncodeGbk("单位名称：" + c.shown) + "\r\n";
        EXPECT_NE(record.find(line), std::string::npos) << c.typed;
        // Nothing below 0x20 but the line ends, no DEL, and no C1 control
        // as GBK has none: its bytes 0x80 and up lead two-byte characters.
        for (std::size_t i = 0; i < record.size(); ++i) {
            const auto byte = static_cast<unsigned char>(record[i]);
            const bool lineEnd = record.compare(i, 2, "\r\n") == 0 || (i > 0 && record.compare(i - 1, 2, "\r\n") == 0);
            EXPECT_TRUE(byte >= 0x20 ? byte != 0x7F : lineEnd) << c.typed << ": byte " << i;
        }
    }
}

} // namespace
} // namespace tallimer
