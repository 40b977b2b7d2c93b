// The paste rules: what teachers copy from spreadsheets, text files and
// chat windows, read into the entry, a list of scores, or a refusal. No
// text may lose a character on the way: each case says exactly what it
// becomes.

#include "base/errors.h"
#include "sheet/paste.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tallimer {
namespace {

using Kind = PasteReading::Kind;

struct Case {
    const char* what;
    const char* text;
    char mark;
    Kind kind;
    std::vector<std::string> scores; // the entry, for Kind::Entry
    const char* header;              // the header cell passed over, or nullptr
    const char* error;               // the refusal's message, or nullptr
};

const Case kCases[] = {
    // One cell: the entry as it is, or refused, never cut down.
    {"a score", "85", '.', Kind::Entry, {"85"}, nullptr, nullptr},
    {"a score with its line end", "90.5\r\n", '.', Kind::Entry, {"90.5"}, nullptr, nullptr},
    {"a minus sign is kept", "-5", '.', Kind::Entry, {"-5"}, nullptr, nullptr},
    {"an exponent is kept", "1e2", '.', Kind::Entry, {"1e2"}, nullptr, nullptr},
    {"full-width digits", "８５", '.', Kind::Entry, {"85"}, nullptr, nullptr},
    {"full-width point and minus", "－８５．５", '.', Kind::Entry, {"-85.5"}, nullptr, nullptr},
    {"a comma mark keeps its comma", "85,5", ',', Kind::Entry, {"85,5"}, nullptr, nullptr},
    {"a letter inside", "8a5.5", '.', Kind::Nothing, {}, nullptr, "'8a5.5' is not a valid floating point value"},
    {"a word", "数学", '.', Kind::Nothing, {}, nullptr, "'数学' is not a valid floating point value"},
    {"blanks only", " \r\n\t\n", '.', Kind::Nothing, {}, nullptr, nullptr},
    {"nothing", "", '.', Kind::Nothing, {}, nullptr, nullptr},

    // Scores on one line, as typed in a chat or a document.
    {"spaces", "85 90 77", '.', Kind::Scores, {"85", "90", "77"}, nullptr, nullptr},
    {"runs of spaces and an ideographic space", "  85   90\u300077 ", '.', Kind::Scores, {"85", "90", "77"}, nullptr,
     nullptr},
    {"Chinese commas", "85，90，77", '.', Kind::Scores, {"85", "90", "77"}, nullptr, nullptr},
    {"commas and blanks", "85, 90, 77", '.', Kind::Scores, {"85", "90", "77"}, nullptr, nullptr},
    {"enumeration commas and semicolons", "85、90;77；60", '.', Kind::Scores, {"85", "90", "77", "60"}, nullptr,
     nullptr},
    {"a comma between two scores", "85,5", '.', Kind::Scores, {"85", "5"}, nullptr, nullptr},
    {"commas with the comma mark", "85,5 90,5", ',', Kind::Scores, {"85,5", "90,5"}, nullptr, nullptr},
    {"full-width digits between Chinese commas", "８５，９０．５", '.', Kind::Scores, {"85", "90.5"}, nullptr,
     nullptr},
    {"a bad cell on a line", "85 90 abc", '.', Kind::Nothing, {}, nullptr,
     "第 1 行第 3 列：'abc' is not a valid floating point value"},

    // A column, a row or a block of nothing but scores: all of them.
    {"a column", "85\n90.5\n77\n", '.', Kind::Scores, {"85", "90.5", "77"}, nullptr, nullptr},
    {"a column, CR LF", "85\r\n90.5\r\n", '.', Kind::Scores, {"85", "90.5"}, nullptr, nullptr},
    {"a column, CR alone", "85\r90.5\r", '.', Kind::Scores, {"85", "90.5"}, nullptr, nullptr},
    {"a row of tabs", "85\t90.5\t77", '.', Kind::Scores, {"85", "90.5", "77"}, nullptr, nullptr},
    {"a block with empty cells", "85\t\r\n\t70\r\n\r\n 90 \t59.5\r\n", '.', Kind::Scores, {"85", "70", "90", "59.5"},
     nullptr, nullptr},
    {"a bad cell in a column", "85\n90\nabc\n", '.', Kind::Nothing, {}, nullptr,
     "第 3 行：'abc' is not a valid floating point value"},
    {"an overflow in a block", "85\t90\n60\t1E400\n", '.', Kind::Nothing, {}, nullptr,
     "第 2 行第 2 列：Floating point overflow"},

    // A column with its header cell.
    {"a header over a column", "数学\n85\n90\n", '.', Kind::Scores, {"85", "90"}, "数学", nullptr},
    {"a header over full-width scores", "数学\r\n８５\r\n９０\r\n", '.', Kind::Scores, {"85", "90"}, "数学",
     nullptr},
    {"a header, then a bad cell", "数学\n85\nabc\n", '.', Kind::Nothing, {}, nullptr,
     "第 3 行：'abc' is not a valid floating point value"},
    {"two words are no header and no scores", "数学\n语文\n", '.', Kind::Nothing, {}, nullptr,
     "第 1 行：'数学' is not a valid floating point value"},
    {"a score first is no header", "85\n数学\n", '.', Kind::Nothing, {}, nullptr,
     "第 2 行：'数学' is not a valid floating point value"},

    // A spreadsheet block: names, numbers kept as text, one score column.
    {"names and scores with a header", "姓名\t数学\n张三\t85\n李四\t90\n", '.', Kind::Scores, {"85", "90"}, "数学",
     nullptr},
    {"names and scores without a header", "张三\t85\n李四\t90\n", '.', Kind::Scores, {"85", "90"}, nullptr, nullptr},
    {"names with blanks, an absent student", "姓名\t数学\nZhang San\t85\nLi Si\t\nWang Wu\t７７\n", '.', Kind::Scores,
     {"85", "77"}, "数学", nullptr},
    {"student numbers kept as text", "学号\t姓名\t数学\n001\t张三\t85\n002\t李四\t90.5\n", '.', Kind::Scores,
     {"85", "90.5"}, "数学", nullptr},
    {"a header cell left empty", "姓名\t\n张三\t85\n李四\t90\n", '.', Kind::Scores, {"85", "90"}, "姓名", nullptr},
    {"a bad score beside the names", "姓名\t数学\n张三\t85\n李四\t8x\n", '.', Kind::Nothing, {}, nullptr,
     "第 3 行第 2 列：'8x' is not a valid floating point value"},
    {"one row is no block: a name is refused", "张三\t85\n", '.', Kind::Nothing, {}, nullptr,
     "第 1 行第 1 列：'张三' is not a valid floating point value"},
    {"names separated by blanks", "姓名 数学\n张三 85\n李四 90\n", '.', Kind::Scores, {"85", "90"}, "数学", nullptr},

    // Several score columns: refused, named.
    {"three subjects", "姓名\t语文\t数学\t英语\n张三\t85\t90\t77\n", '.', Kind::Nothing, {}, nullptr,
     "粘贴的内容有 3 列成绩：语文、数学、英语；请只复制一列"},
    {"two subjects without names", "语文\t数学\n85\t90\n", '.', Kind::Nothing, {}, nullptr,
     "粘贴的内容有 2 列成绩：语文、数学；请只复制一列"},
    {"two score columns beside names, no header", "张三\t85\t90\n李四\t60\t70\n", '.', Kind::Nothing, {}, nullptr,
     "粘贴的内容有 2 列成绩：第 2 列、第 3 列；请只复制一列"},
};

TEST(ReadPaste, EveryFormTeachersCopy)
{
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::string(c.what) + ": " + ::testing::PrintToString(std::string(c.text)));
        try {
            const PasteReading reading = ReadPaste(c.text, c.mark);
            EXPECT_EQ(c.error, nullptr);
            EXPECT_EQ(reading.kind, c.kind);
            if (reading.kind == Kind::Entry) {
                EXPECT_EQ(std::vector<std::string>{reading.entry}, c.scores);
            } else {
                std::vector<std::string> scores;
                for (const PastedCell& cell : reading.scores)
                    scores.push_back(cell.text);
                EXPECT_EQ(scores, c.scores);
            }
            EXPECT_EQ(reading.headerSkipped, c.header != nullptr);
            EXPECT_EQ(reading.skippedHeader, c.header ? c.header : "");
        } catch (const EConvertError& e) {
            ASSERT_NE(c.error, nullptr) << e.what();
            EXPECT_STREQ(e.what(), c.error);
        }
    }
}

