// Every list command, followed by the journal: the journal read back after
// each step must give the very list (and unit) the sheet holds, or nothing
// when nothing is unsaved. The list box follows the same changes, so a
// wrong change here is a wrong list on screen and after a crash.

#include "record/journal.h"
#include "sheet/session.h"
#include "tests/folder_test.h"

#include <gtest/gtest.h>

#include <functional>

namespace tallimer {
namespace {

// One command of a script: what names it in a failure's trace, run carries it out and returns the
// change for the journal to follow, and unitChanged says that the unit, not the list, is new.
struct Step {
    const char* what;
    std::function<ListChange(Sheet&, std::string& unit)> run;
    bool unitChanged = false;
};

// Each run commits its own copy of the text. The step holds just the pointer, so the text must
// outlive it, as a string literal does.
Step Type(const char* score)
{
    return {score, [score](Sheet& sheet, std::string&) {
                std::string entry = score;
                return Commit(sheet, entry);
            }};
}
Step PasteText(const char* text)
{
    return {"paste", [text](Sheet& sheet, std::string&) { return Paste(sheet, SplitPastedText(text)); }};
}
// The index may lie outside the list: the scripts pass 5 and then -1 while one row is left, and
// the journal must still match.
Step DeleteAt(std::ptrdiff_t index)
{
    return {"delete", [index](Sheet& sheet, std::string&) { return Delete(sheet, index); }};
}
Step TakeBackOnce()
{
    return {"take back", [](Sheet& sheet, std::string&) { return TakeBack(sheet); }};
}
Step UndoOnce()
{
    return {"undo", [](Sheet& sheet, std::string&) { return Undo(sheet); }};
}
Step FullMark(int mark)
{
    return {"full mark", [mark](Sheet& sheet, std::string&) { return ChangeFullMark(sheet, mark); }};
}
// The callbacks play the window's question and its save. The save does no more than set the mark,
// which is what the journal check looks at after Answer::Yes.
Step ClearAnswering(Answer answer)
{
    return {"clear", [answer](Sheet& sheet, std::string&) {
                return Clear(sheet, [answer] { return answer; },
                             [&sheet] {
                                 sheet.dataSaved = true; // a save that went through
                                 return true;
                             });
            }};
}
// The list stays as it was, so the change is empty; the journal can learn of the save only from
// the sheet's dataSaved mark when it follows this step.
Step SaveNow()
{
    return {"save", [](Sheet& sheet, std::string&) {
                sheet.dataSaved = true;
                return ListChange{};
            }};
}
// The one step that sets unitChanged. Its list change is empty, so nothing but the flag says that
// there is something new to keep.
Step NameUnit(const char* name)
{
    return {"unit", [name](Sheet&, std::string& unit) {
                unit = name;
                return ListChange{};
            }, true};
}
Step RestoreList(std::vector<std::string> items)
{
    return {"restore", [items](Sheet& sheet, std::string&) { return Restore(sheet, items); }};
}

class SessionTest : public FolderTest {};

TEST_F(SessionTest, TheJournalReadBackAfterEveryCommandIsTheSheet)
{
    // In the first script the list goes 85 70 90.5 60, then 85 90.5 60, 90.5 60 and 90.5; the
    // deletes at 5 and -1 change nothing, and the last one empties it. The second takes back twice
    // more than there are scores, so commands on an empty list are followed too.
    const struct {
        const char* name;
        std::vector<Step> steps;
    } scripts[] = {
        {"typed, deleted at every place", {Type("85"), Type("70"), Type("90.5"), Type("60"), DeleteAt(1), DeleteAt(0),
                                          DeleteAt(1), DeleteAt(5), DeleteAt(-1), DeleteAt(0)}},
        {"pasted and taken back", {PasteText("60\n70\n80\n"), TakeBackOnce(), Type("99"), TakeBackOnce(),
                                   TakeBackOnce(), TakeBackOnce(), TakeBackOnce(), TakeBackOnce()}},
        {"unit before, between and after", {NameUnit("一班"), Type("85"), NameUnit("二班"), Type("77"),
                                            NameUnit("三\n班")}},
        {"cleared, undone, cleared again", {Type("85"), Type("90"), ClearAnswering(Answer::No), TakeBackOnce(),
                                            DeleteAt(0), ClearAnswering(Answer::No), ClearAnswering(Answer::No),
                                            TakeBackOnce(), Type("50")}},
        {"saved, then changed", {Type("85"), SaveNow(), Type("90"), DeleteAt(0), SaveNow(), NameUnit("一班"),
                                 TakeBackOnce(), ClearAnswering(Answer::Yes), TakeBackOnce()}},
        {"restored, then changed", {RestoreList({"85", "90", "77"}), DeleteAt(1), Type("60"), PasteText("1\t2\n")}},
        {"restored over typed scores", {Type("40"), RestoreList({"85", "90"}), Type("60")}},
        {"every change undone", {Type("85"), Type("70"), PasteText("60\n70\n80\n"), DeleteAt(1), DeleteAt(3),
                                 UndoOnce(), UndoOnce(), FullMark(150), UndoOnce(), ClearAnswering(Answer::No),
                                 UndoOnce(), UndoOnce(), SaveNow(), DeleteAt(0), UndoOnce(), UndoOnce(), UndoOnce(),
                                 UndoOnce(), UndoOnce()}},
        {"undo after a restore takes back the last score", {RestoreList({"85", "90"}), UndoOnce(), UndoOnce(),
                                                             UndoOnce()}},
        {"commands that change nothing", {Type(" "), DeleteAt(0), TakeBackOnce(), Type("85"), Type(""),
                                          DeleteAt(3)}},
    };
    for (const auto& script : scripts) {
        SCOPED_TRACE(script.name);
        // A folder for each script, so that none starts with the journal another one left.
        const std::filesystem::path folder = dir_ / script.name;
        Sheet sheet;
        std::string unit;
        std::filesystem::path path;
        {
            // One journal lives through the whole script, so a change written wrongly also spoils
            // the comparison after the steps that build on it.
            Journal journal(folder);
            path = journal.path();
            for (const Step& step : script.steps) {
                SCOPED_TRACE(step.what);
                const ListChange change = step.run(sheet, unit);
                // Follow comes after the command and gets the sheet as it now stands together with
                // the change that led there.
                journal.Follow(sheet, unit, change, step.unitChanged);
                // The file is read while the journal is still open, so what Follow wrote must
                // already be there to read, as it must be after a crash.
                const JournalSheet kept = ReplayJournal(Read(path));
                // With no scores, or with all of them saved, there is nothing to bring back. The
                // unit is left out of this check, so a unit named before the first score is
                // compared only once a score follows.
                if (sheet.items.empty() || sheet.dataSaved) {
                    EXPECT_TRUE(kept.items.empty());
                } else {
                    EXPECT_EQ(kept.items, sheet.items);
                    EXPECT_EQ(kept.unit, unit);
                }
            }
        }
    }
}

// Undo says what it took back and what became of the list.
TEST(ListChange, UndoTakesBackEachChangeInTurn)
{
    using K = ListChange::Kind;
    using U = UndoStep::Kind;
    // The list grows to 85, then 85 70 60 50; deleting index 2 leaves 85 70 50, the full mark goes
    // from 100 to 120, and the clear empties the list.
    Sheet sheet;
    std::string entry = "85";
    Commit(sheet, entry);
    Paste(sheet, SplitPastedText("70\n60\n50\n"));
    Delete(sheet, 2);
    ChangeFullMark(sheet, 120);
    const auto no = [] { return Answer::No; };
    Clear(sheet, no, [] { return true; });
    // One row for each undo, the latest command first. A new full mark leaves the rows alone, so
    // its change is empty, and the paste comes off whole: three rows from index 1.
    const struct {
        ListChange change;
        U kind;
        std::vector<std::string> taken;
        std::vector<std::string> items;
        int fullMark;
    } steps[] = {
        {{K::Replaced, 0}, U::Cleared, {"85", "70", "50"}, {"85", "70", "50"}, 120},
        {{}, U::FullMark, {}, {"85", "70", "50"}, 100},
        {{K::Inserted, 2}, U::Deleted, {"60"}, {"85", "70", "60", "50"}, 100},
        {{K::Removed, 1, 3}, U::Pasted, {"70", "60", "50"}, {"85"}, 100},
        {{K::Removed, 0}, U::Typed, {}, {}, 100},
    };
    for (const auto& step : steps) {
        std::optional<UndoStep> undone;
        EXPECT_EQ(Undo(sheet, &undone), step.change);
        ASSERT_TRUE(undone);
        EXPECT_EQ(undone->kind, step.kind);
        // An empty taken means that the row makes no claim about the items, not that there are
        // none: the undo of the typed 85 is such a row.
        if (!step.taken.empty()) {
            EXPECT_EQ(undone->items, step.taken);
        }
        EXPECT_EQ(sheet.items, step.items);
        EXPECT_EQ(sheet.fullMark, step.fullMark);
    }
    // All five commands are undone by now, so a sixth undo reports no change and leaves the
    // optional empty.
    std::optional<UndoStep> undone;
    EXPECT_EQ(Undo(sheet, &undone), ListChange{});
    EXPECT_FALSE(undone);
}

// What each command says it did, for the list box that follows it.
TEST(ListChange, EachCommandSaysWhatBecameOfTheList)
{
    using K = ListChange::Kind;
    Sheet sheet;
    std::string entry = "85";
    EXPECT_EQ(Commit(sheet, entry), (ListChange{K::Added, 0}));
    // Two rows are added, but the change names just the first of them, index 1.
    EXPECT_EQ(Paste(sheet, SplitPastedText("70\n60\n")), (ListChange{K::Added, 1}));
    EXPECT_EQ(Delete(sheet, 1), (ListChange{K::Removed, 1}));
    // After the delete the list is 85 60, so index 2 is one past the end and nothing happens.
    EXPECT_EQ(Delete(sheet, 2), ListChange{});
    // Take-back removes the last row, 60 at index 1; unlike Undo it doesn't bring back the deleted
    // 70.
    EXPECT_EQ(TakeBack(sheet), (ListChange{K::Removed, 1}));
    const auto no = [] { return Answer::No; };
    const auto unused = [] { return true; };
    EXPECT_EQ(Clear(sheet, no, unused), (ListChange{K::Replaced, 0}));
    EXPECT_EQ(Clear(sheet, no, unused), ListChange{});
    EXPECT_EQ(TakeBack(sheet), (ListChange{K::Replaced, 0})) << "a clear of the empty list keeps the undo";
    EXPECT_EQ(sheet.items, std::vector<std::string>{"85"});
    // A restore replaces the whole list, so the 85 is gone and the blank entry after it must leave
    // just 1 and 2.
    EXPECT_EQ(Restore(sheet, {"1", "2"}), (ListChange{K::Replaced, 0}));
    entry = "  ";
    EXPECT_EQ(Commit(sheet, entry), ListChange{});
    EXPECT_EQ(sheet.items, (std::vector<std::string>{"1", "2"}));
}

} // namespace
} // namespace tallimer
