// The journal of an unsaved sheet on real files, with real processes that
// end without a word.

#include "record/journal.h"
#include "record/record_file.h"
#include "base/errors.h"
#include "tests/folder_test.h"
#include "tests/sync_calls.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <dlfcn.h>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace tallimer {
namespace {

namespace fs = std::filesystem;

TEST(ReplayJournal, EveryChangeAndACutLastLine)
{
    const std::string header = "tallimer journal 1\n";
    const struct {
        std::string text;
        JournalSheet sheet;
    } cases[] = {
        {header + "+ 85\n+ 90.5\n+ 77\n- 1\n", {{"85", "77"}, ""}},
        {header + "U 一班\n+ 85\nC\n+ 60\n", {{"60"}, "一班"}},
        {header + "+ 85\n+ 9", {{"85"}, ""}},           // cut by a crash mid-write
        {header + "+ 85\n- 7\n", {{"85"}, ""}},         // an index the list never had
        {header + "U a\\\\b\\nc\n", {{}, "a\\b\nc"}},   // escapes
        {header + "C\nS\nU 一班\n+ 85\n+ 60\n", {{"85", "60"}, "一班", true}}, // saved in part
        {header + "C\nS\n+ 85\nC\nU 二班\n+ 60\n", {{"60"}, "二班", false}}, // then cleared
        // The full mark: kept until a clear, which goes back to 100; a
        // value no window writes is passed over.
        {header + "U 一班\nM 150\n+ 140\n", {{"140"}, "一班", false, 150}},
        {header + "M 150\n+ 140\nM 120\n", {{"140"}, "", false, 120}},
        {header + "M 150\n+ 140\nC\n+ 60\n", {{"60"}, "", false, 100}},
        {header + "M 9\nM 1001\nM 15x\nM \n+ 60\n", {{"60"}, "", false, 100}},
        {header + "M 10\nX what a later window may write\n+ 6\n", {{"6"}, "", false, 10}},
        // When a restored list was typed, until the next change.
        {header + "C\nU 一班\n+ 85\nT 1765807530\n", {{"85"}, "一班", false, 100, 1765807530}},
        {header + "C\n+ 85\nT 1765807530\n+ 90\n", {{"85", "90"}, "", false, 100, 0}},
        {header + "C\n+ 85\nT 1765807530\nU 二班\n", {{"85"}, "二班", false, 100, 0}},
        {header + "+ 85\nT 17x\nT -5\nT \n", {{"85"}, "", false, 100, 0}},
        {"something else\n+ 85\n", {{}, ""}},
        {"", {{}, ""}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ReplayJournal(c.text), c.sheet) << "input: " << ::testing::PrintToString(c.text);
}

class JournalTest : public FolderTest {
protected:
    // Runs work in a child process that then dies by SIGKILL, as a crash
    // or `kill -9` ends a window.
    template <class Work>
    void InAChildThatIsKilled(Work work)
    {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            work();
            raise(SIGKILL);
            _exit(0);
        }
        int status = 0;
        waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    }
    std::size_t Files() const
    {
        return static_cast<std::size_t>(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()));
    }
};

TEST_F(JournalTest, AKilledWindowsSheetIsFoundOnceAndNotWhileItRuns)
{
    InAChildThatIsKilled([&] {
        Journal journal(dir_);
        std::vector<std::string> items = {"85", "90.5"};
        journal.Snapshot({items, ""});
        journal.UnitChanged("一班");
        items.push_back("77");
        journal.Added(items, 2);
        journal.Removed(0);
    });
    {
        // A running window's journal is never offered.
        Journal running(dir_);
        running.Snapshot({{"60"}, "二班"});
        std::optional<Journal::Orphan> orphan = Journal::FindOrphan(dir_);
        ASSERT_TRUE(orphan);
        EXPECT_EQ(orphan->sheet(), (JournalSheet{{"90.5", "77"}, "一班"}));
        // While one window holds the orphan, another does not see it.
        EXPECT_FALSE(Journal::FindOrphan(dir_));
        orphan->Discard();
        EXPECT_FALSE(Journal::FindOrphan(dir_));
    }
    // The running window closed with scores unsaved: its journal stays.
    std::optional<Journal::Orphan> left = Journal::FindOrphan(dir_);
    ASSERT_TRUE(left);
    EXPECT_EQ(left->sheet(), (JournalSheet{{"60"}, "二班"}));
}

