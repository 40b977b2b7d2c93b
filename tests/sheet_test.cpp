/*
 * Runs the sheet's own functions without a window, from the filter on typed keys to the figures
 * worked out from the list. Many tests assign the items directly, which leaves the results as they
 * were until Recalculate or a function under test brings them up to date. They then make a call
 * and compare the items, the results and the saved mark with what they should be. A refused entry
 * or paste must leave the sheet as it was, so the state before the call is kept for comparison.
 * Where the results must fit the list, a fresh sheet with the same items is recalculated beside
 * it.
 */
#include "base/errors.h"
#include "sheet/sheet.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

namespace tallimer {
namespace {

// FilterKey returns the character to let through, or 0 to drop the key. The second argument is the
// decimal mark in force, and it decides what a point or a comma becomes. Backspace (8) and Enter
// (13) pass, other control codes such as tab and escape don't, and a full-width digit is refused
// like a letter.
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
    // The key is cast to a number for the message because a char32_t can't be written to a narrow
    // stream as a character.
    for (const Case& c : cases)
        EXPECT_EQ(FilterKey(c.key, c.mark), c.becomes)
            << "key U+" << std::hex << static_cast<unsigned>(c.key) << " mark " << c.mark;
}

// A taken entry returns true and is emptied, ready for the next score. The list keeps the text as
// typed, blanks included, while the sum reads the number in it: 85 and \" 90 \" make 175.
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

// Spaces, tabs, line ends and even the control character 1F count as blank. Such an entry is no
// error: the call returns false and leaves the entry as it is.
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
        // The 85 was put in without Recalculate, so results that are still empty show that the
        // commit didn't work them out.
        EXPECT_EQ(sheet.results, ResultTexts{});
    }
}

TEST(CommitEntry, ATextThatIsNoScoreIsNotAdded)
{
    // The kind tells the failures apart. 1E400 is beyond a double, which ends near 1.8E308; 1E19
    // fits one easily and is refused all the same, with a kind of its own.
    const struct {
        const char* text;
        const char* kind;
    } cases[] = {
        {"1.2.3", "EConvertError"},
        {"8 5", "EConvertError"},
        {"1E400", "EOverflow"},
        {"1E19", "EInvalidOp"},
    };
    for (const auto& c : cases) {
        Sheet sheet;
        std::string entry = "85";
        CommitEntry(sheet, entry);
        // The commit of 85 left the mark off, so it's set here; otherwise a refused entry that
        // cleared it would go unnoticed.
        sheet.dataSaved = true;
        const ResultTexts before = sheet.results;
        entry = c.text;
        try {
            CommitEntry(sheet, entry);
            ADD_FAILURE() << "input: " << c.text << " was taken";
        } catch (const Error& e) {
            // The error is caught by its base type and told by its kind, so one handler serves all
            // the rows.
            EXPECT_STREQ(e.kind(), c.kind) << "input: " << c.text;
        }
        EXPECT_EQ(entry, c.text) << "the entry keeps the text to be mended";
        EXPECT_EQ(sheet.items, std::vector<std::string>{"85"}) << "input: " << c.text;
        EXPECT_EQ(sheet.results, before);
        EXPECT_TRUE(sheet.dataSaved);

        // The next score goes on as if the bad one had never been typed.
        entry = "95";
        CommitEntry(sheet, entry);
        EXPECT_EQ(ResultText(sheet.results, Result::ckrs), "2");
        // Taking back 95 must leave 85 alone: had the refused text left a row behind, it would
        // show up here.
        TakeBackLast(sheet);
        EXPECT_EQ(sheet.items, std::vector<std::string>{"85"});
    }
}

// The capacity of 1 is used up by 85, so 90 is refused by an exception. The entry must be emptied
// only after the row is in, or the typed score would be lost with the refusal.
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
    // When takeBack is set the index isn't used. -1 and 3 lie just outside the three rows, and
    // neither may remove anything.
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
        // The items go in without Recalculate, so the comparison with the fresh sheet below holds
        // only if the call itself recalculates, even when the index is out of range and no row
        // goes.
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

