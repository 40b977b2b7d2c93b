// The journal when things go wrong: a full disk mid-change, journals this
// version cannot read, and a folder other users could reach.

#include "record/journal.h"
#include "base/errors.h"
#include "tests/folder_test.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tallimer {
namespace {

namespace fs = std::filesystem;

const std::string kHeader = "tallimer journal 1\n";

class JournalFaultsTest : public FolderTest {
protected:
    static void Fill(const fs::path& file)
    {
        std::ofstream filler(file, std::ios::binary);
        const std::string chunk(4096, 'x');
        while (filler.write(chunk.data(), static_cast<std::streamsize>(chunk.size())))
            ;
    }
    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir_))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
};

// With the disk full, changes fail one after another; once space is back,
// the next change catches the journal up, and a window killed then is
// restored with exactly the list it held.
TEST_F(JournalFaultsTest, AFullDiskNeverLeavesTheJournalOutOfStep)
{
    SmallDisk disk(dir_ / "disk", "64k");
    if (!disk.mounted())
        GTEST_SKIP() << "cannot mount a tmpfs here: " << disk.reason();
    const fs::path folder = dir_ / "disk" / "journals";
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // What the window does: each change as it comes, a Snapshot when
        // the journal asks for one.
        std::vector<std::string> items;
        Journal journal(folder);
        auto change = [&](std::size_t from) {
            try {
                if (journal.needsSnapshot())
                    journal.Snapshot({items, "一班"});
                else
                    journal.Added(items, from);
            } catch (const EWriteError&) {
            }
        };
        for (int i = 0; i < 1000; ++i) {
            items.push_back(std::to_string(40 + i % 60) + ".5");
            change(items.size() - 1);
        }
        Fill(dir_ / "disk" / "filler");
        for (int i = 0; i < 3000; ++i) { // a paste that does not fit, then typing
            const std::size_t from = items.size();
            items.insert(items.end(), i == 0 ? 500 : 1, "99.5");
            change(from);
        }
        const bool refused = journal.needsSnapshot();
        fs::remove(dir_ / "disk" / "filler");
        items.push_back("61");
        change(items.size() - 1);
        items.push_back("62");
        change(items.size() - 1);
        std::ofstream(dir_ / "expected.txt") << items.size() << ' ' << refused << ' ' << journal.needsSnapshot();
        raise(SIGKILL);
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
    std::size_t expected = 0;
    bool refused = false, stillBehind = true;
    std::ifstream(dir_ / "expected.txt") >> expected >> refused >> stillBehind;
    EXPECT_TRUE(refused) << "the disk never filled up";
    EXPECT_FALSE(stillBehind);

    std::optional<Journal::Orphan> orphan = Journal::FindOrphan(folder);
    ASSERT_TRUE(orphan);
    EXPECT_EQ(orphan->sheet().items.size(), expected);
    EXPECT_EQ(orphan->sheet().unit, "一班");
    EXPECT_EQ(orphan->sheet().items.back(), "62");
    EXPECT_EQ(orphan->sheet().items.front(), "40.5");
}

// A refused change leaves the file as it stood: whole lines only.
TEST_F(JournalFaultsTest, ARefusedChangeIsTakenBackWhole)
{
    SmallDisk disk(dir_ / "disk", "16k");
    if (!disk.mounted())
        GTEST_SKIP() << "cannot mount a tmpfs here: " << disk.reason();
    Journal journal(dir_ / "disk");
    journal.Snapshot({{"85", "90"}, ""});
    const std::string before = Read(journal.path());
    Fill(dir_ / "disk" / "filler");
    const std::vector<std::string> many(3000, "99.5");
    EXPECT_THROW(journal.Added(many, 0), EWriteError);
    EXPECT_EQ(Read(journal.path()), before);
    EXPECT_TRUE(journal.needsSnapshot());
    EXPECT_THROW(journal.Snapshot({many, ""}), EWriteError);
    EXPECT_EQ(Read(journal.path()), before);
}

TEST_F(JournalFaultsTest, TheFolderIsTheUsersAloneWhateverTheUmask)
{
    const mode_t old = umask(0);
    Journal journal(dir_ / "data" / "journals");
    umask(old);
    struct stat info {};
    ASSERT_EQ(stat((dir_ / "data" / "journals").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0700u);
}

TEST_F(JournalFaultsTest, AnotherUsersJournalIsNeitherOfferedNorTouched)
{
    const fs::path planted = Write("journal-1-1.log", kHeader + "U 一班\n+ 0\n+ 0\n");
    ASSERT_EQ(chown(planted.c_str(), 65534, 65534), 0) << std::strerror(errno);
    std::vector<fs::path> setAside;
    EXPECT_FALSE(Journal::FindOrphan(dir_, &setAside));
    EXPECT_TRUE(setAside.empty());
    EXPECT_EQ(Read(planted), kHeader + "U 一班\n+ 0\n+ 0\n");
}

// What this version cannot read is renamed aside, said once, and never
// offered; what holds nothing at all goes as before.
TEST_F(JournalFaultsTest, AJournalThisVersionCannotReadIsKeptAsideNotDeleted)
{
    std::string manyScores = kHeader;
    for (std::size_t i = 0; i <= Journal::kMaxItems; ++i)
        manyScores += "+ 1\n";
    std::string manyMoves = kHeader;
    for (int i = 0; i < 20000; ++i)
        manyMoves += "+ 1\n";
    for (int i = 0; i < 20000; ++i)
        manyMoves += "- 0\n";
    const struct {
        const char* what;
        std::string text;
        std::uint64_t size; // made sparse to this size, when not 0
        bool keptAside;
    } cases[] = {
        {"a newer format", "tallimer journal 2\n+ 85\n", 0, true},
        {"CR LF lines", "tallimer journal 1\r\n+ 85\r\n", 0, true},
        {"no journal at all", "85\n90\n", 0, true},
        {"more scores than a list holds", manyScores, 0, true},
        {"deletions beyond any hand's", manyMoves, 0, true},
        {"larger than any journal", kHeader + "+ 85\n", Journal::kMaxBytes + 1, true},
        {"a header cut short", "tallimer jour", 0, false},
        {"nothing", "", 0, false},
        {"a header alone", kHeader, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(dir_);
        fs::create_directory(dir_);
        const fs::path journal = Write("journal-7-7.log", c.text);
        if (c.size)
            fs::resize_file(journal, c.size);
        std::vector<fs::path> setAside;
        EXPECT_FALSE(Journal::FindOrphan(dir_, &setAside));
        if (c.keptAside) {
            ASSERT_EQ(setAside.size(), 1u);
            EXPECT_EQ(Names(), std::vector<std::string>{setAside[0].filename().string()});
            EXPECT_EQ(Read(setAside[0]).substr(0, c.text.size()), c.text);
        } else {
            EXPECT_TRUE(setAside.empty());
            EXPECT_TRUE(Names().empty());
        }
        setAside.clear();
        EXPECT_FALSE(Journal::FindOrphan(dir_, &setAside));
        EXPECT_TRUE(setAside.empty()) << "said once";
    }
}

} // namespace
} // namespace tallimer