TEST_F(JournalTest, NothingUnsavedLeavesNothingBehind)
{
    InAChildThatIsKilled([&] {
        Journal journal(dir_);
        journal.Snapshot({{"85"}, "一班"});
        journal.Retire(); // saved
    });
    InAChildThatIsKilled([&] {
        Journal journal(dir_);
        journal.Snapshot({{"85"}, ""});
        journal.Retire(); // cleared
    });
    InAChildThatIsKilled([&] {
        Journal journal(dir_);
        journal.UnitChanged("三班"); // a unit name alone is no score
    });
    EXPECT_FALSE(Journal::FindOrphan(dir_));
    EXPECT_EQ(Files(), 0u) << "orphans without scores are removed";
    {
        Journal closed(dir_);
        closed.Snapshot({{"85"}, ""});
        closed.Retire();
    }
    EXPECT_EQ(Files(), 0u) << "a window closed with nothing unsaved removes its journal";
}

TEST_F(JournalTest, AFolderThatCannotBeMadeOrAFullDiskIsAnError)
{
    Write("file", "x");
    EXPECT_THROW(Journal(dir_ / "file" / "journals"), EFCreateError);

    SmallDisk disk(dir_ / "disk", "64k");
    if (!disk.mounted())
        GTEST_SKIP() << "cannot mount a tmpfs here: " << disk.reason();
    Journal journal(dir_ / "disk");
    journal.Snapshot({{"85", "90"}, ""});
    {
        std::ofstream filler(dir_ / "disk" / "filler", std::ios::binary);
        const std::string chunk(4096, 'x');
        while (filler.write(chunk.data(), static_cast<std::streamsize>(chunk.size())))
            ;
    }
    const std::vector<std::string> many(2000, "99.5");
    EXPECT_THROW(journal.Added(many, 0), EWriteError);
    // What was written before the disk filled up still reads back.
    const JournalSheet kept = ReplayJournal(Read(journal.path()));
    ASSERT_GE(kept.items.size(), 2u);
    EXPECT_EQ(std::vector<std::string>(kept.items.begin(), kept.items.begin() + 2),
              (std::vector<std::string>{"85", "90"}));
}

TEST_F(JournalTest, EveryChangeIsSyncedAndASyncErrorIsAnError)
{
    Journal journal(dir_);
    const std::vector<std::string> items = {"85", "90.5"};
    const struct {
        const char* what;
        std::function<void()> change;
    } cases[] = {
        {"Snapshot", [&] { journal.Snapshot({items, ""}); }},
        {"Added", [&] { journal.Added(items, 1); }},
        {"Removed", [&] { journal.Removed(0); }},
        {"UnitChanged", [&] { journal.UnitChanged("一班"); }},
    };
    for (const auto& c : cases) {
        DataSyncs().FailWith(0);
        const std::size_t before = DataSyncs().Of(journal.path());
        c.change();
        EXPECT_GT(DataSyncs().Of(journal.path()), before) << c.what;

        DataSyncs().FailWith(EIO);
        const std::string kept = Read(journal.path());
        try {
            c.change();
            ADD_FAILURE() << c.what << ": a change the disk could not keep was taken as kept";
        } catch (const EWriteError& e) {
            EXPECT_TRUE(std::string(e.what()).ends_with(SystemReason(EIO))) << c.what << ": " << e.what();
        }
        // Not kept, so not restored either: the change is taken back.
        EXPECT_EQ(Read(journal.path()), kept) << c.what;
        EXPECT_TRUE(journal.needsSnapshot()) << c.what;
    }
    DataSyncs().FailWith(0);
}

TEST_F(JournalTest, AUnitNameWithALineBreakComesBackWhole)
{
    InAChildThatIsKilled([&] {
        Journal journal(dir_);
        journal.Snapshot({{"85"}, "一\n班"});
    });
    const std::optional<Journal::Orphan> orphan = Journal::FindOrphan(dir_);
    ASSERT_TRUE(orphan);
    EXPECT_EQ(orphan->sheet().unit, "一\n班");
    EXPECT_EQ(orphan->sheet().items, std::vector<std::string>{"85"});
}