// ClearSheet gets the question and the save as callbacks and returns whether the list was cleared.
// The flags set in them show which were called: the save runs only on Yes, and with the mark set
// neither runs, whatever the answer would have been.
TEST(ClearSheet, AsksUnlessTheLastSaveIsCurrent)
{
    struct Case {
        bool dataSaved;
        Answer answer;
        bool saveGoesThrough; // false: the file dialog is cancelled
        bool asked;
        bool saved;
        bool cleared;
    };
    const Case cases[] = {
        {false, Answer::Yes, true, true, true, true},
        {false, Answer::Yes, false, true, true, false}, // asked to save, then cancelled: nothing lost
        {false, Answer::No, true, true, false, true},
        {false, Answer::Cancel, true, true, false, false}, // closed unanswered: not now
        {true, Answer::Yes, true, false, false, true},
    };
    for (const Case& c : cases) {
        Sheet sheet;
        sheet.items = {"85"};
        Recalculate(sheet);
        const ResultTexts before = sheet.results;
        sheet.dataSaved = c.dataSaved;
        bool asked = false;
        bool saved = false;
        const bool cleared = ClearSheet(
            sheet, [&] { asked = true; return c.answer; },
            [&] { saved = true; return c.saveGoesThrough; });
        EXPECT_EQ(asked, c.asked);
        EXPECT_EQ(saved, c.saved);
        EXPECT_EQ(cleared, c.cleared);
        EXPECT_EQ(sheet.items.empty(), c.cleared);
        // A clear empties the results along with the list; a clear called off leaves both
        // untouched.
        EXPECT_EQ(sheet.results, c.cleared ? ResultTexts{} : before);
        EXPECT_EQ(sheet.dataSaved, c.dataSaved); // clearing keeps the mark
    }
}

// The save's exception passes through ClearSheet to the caller, so the list may be emptied only
// after the save has returned. The lambda needs its -> bool, since one that only throws would
// otherwise return void.
TEST(ClearSheet, AFailedSaveLeavesTheListIntact)
{
    Sheet sheet;
    sheet.items = {"85"};
    Recalculate(sheet);
    const ResultTexts before = sheet.results;
    EXPECT_THROW(ClearSheet(
                     sheet, [] { return Answer::Yes; },
                     []() -> bool { throw EWriteError("Stream write error"); }),
                 EWriteError);
    EXPECT_EQ(sheet.items, std::vector<std::string>{"85"});
    EXPECT_EQ(sheet.results, before);
}

