// The journal of an unsaved sheet on real files, with real processes that
// end without a word.

#include "record/journal.h"
#include "sheet/errors.h"
#include "tests/folder_test.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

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

} // namespace
} // namespace tallimer
