// The record file shared by many writers and hit by real faults: report-tool
// processes running at once, killed part-way, run by another user or under
// a file-size limit with the signal's default disposition.

#include "record/record.h"
#include "tests/folder_test.h"
#include "tests/process.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <pwd.h>
#include <random>
#include <set>
#include <sys/stat.h>
#include <thread>

namespace tallimer {
namespace {

namespace fs = std::filesystem;

// The record file's lines, each of which must end in CR LF.
std::vector<std::string> CrLfLines(const std::string& bytes)
{
    std::vector<std::string> lines;
    // Each pass takes one line and jumps past its CR LF, so "a\r\n\r\n" gives "a" and "" and stops
    // at byte 5. No empty entry follows the last CR LF, and an empty file gives no lines.
    for (std::size_t start = 0; start < bytes.size();) {
        const std::size_t end = bytes.find("\r\n", start);
        // A tail without CR LF marks the test failed but does not end it: the caller still gets
        // the lines before the tail.
        if (end == std::string::npos) {
            ADD_FAILURE() << "a line without CR LF at byte " << start;
            break;
        }
        lines.push_back(bytes.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

class RecordWritersTest : public FolderTest {
protected:
    void SetUp() override
    {
        FolderTest::SetUp();
        // Three scores, which the twenty-run test expects back as the 3 in each block's count
        // line.
        Write("scores.txt", "85\n90.5\n77\n");
    }

    ProcessOptions Options() const
    {
        ProcessOptions options;
        options.folder = dir_;
        // A fixed locale and time zone keep the runs from following the machine's settings; the
        // last test compares an English message word for word.
        options.env = {"LANG=C", "TZ=UTC"};
        return options;
    }

    static std::vector<std::string> Args(const std::string& unit, const std::string& record = "rec.txt")
    {
        // The record and the scores are named relative to the folder set in Options().
        return {TALLIMER_REPORT, "--unit", unit, "--record", record, "scores.txt"};
    }

    std::string PathOf(const std::string& name) const { return (dir_ / name).string(); }

    // An unprivileged user for the tests that need one; nothing when the
    // machine refuses to make one.
    static std::optional<passwd> OrdinaryUser()
    {
        const char* name = "tallimer-test";
        if (!getpwnam(name))
            (void)!std::system("useradd --system --no-create-home --user-group "
                              "--shell /usr/sbin/nologin tallimer-test >/dev/null 2>&1");
        // The second lookup decides, not the exit status of useradd: where no user could be added
        // it finds none, and the tests that need one are skipped.
        const passwd* user = getpwnam(name);
        if (!user)
            return std::nullopt;
        // This copies the struct, but its string members still point into storage that a later
        // getpwnam may overwrite. The tests use only the numeric pw_uid and pw_gid.
        return *user;
    }
};

TEST_F(RecordWritersTest, TwentyRunsAtOnceEachWriteTheirWholeRun)
{
    // All the processes are started before the first Wait; waiting inside the first loop would run
    // them one after another, with nothing to compete for.
    std::vector<std::unique_ptr<Process>> runs;
    for (int i = 0; i < 20; ++i)
        runs.push_back(std::make_unique<Process>(Args("run " + std::to_string(i)), Options(),
                                                 std::to_string(i)));
    for (auto& run : runs) {
        const Outcome outcome = run->Wait();
        EXPECT_EQ(outcome.status, 0) << outcome.err;
    }

    const std::vector<std::string> lines = CrLfLines(Read(dir_ / "rec.txt"));
    // Fatal, because the loop below indexes lines up to this count.
    ASSERT_EQ(lines.size(), 20 * (kHeaderLines + kBlockLines));
    std::string rule; // 16 em dashes
    for (int i = 0; i < 16; ++i)
        rule += "\xa1\xaa";
    std::set<std::string> units;
    for (std::size_t run = 0; run < 20; ++run) {
        // Every run writes a header and a block, so run 2 starts at twice their joint length.
        // Lines mixed in from another run would put the wrong text at these places.
        const std::size_t at = run * (kHeaderLines + kBlockLines);
        EXPECT_EQ(lines[at], "Tallimer") << "run " << run << " starts with its header";
        // The literal is split before the 3 because a hex escape takes in every hex digit after
        // it: "\xba3" would be a single escape.
        EXPECT_EQ(lines[at + kHeaderLines + 4], "\xb2\xce\xbf\xbc\xc8\xcb\xca\xfd\xa3\xba" "3"); // 参考人数：3
        EXPECT_EQ(lines[at + kHeaderLines + 20], rule) << "run " << run << " ends its block";
        units.insert(lines[at + kHeaderLines + 3]);
    }
    // The runs may land in any order, so only the distinct unit lines are counted; a block lost or
    // written twice would leave fewer than 20.
    EXPECT_EQ(units.size(), 20u) << "every run's block once";
}

TEST_F(RecordWritersTest, ASaveKilledAnywhereLeavesTheEarlierBytesAndNoOtherFile)
{
    // A record file of some size, so that a kill can land inside a save.
    std::string earlier;
    for (int i = 0; earlier.size() < (8 << 20); ++i)
        earlier += "line " + std::to_string(i) + " of an earlier record\r\n";
    Write("rec.txt", earlier);

    // The fixed seed repeats the same delays, though where a kill lands still depends on the
    // scheduler.
    std::mt19937 random(20261215);
    std::uniform_int_distribution<int> delay(0, 3000);
    for (int round = 0; round < 20; ++round) {
        // Read anew each round, since the round before may have added a whole run or part of one.
        const std::string before = Read(dir_ / "rec.txt");
        Process run(Args("killed"), Options());
        std::this_thread::sleep_for(std::chrono::microseconds(delay(random)));
        kill(run.pid(), SIGKILL);
        // The process must be gone before the file is read again, or it could still be writing.
        run.Wait();
        const std::string after = Read(dir_ / "rec.txt");
        ASSERT_GE(after.size(), before.size());
        // The old bytes must be an unchanged prefix; whatever the killed run added after them is
        // accepted.
        ASSERT_EQ(after.compare(0, before.size(), before), 0) << "round " << round;
    }
    for (const auto& entry : fs::directory_iterator(dir_)) {
        const std::string name = entry.path().filename().string();
        EXPECT_TRUE(name == "rec.txt" || name == "scores.txt" || name.rfind(".std", 0) == 0) << name;
    }
}

TEST_F(RecordWritersTest, TheFileSizeLimitIsAnErrorEvenWithTheSignalsDefault)
{
    // The limit holds for every file the tool writes; the earlier record is
    // long enough that its output and messages still fit.
    const std::string earlier = std::string(4000, '-') + "\r\n";
    Write("rec.txt", earlier);
    ProcessOptions options = Options();
    // The earlier record is 4002 bytes, so the limit is 4012. The ten bytes left hold just
    // "Tallimer" and its CR LF, so a save can begin but not finish, and the file must still end up
    // as it was.
    options.fileSizeLimit = earlier.size() + 10;
    const Outcome outcome = RunProcess(Args("一班"), options);
    // SIGXFSZ ends a process by default, so status 2 with a message shows that the tool lived to
    // report the failed write.
    EXPECT_EQ(outcome.status, 2);
    EXPECT_NE(outcome.err.find("Stream write error"), std::string::npos) << outcome.err;
    EXPECT_EQ(Read(dir_ / "rec.txt"), earlier);
}

TEST_F(RecordWritersTest, AnotherUsersSaveKeepsOwnerModeAndLinks)
{
    const std::optional<passwd> user = OrdinaryUser();
    if (!user)
        GTEST_SKIP() << "no unprivileged user could be made here";
    ASSERT_EQ(RunProcess(Args("一班"), Options()).status, 0);
    const std::string rec = PathOf("rec.txt");
    ASSERT_EQ(chmod(rec.c_str(), 0666), 0);
    // The second name exposes a save that replaces the file: the link would keep the old contents
    // and the count would drop to 1.
    fs::create_hard_link(rec, PathOf("hard-link.txt"));
    // The folder is not the other user's to write in: an append needs no
    // new file there.
    ASSERT_EQ(chmod(dir_.c_str(), 0755), 0);

    ProcessOptions asUser = Options();
    asUser.uid = user->pw_uid;
    asUser.gid = user->pw_gid;
    const Outcome outcome = RunProcess(Args("二班"), asUser);
    ASSERT_EQ(outcome.status, 0) << outcome.err;

    struct stat info {};
    ASSERT_EQ(stat(rec.c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, 0u);
    EXPECT_EQ(info.st_gid, 0u);
    EXPECT_EQ(info.st_mode & 07777, 0666u);
    EXPECT_EQ(info.st_nlink, 2u);
    EXPECT_EQ(Read(PathOf("hard-link.txt")), Read(rec));
    EXPECT_EQ(CrLfLines(Read(rec)).size(), 2 * (kHeaderLines + kBlockLines));
}

TEST_F(RecordWritersTest, AFileAnOrdinaryUserMayAppendToButNotReadIsAppendedTo)
{
    const std::optional<passwd> user = OrdinaryUser();
    if (!user)
        GTEST_SKIP() << "no unprivileged user could be made here";
    Write("rec.txt", "earlier\r\n");
    const std::string rec = PathOf("rec.txt");
    // The user is neither root nor in root's group, so the last digit applies, and the save has to
    // work without reading what is there.
    ASSERT_EQ(chmod(rec.c_str(), 0602), 0); // root's file: others write, never read
    ASSERT_EQ(chmod(dir_.c_str(), 0755), 0);

    ProcessOptions asUser = Options();
    asUser.uid = user->pw_uid;
    asUser.gid = user->pw_gid;
    const Outcome outcome = RunProcess(Args("一班"), asUser);
    ASSERT_EQ(outcome.status, 0) << outcome.err;

    const std::vector<std::string> lines = CrLfLines(Read(rec));
    ASSERT_EQ(lines.size(), 1 + kHeaderLines + kBlockLines);
    EXPECT_EQ(lines[0], "earlier");
    EXPECT_EQ(lines[1], "Tallimer");
    struct stat info {};
    ASSERT_EQ(stat(rec.c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, 0u);
    EXPECT_EQ(info.st_mode & 07777, 0602u);
}

TEST_F(RecordWritersTest, AReadOnlyFileIsRefusedToAnOrdinaryUser)
{
    const std::optional<passwd> user = OrdinaryUser();
    if (!user)
        GTEST_SKIP() << "no unprivileged user could be made here";
    Write("rec.txt", "earlier\r\n");
    const std::string rec = PathOf("rec.txt");
    ASSERT_EQ(chown(rec.c_str(), user->pw_uid, user->pw_gid), 0);
    ASSERT_EQ(chmod(rec.c_str(), 0444), 0);
    // The user owns the file and may create and rename in this folder, so only the file's own mode
    // stands in the way. The tool must respect it and not put a new file in its place.
    ASSERT_EQ(chmod(dir_.c_str(), 0777), 0);

    ProcessOptions asUser = Options();
    asUser.uid = user->pw_uid;
    asUser.gid = user->pw_gid;
    const Outcome outcome = RunProcess(Args("一班"), asUser);
    EXPECT_EQ(outcome.status, 2);
    // The message gives the full path, though the argument was just "rec.txt".
    EXPECT_EQ(outcome.err, "tallimer-report: Cannot create file \"" + rec + "\". Permission denied.\n");
    EXPECT_EQ(Read(rec), "earlier\r\n");
}

} // namespace
} // namespace tallimer