// Take-back right after a clear brings the cleared list back, with its
// saved mark; once anything is added, it takes back scores again.
TEST(ClearSheet, TakeBackUndoesAClearWhileTheListIsEmpty)
{
    const auto no = [] { return Answer::No; };
    const auto unused = [] { return true; };
    {
        // The list is marked as saved, so the clear asks nothing. The first take-back returns both
        // scores and their sum, 60 + 70 = 130; the second is an ordinary one and removes the 70.
        Sheet sheet;
        sheet.items = {"60", "70"};
        Recalculate(sheet);
        sheet.dataSaved = true;
        ClearSheet(sheet, no, unused);
        TakeBackLast(sheet);
        EXPECT_EQ(sheet.items, (std::vector<std::string>{"60", "70"}));
        EXPECT_EQ(ResultText(sheet.results, Result::zf), "130");
        EXPECT_TRUE(sheet.dataSaved) << "the list was saved before the clear";
        TakeBackLast(sheet);
        EXPECT_EQ(sheet.items, std::vector<std::string>{"60"}) << "one level only";
    }
    // A score added after the clear, typed or pasted, ends the undo: taking
    // back all that was added, and once more, leaves the list empty rather
    // than bringing the cleared class back.
    const struct {
        const char* how;
        std::function<void(Sheet&)> add;
    } additions[] = {
        {"typed", [](Sheet& sheet) { std::string entry = "90"; CommitEntry(sheet, entry); }},
        {"pasted", [](Sheet& sheet) { PasteCells(sheet, SplitPastedText("90\n95\n")); }},
    };
    for (const auto& a : additions) {
        Sheet sheet;
        sheet.items = {"60", "70"};
        Recalculate(sheet);
        ClearSheet(sheet, no, unused);
        a.add(sheet);
        // The number of added scores is read once before the loop, as the list shrinks with each
        // take-back: one for the typed score, two for the paste.
        for (std::size_t added = sheet.items.size(); added > 0; --added)
            TakeBackLast(sheet);
        // The list is empty again, just as it was right after the clear, so emptiness alone can't
        // decide whether to bring 60 and 70 back. The kept list has to be dropped when a score is
        // added.
        TakeBackLast(sheet);
        EXPECT_TRUE(sheet.items.empty()) << a.how << " after the clear";
        EXPECT_FALSE(sheet.dataSaved);
    }
    {
        // A second clear finds the list empty: the first clear's list stays
        // for take-back.
        Sheet sheet;
        sheet.items = {"60", "70"};
        Recalculate(sheet);
        ClearSheet(sheet, no, unused);
        ClearSheet(sheet, no, unused);
        TakeBackLast(sheet);
        EXPECT_EQ(sheet.items, (std::vector<std::string>{"60", "70"}));
        EXPECT_EQ(ResultText(sheet.results, Result::zf), "130");
    }
    {
        Sheet sheet;
        ClearSheet(sheet, no, unused); // an empty list: nothing to bring back
        TakeBackLast(sheet);
        EXPECT_TRUE(sheet.items.empty());
    }
}

// Whether part of the list was saved follows the list: edits keep it, a
// clear ends it, the take-back of a clear brings it back with the list.
TEST(ClearSheet, ASavedListStaysPartSavedUntilCleared)
{
    // Two marks are at work: dataSaved says that the list as it stands is saved, savedBefore that
    // some of it was. MarkSaved sets both here, and the 90 added next ends only the first.
    const auto no = [] { return Answer::No; };
    const auto unused = [] { return true; };
    Sheet sheet;
    std::string entry = "85";
    CommitEntry(sheet, entry);
    EXPECT_FALSE(sheet.savedBefore);
    MarkSaved(sheet);
    EXPECT_TRUE(sheet.dataSaved);
    entry = "90";
    CommitEntry(sheet, entry);
    EXPECT_FALSE(sheet.dataSaved);
    EXPECT_TRUE(sheet.savedBefore) << "85 is in the record";
    ClearSheet(sheet, no, unused);
    EXPECT_FALSE(sheet.savedBefore);
    // The take-back returns the marks as they were at the clear: partly saved, but not up to date.
    TakeBackLast(sheet);
    EXPECT_EQ(sheet.items, (std::vector<std::string>{"85", "90"}));
    EXPECT_TRUE(sheet.savedBefore);
    EXPECT_FALSE(sheet.dataSaved);
    ClearSheet(sheet, no, unused);
    entry = "60";
    CommitEntry(sheet, entry);
    EXPECT_FALSE(sheet.savedBefore) << "a new class after the clear";

    Sheet empty;
    MarkSaved(empty); // a save of nothing saves no score
    EXPECT_FALSE(empty.savedBefore);
}

TEST(Paste, SplitsColumnsRowsAndBlocks)
{
    using Cells = std::vector<std::tuple<std::string, std::size_t, std::size_t>>;
    const struct {
        const char* text;
        Cells cells;
    } cases[] = {
        {"85\n90.5\n77\n", {{"85", 1, 1}, {"90.5", 2, 1}, {"77", 3, 1}}},
        {"85\r\n90.5\r\n77", {{"85", 1, 1}, {"90.5", 2, 1}, {"77", 3, 1}}},
        {"85\t90.5\t77", {{"85", 1, 1}, {"90.5", 1, 2}, {"77", 1, 3}}},
        {"85\t60\r\n\t70\r\n\r\n 90 \t \r\n", {{"85", 1, 1}, {"60", 1, 2}, {"70", 2, 2}, {"90", 4, 1}}},
        {"\n\n \t \n", {}},
        {"85", {{"85", 1, 1}}},
    };
    for (const auto& c : cases) {
        Cells got;
        for (const PastedCell& cell : SplitPastedText(c.text))
            got.emplace_back(cell.text, cell.line, cell.column);
        EXPECT_EQ(got, c.cells) << "input: " << ::testing::PrintToString(std::string(c.text));
    }
}