// The scores read from a paste are what the list then holds: the cells
// keep their lines and columns for the list's own check.
TEST(ReadPaste, TheScoresGoIntoTheListAsRead)
{
    Sheet sheet;
    sheet.items = {"50"};
    const PasteReading reading = ReadPaste("姓名\t数学\n张三\t８５\n李四\t90.5\n", '.');
    ASSERT_EQ(reading.kind, Kind::Scores);
    EXPECT_EQ(reading.scores.front().line, 2u);
    EXPECT_EQ(reading.scores.front().column, 2u);
    EXPECT_EQ(PasteCells(sheet, reading.scores), 2u);
    EXPECT_EQ(sheet.items, (std::vector<std::string>{"50", "85", "90.5"}));
    EXPECT_EQ(ResultText(sheet.results, Result::zf), "225.5");
}

// Student numbers of two digits kept as text ("01") mark a column of
// numbers, not of scores, as "007" does: the block's one column of scores
// is the other one, not four scores.
TEST(ReadPaste, TwoDigitNumbersKeptAsTextAreNoScores)
{
    const struct {
        const char* text;
        std::vector<std::string> scores;
    } cases[] = {
        {"01\t85\n02\t90.5\n", {"85", "90.5"}},
        {"学号\t数学\n09\t85\n05\t90\n", {"85", "90"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(std::string(c.text)));
        try {
            const PasteReading reading = ReadPaste(c.text, '.');
            EXPECT_EQ(reading.kind, Kind::Scores);
            std::vector<std::string> scores;
            for (const PastedCell& cell : reading.scores)
                scores.push_back(cell.text);
            EXPECT_EQ(scores, c.scores);
        } catch (const EConvertError& e) {
            ADD_FAILURE() << "refused: " << e.what();
        }
    }
}

// A block copied from a real mark sheet, read as the report tool reads a
// table: its student numbers are no scores, by the header's name or by
// being past any paper's full mark, and its absent marks are passed over
// and counted, not refused.
TEST(ReadPaste, ARealSheetsNumbersAndAbsentMarks)
{
    const struct {
        const char* what;
        const char* text;
        std::vector<std::string> scores;
        std::size_t absent;
    } cases[] = {
        {"学号 past any full mark", "学号\t姓名\t数学\n2023001\t张三\t85\n2023002\t李四\t90\n", {"85", "90"}, 0},
        {"no header, numbers past any full mark", "2023001\t85\n2023002\t90\n", {"85", "90"}, 0},
        {"six-digit exam numbers, blanks between", "202301 85\n202302 90\n", {"85", "90"}, 0},
        {"one past the largest full mark", "1001\t85\n1002\t90\n", {"85", "90"}, 0},
        {"the largest full mark is a score", "张三\t1000\n李四\t1000\n", {"1000", "1000"}, 0},
        {"考号 of small numbers, by its name", "考号\t数学\n1\t85\n2\t90\n", {"85", "90"}, 0},
        {"ID of small numbers, by its name", "ID\t姓名\t数学\n7\t张三\t85\n8\t李四\t60\n", {"85", "60"}, 0},
        {"every absent mark", "姓名\t数学\n张三\t缺考\n李四\t85\n王五\t缺\n赵六\t缺席\n钱七\t免考\n孙八\t90\n",
         {"85", "90"}, 4},
        {"absent marks in a column", "85\n缺考\n90\n缺考\n", {"85", "90"}, 2},
        {"absent marks on a line", "85 缺考 90", {"85", "90"}, 1},
        {"student numbers, names, absent marks", "学号\t姓名\t语文\n2023001\t张三\t缺考\n2023002\t李四\t77\n",
         {"77"}, 1},
        // The column itself is still read whole: a score above the largest
        // full mark in it stays, to be asked about.
        {"a score column keeps a typo past any full mark", "姓名\t数学\n张三\t8500\n李四\t90\n", {"8500", "90"},
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.what) + ": " + ::testing::PrintToString(std::string(c.text)));
        try {
            const PasteReading reading = ReadPaste(c.text, '.');
            EXPECT_EQ(reading.kind, Kind::Scores);
            std::vector<std::string> scores;
            for (const PastedCell& cell : reading.scores)
                scores.push_back(cell.text);
            EXPECT_EQ(scores, c.scores);
            EXPECT_EQ(reading.absentSkipped, c.absent);
        } catch (const EConvertError& e) {
            ADD_FAILURE() << "refused: " << e.what();
        }
    }
    // A column of small numbers under a subject's name is one of scores:
    // two of them are refused as ever.
    EXPECT_THROW(ReadPaste("序列\t数学\n1\t85\n2\t90\n", '.'), EConvertError);
}

TEST(FoldFullWidth, OnlyDigitsPointAndMinus)
{
    EXPECT_EQ(FoldFullWidth("０１２３４５６７８９．－"), "0123456789.-");
    // "。" is the decimal point of Chinese punctuation mode; both points
    // become the regional decimal mark.
    EXPECT_EQ(FoldFullWidth("８７。５"), "87.5");
    EXPECT_EQ(FoldFullWidth("８７。５，１．５", ','), "87,5，1,5");
    EXPECT_EQ(FoldFullWidth("。"), ".");
    EXPECT_EQ(FoldFullWidth("\xE3\x80"), "\xE3\x80"); // cut short
    // Other full-width forms, and characters that share the first bytes,
    // stay as they were.
    EXPECT_EQ(FoldFullWidth("＋ｅ，Ａ"), "＋ｅ，Ａ");
    EXPECT_EQ(FoldFullWidth("数学 85"), "数学 85");
    EXPECT_EQ(FoldFullWidth("\xEF\xBC"), "\xEF\xBC"); // cut short
}

} // namespace
} // namespace tallimer
