#include "sheet/errors.h"
#include "sheet/sheet.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tallimer {
namespace {

TEST(FilterKey, LetsOnlyDigitsMarksBackspaceAndEnterThrough)
{
    struct Case {
        char32_t key;
        char mark;
        char32_t becomes;
    };
    const Case cases[] = {
        {U'0', '.', U'0'}, {U'9', '.', U'9'}, {8, '.', 8}, {13, '.', 13},
        {U'.', '.', U'.'},
        {U'.', ',', U','},  // a typed point becomes the regional mark
        {U',', ',', U','},
        {U',', '.', 0},     // a comma is a group separator under "."
        {U'-', '.', 0}, {U'+', '.', 0}, {U' ', '.', 0}, {U'a', '.', 0}, {U'E', '.', 0},
        {9, '.', 0}, {10, '.', 0}, {27, '.', 0}, {0, '.', 0},
        {U'５', '.', 0}, {U'。', '.', 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FilterKey(c.key, c.mark), c.becomes)
            << "key U+" << std::hex << static_cast<unsigned>(c.key) << " mark " << c.mark;
}

TEST(CommitEntry, AppendsTheUntrimmedTextAndRecalculates)
{
    Sheet sheet;
    std::string entry = "85";
    EXPECT_TRUE(CommitEntry(sheet, entry));
    EXPECT_EQ(entry, "");
    EXPECT_EQ(sheet.items, std::vector<std::string>{"85"});
    EXPECT_EQ(ResultText(sheet.results, Result::ckrs), "1");

    entry = " 90 ";
    EXPECT_TRUE(CommitEntry(sheet, entry));
    EXPECT_EQ(sheet.items.back(), " 90 ");
    EXPECT_EQ(ResultText(sheet.results, Result::zf), "175");
}

TEST(CommitEntry, BlankEntryDoesNothing)
{
    for (std::string blank : {"", " ", "\t", " \r\n\x1f "}) {
        Sheet sheet;
        sheet.items = {"85"};
        sheet.dataSaved = true; // a recalculation would clear it
        std::string entry = blank;
        EXPECT_FALSE(CommitEntry(sheet, entry));
        EXPECT_EQ(entry, blank);
        EXPECT_EQ(sheet.items.size(), 1u);
        EXPECT_TRUE(sheet.dataSaved);
        EXPECT_EQ(sheet.results, ResultTexts{});
    }
}

TEST(CommitEntry, InvalidTextStaysInTheListUntilTakenBack)
{
    Sheet sheet;
    std::string entry = "85";
    CommitEntry(sheet, entry);
    const ResultTexts before = sheet.results;

    entry = "1.2.3";
    EXPECT_THROW(CommitEntry(sheet, entry), EConvertError);
    EXPECT_EQ(entry, "");
    EXPECT_EQ(sheet.items, (std::vector<std::string>{"85", "1.2.3"}));
    EXPECT_EQ(sheet.results, before);

    TakeBackLast(sheet);
    EXPECT_EQ(sheet.items, std::vector<std::string>{"85"});
    EXPECT_EQ(sheet.results, before);
}

TEST(CommitEntry, AFullListRefusesTheItemAndKeepsTheEntry)
{
    Sheet sheet;
    sheet.capacity = 1;
    std::string entry = "85";
    CommitEntry(sheet, entry);
    const ResultTexts before = sheet.results;
    sheet.dataSaved = true;
    entry = "90";
    try {
        CommitEntry(sheet, entry);
        ADD_FAILURE() << "the full list took the item";
    } catch (const EOutOfResources& e) {
        EXPECT_STREQ(e.what(), "Unable to insert a line");
    }
    EXPECT_EQ(entry, "90");
    EXPECT_EQ(sheet.items.size(), 1u);
    EXPECT_EQ(sheet.results, before);
    EXPECT_TRUE(sheet.dataSaved);
}

TEST(Corrections, DeleteOnlyWhatTheListHas)
{
    struct Case {
        std::vector<std::string> items;
        bool takeBack;
        std::ptrdiff_t index;
        std::vector<std::string> left;
    };
    const Case cases[] = {
        {{}, true, 0, {}},
        {{"60", "70", "80"}, true, 0, {"60", "70"}},
        {{}, false, -1, {}},
        {{"60", "70", "80"}, false, -1, {"60", "70", "80"}},
        {{"60", "70", "80"}, false, 0, {"70", "80"}},
        {{"60", "70", "80"}, false, 1, {"60", "80"}},
        {{"60", "70", "80"}, false, 3, {"60", "70", "80"}},
    };
    for (const Case& c : cases) {
        Sheet sheet;
        sheet.items = c.items;
        if (c.takeBack)
            TakeBackLast(sheet);
        else
            DeleteItem(sheet, c.index);
        EXPECT_EQ(sheet.items, c.left) << "take back " << c.takeBack << " index " << c.index;
        // The results always describe the list as it now stands.
        Sheet fresh;
        fresh.items = c.left;
        Recalculate(fresh);
        EXPECT_EQ(sheet.results, fresh.results);
    }
}

TEST(ClearSheet, AsksUnlessTheLastSaveIsCurrent)
{
    struct Case {
        bool dataSaved;
        Answer answer;
        bool asked;
        bool saved;
    };
    const Case cases[] = {
        {false, Answer::Yes, true, true},
        {false, Answer::No, true, false},
        {false, Answer::Cancel, true, false},
        {true, Answer::Yes, false, false},
    };
    for (const Case& c : cases) {
        Sheet sheet;
        sheet.items = {"85"};
        Recalculate(sheet);
        sheet.dataSaved = c.dataSaved;
        bool asked = false;
        bool saved = false;
        ClearSheet(
            sheet, [&] { asked = true; return c.answer; }, [&] { saved = true; });
        EXPECT_EQ(asked, c.asked);
        EXPECT_EQ(saved, c.saved);
        EXPECT_TRUE(sheet.items.empty());
        EXPECT_EQ(sheet.results, ResultTexts{});
        EXPECT_EQ(sheet.dataSaved, c.dataSaved); // clearing keeps the mark
    }
}

TEST(ClearSheet, AFailedSaveLeavesTheListIntact)
{
    Sheet sheet;
    sheet.items = {"85"};
    Recalculate(sheet);
    const ResultTexts before = sheet.results;
    EXPECT_THROW(ClearSheet(
                     sheet, [] { return Answer::Yes; },
                     [] { throw EWriteError("Stream write error"); }),
                 EWriteError);
    EXPECT_EQ(sheet.items, std::vector<std::string>{"85"});
    EXPECT_EQ(sheet.results, before);
}

} // namespace
} // namespace tallimer