TEST(Paste, AllCellsOrNone)
{
    const struct {
        const char* text;
        std::vector<std::string> items; // after the paste, onto {"50"}
        const char* error;
    } cases[] = {
        {"85\n90.5\n77\n", {"50", "85", "90.5", "77"}, nullptr},
        {"85\t60\n70\t\n", {"50", "85", "60", "70"}, nullptr},
        {"85\n90\nabc\n1.2.3\n", {"50"}, "第 3 行：'abc' is not a valid floating point value"},
        {"85\t90\n60\t1E400\n", {"50"}, "第 2 行第 2 列：Floating point overflow"},
        {"\n\n85\n\n1E19", {"50"}, "第 5 行：Invalid floating point operation"},
    };
    for (const auto& c : cases) {
        Sheet sheet;
        sheet.items = {"50"};
        Recalculate(sheet);
        const ResultTexts before = sheet.results;
        // A paste reports an overflow as an EConvertError too, with the place put before the text;
        // an exception of another type would escape this handler and fail the test.
        try {
            PasteCells(sheet, SplitPastedText(c.text));
            EXPECT_EQ(c.error, nullptr) << "input: " << ::testing::PrintToString(std::string(c.text));
        } catch (const EConvertError& e) {
            EXPECT_STREQ(e.what(), c.error) << "input: " << ::testing::PrintToString(std::string(c.text));
        }
        EXPECT_EQ(sheet.items, c.items);
        Sheet fresh;
        fresh.items = c.items;
        Recalculate(fresh);
        // A refused paste must leave the old results, even when good cells came before the bad
        // one; a taken one must give those of the longer list.
        EXPECT_EQ(sheet.results, c.error ? before : fresh.results);
    }
}

// With 50 in the list and room for three, a paste of three would need four rows and is refused
// whole, so the room has to be checked for the entire paste. Two cells fill the list exactly, and
// the call returns how many it added.
TEST(Paste, AFullListTakesNoneOfThePaste)
{
    Sheet sheet;
    sheet.capacity = 3;
    sheet.items = {"50"};
    EXPECT_THROW(PasteCells(sheet, SplitPastedText("60\n70\n80\n")), EOutOfResources);
    EXPECT_EQ(sheet.items, std::vector<std::string>{"50"});
    EXPECT_EQ(PasteCells(sheet, SplitPastedText("60\n70\n")), 2u);
    EXPECT_EQ(sheet.items.size(), 3u);
}