TEST_F(JournalTest, ScoresTypedAfterASaveAreOfferedAfterACrash)
{
    InAChildThatIsKilled([&] {
        Journal journal(dir_);
        journal.Snapshot({{"85"}, "一班"});
        journal.Retire(); // saved
        journal.Snapshot({{"85", "60"}, "一班"});
    });
    const std::optional<Journal::Orphan> orphan = Journal::FindOrphan(dir_);
    ASSERT_TRUE(orphan);
    EXPECT_EQ(orphan->sheet(), (JournalSheet{{"85", "60"}, "一班"}));
}

// A list saved in part and then changed is kept as such, through the
// window's own steps: the restore offer must not call saved scores unsaved.
TEST_F(JournalTest, AListSavedInPartSaysSo)
{
    InAChildThatIsKilled([&] {
        Journal journal(dir_);
        Sheet sheet;
        std::string entry = "85";
        journal.Follow(sheet, "一班", Commit(sheet, entry));
        MarkSaved(sheet);
        journal.Follow(sheet, "一班", {});
        entry = "90";
        journal.Follow(sheet, "一班", Commit(sheet, entry));
    });
    InAChildThatIsKilled([&] {
        Journal journal(dir_);
        Sheet sheet;
        std::string entry = "70";
        journal.Follow(sheet, "二班", Commit(sheet, entry));
        MarkSaved(sheet);
        journal.Follow(sheet, "二班", {});
        journal.Follow(sheet, "二班", Clear(sheet, [] { return Answer::No; }, [] { return true; }));
        entry = "60";
        journal.Follow(sheet, "二班", Commit(sheet, entry)); // the next class: nothing of it saved
    });
    std::vector<JournalSheet> found;
    while (std::optional<Journal::Orphan> orphan = Journal::FindOrphan(dir_)) {
        found.push_back(orphan->sheet());
        orphan->Discard();
    }
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.unit < b.unit; });
    EXPECT_EQ(found, (std::vector<JournalSheet>{{{"85", "90"}, "一班", true}, {{"60"}, "二班", false}}));
}

// A list marked out of 150 comes back out of 150, whether the full mark
// changed before the scores, between them or on a list that was saved; the
// journal of a list at 100 holds no full-mark line, as before.
TEST_F(JournalTest, TheFullMarkComesBackWithTheList)
{
    InAChildThatIsKilled([&] {
        Journal journal(dir_);
        Sheet sheet;
        std::string entry = "140";
        SetFullMark(sheet, 150); // an empty list: nothing to keep yet
        journal.Follow(sheet, "一班", {});
        journal.Follow(sheet, "一班", Commit(sheet, entry));
        SetFullMark(sheet, 120);
        journal.Follow(sheet, "一班", {});
        entry = "110";
        journal.Follow(sheet, "一班", Commit(sheet, entry));
    });
    InAChildThatIsKilled([&] {
        Journal journal(dir_);
        Sheet sheet;
        std::string entry = "90";
        journal.Follow(sheet, "二班", Commit(sheet, entry));
        MarkSaved(sheet);
        journal.Follow(sheet, "二班", {}); // retired: the next change is a snapshot
        SetFullMark(sheet, 150);
        journal.Follow(sheet, "二班", {});
    });
    InAChildThatIsKilled([&] {
        Journal journal(dir_);
        Sheet sheet;
        std::string entry = "90";
        SetFullMark(sheet, 150);
        SetFullMark(sheet, 100);
        journal.Follow(sheet, "三班", Commit(sheet, entry));
        std::ifstream file(journal.path());
        std::stringstream text;
        text << file.rdbuf();
        EXPECT_EQ(text.str(), "tallimer journal 1\nC\nU 三班\n+ 90\n");
    });
    std::vector<JournalSheet> found;
    while (std::optional<Journal::Orphan> orphan = Journal::FindOrphan(dir_)) {
        found.push_back(orphan->sheet());
        orphan->Discard();
    }
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.unit < b.unit; });
    // By the units' bytes: 一, 三, 二.
    EXPECT_EQ(found, (std::vector<JournalSheet>{{{"140", "110"}, "一班", false, 120},
                                                {{"90"}, "三班", false, 100},
                                                {{"90"}, "二班", true, 150}}));
}

// Each start offers one orphan and says how many stay for later starts;
// one left unanswered is offered again, unchanged, with its time.
TEST_F(JournalTest, OrphansLeftForLaterStartsAreCounted)
{
    for (const std::string score : {"1", "2", "3"})
        InAChildThatIsKilled([&] {
            Journal journal(dir_);
            journal.Snapshot({{score}, ""});
        });
    for (const auto& entry : fs::directory_iterator(dir_)) {
        const std::string score = ReplayJournal(Read(entry.path())).items.at(0);
        const timespec times[2] = {{0, UTIME_OMIT}, {1000 * std::stol(score), 0}};
        ASSERT_EQ(utimensat(AT_FDCWD, entry.path().c_str(), times, 0), 0) << std::strerror(errno);
    }
    std::size_t others = 99;
    {
        std::optional<Journal::Orphan> orphan = Journal::FindOrphan(dir_, nullptr, &others);
        ASSERT_TRUE(orphan);
        EXPECT_EQ(orphan->sheet().items, std::vector<std::string>{"3"});
        EXPECT_EQ(orphan->typedAt(), 3000);
        EXPECT_EQ(others, 2u);
        orphan->Keep(); // the question closed unanswered
    }
    const struct {
        const char* offered;
        std::size_t others;
    } starts[] = {{"3", 2}, {"2", 1}, {"1", 0}};
    for (const auto& start : starts) {
        std::optional<Journal::Orphan> orphan = Journal::FindOrphan(dir_, nullptr, &others);
        ASSERT_TRUE(orphan);
        EXPECT_EQ(orphan->sheet().items, std::vector<std::string>{start.offered});
        EXPECT_EQ(orphan->typedAt(), 1000 * std::stol(start.offered)) << "reading an orphan leaves its time";
        EXPECT_EQ(others, start.others);
        orphan->Discard();
    }
    EXPECT_FALSE(Journal::FindOrphan(dir_, nullptr, &others));
    EXPECT_EQ(others, 0u);
}

TEST_F(JournalTest, OfTwoOrphansTheNewerIsOfferedFirst)
{
    // Either of the two may be the newer, and by whole seconds or by
    // nanoseconds alone; the folder's order of names has no say.
    const struct {
        bool firstMadeIsNewer;
        timespec older;
        timespec newer;
    } cases[] = {
        {true, {1000, 0}, {2000, 0}},
        {false, {1000, 0}, {2000, 0}},
        {true, {1000, 100}, {1000, 200}},
        {false, {1000, 100}, {1000, 200}},
    };
    for (const auto& c : cases) {
        const std::string what = std::string(c.firstMadeIsNewer ? "first" : "second") + " made is newer by " +
                                 (c.older.tv_sec == c.newer.tv_sec ? "nanoseconds" : "seconds");
        for (const std::string score : {"1", "2"})
            InAChildThatIsKilled([&] {
                Journal journal(dir_);
                journal.Snapshot({{score}, ""});
            });
        const std::string newer = c.firstMadeIsNewer ? "1" : "2";
        const std::string older = c.firstMadeIsNewer ? "2" : "1";
        for (const auto& entry : fs::directory_iterator(dir_)) {
            const bool isNewer = ReplayJournal(Read(entry.path())).items == std::vector<std::string>{newer};
            const timespec times[2] = {{0, UTIME_OMIT}, isNewer ? c.newer : c.older};
            ASSERT_EQ(utimensat(AT_FDCWD, entry.path().c_str(), times, 0), 0) << std::strerror(errno);
        }

        for (const std::string& expected : {newer, older}) {
            std::optional<Journal::Orphan> orphan = Journal::FindOrphan(dir_);
            ASSERT_TRUE(orphan) << what;
            EXPECT_EQ(orphan->sheet().items, std::vector<std::string>{expected}) << what;
            orphan->Discard();
        }
        EXPECT_EQ(Files(), 0u) << what;
    }
}

} // namespace
} // namespace tallimer