// Which typed or pasted scores the window asks about before adding them:
// those below 0 or above the full mark, the full mark itself being fine.
TEST(OutOfRange, ListsScoresBelowZeroOrAboveTheFullMark)
{
    struct Case {
        const char* text;
        int fullMark;
        char mark;
        int expected; // 0: in range, 1: above, -1: below
    };
    // Both ends are in range, and -0 counts as 0. Text that can't be read as a score is passed
    // over without an exception. The mark matters to the reading: 150,5 is a number, and above
    // 150, only under the comma.
    const Case cases[] = {
        {"100", 100, '.', 0},  {"100.0", 100, '.', 0}, {"100.1", 100, '.', 1}, {"101", 100, '.', 1},
        {"0", 100, '.', 0},    {"-0", 100, '.', 0},    {"-0.1", 100, '.', -1}, {"-5", 150, '.', -1},
        {"150", 150, '.', 0},  {"888", 150, '.', 1},   {"149.9", 150, '.', 0}, {"150,5", 150, ',', 1},
        {"120", 100, '.', 1},  {"120", 120, '.', 0},   {"10", 10, '.', 0},     {"10.01", 10, '.', 1},
        {" 888 ", 1000, '.', 0}, {"1000.5", 1000, '.', 1},
        {"abc", 100, '.', 0},  // no score: its own error comes later
        {"1.2.3", 100, '.', 0},
    };
    for (const Case& c : cases) {
        const std::vector<OutOfRangeScore> found = ScoresOutOfRange({{c.text, 4, 1}}, c.fullMark, c.mark);
        SCOPED_TRACE(std::string(c.text) + " out of " + std::to_string(c.fullMark));
        if (c.expected == 0) {
            EXPECT_TRUE(found.empty());
            continue;
        }
        ASSERT_EQ(found.size(), 1u);
        EXPECT_EQ(found[0].text, std::string(TrimBlanks(c.text)));
        EXPECT_EQ(found[0].line, 4u);
        EXPECT_EQ(found[0].below, c.expected < 0);
    }
}

// A paste's scores out of range, in order, each by its line (the question
// the window asks of them is its own, tested with the window).
TEST(OutOfRange, APastesScoresAreFoundInOrderByLine)
{
    std::vector<PastedCell> cells;
    const char* texts[] = {"90", "888", "95", "1055", "-3", "151", "200", "300", "140"};
    for (std::size_t i = 0; i < std::size(texts); ++i)
        cells.push_back({texts[i], i + 1, 1});
    // 90, 95 and 140 are within 0 to 150 and drop out; the other six keep their order and their
    // line, index plus one. Only -3 is marked as below.
    const std::vector<OutOfRangeScore> expected = {{"888", 2, false}, {"1055", 4, false}, {"-3", 5, true},
                                                   {"151", 6, false}, {"200", 7, false}, {"300", 8, false}};
    EXPECT_EQ(ScoresOutOfRange(cells, 150, '.'), expected);
}

// The bands and the pass line follow the sheet's full mark; a new full
// mark recalculates at once and makes a save of the list out of date.
TEST(FullMark, TheFiguresFollowIt)
{
    Sheet sheet;
    sheet.items = {"150", "135", "134.9", "90", "89.9", "60"};
    Recalculate(sheet);
    // Out of 100, 150, 135 and 134.9 reach the full mark and share the first band; 90, 89.9 and 60
    // fall in the 90s, 80s and 60s. All six reach the pass line of 60, hence 100 percent.
    EXPECT_EQ(sheet.figures.bands, (std::array<std::int64_t, 6>{3, 1, 1, 0, 1, 0}));
    EXPECT_EQ(ResultText(sheet.results, Result::jgl), "100");
    MarkSaved(sheet);

    SetFullMark(sheet, 150);
    EXPECT_EQ(sheet.fullMark, 150);
    // The same scores out of 150: the bands now start at 150, 135, 120, 105 and 90, with the rest
    // below. 134.9 just misses the second and 89.9 the pass line of 90, so four of six pass, 66.67
    // percent.
    EXPECT_EQ(sheet.figures.bands, (std::array<std::int64_t, 6>{1, 1, 1, 0, 1, 2}));
    EXPECT_EQ(ResultText(sheet.results, Result::jgl), "66.6666666666667");
    EXPECT_FALSE(sheet.dataSaved);

    // A refused mark throws before anything changes, so the sheet still has its 150.
    for (int refused : {9, 1001, 0, -150}) {
        EXPECT_THROW(SetFullMark(sheet, refused), EConvertError);
        EXPECT_EQ(sheet.fullMark, 150);
    }
    // Going back to 100 must give the results of a sheet that never had another mark, so nothing
    // of the 150 may linger in them.
    SetFullMark(sheet, 100);
    Sheet hundred;
    hundred.items = sheet.items;
    Recalculate(hundred);
    EXPECT_EQ(sheet.results, hundred.results);
}

} // namespace
} // namespace tallimer
