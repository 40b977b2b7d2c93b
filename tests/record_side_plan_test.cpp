// A save killed part-way on a file system that keeps no user attributes
// (ramfs here; vfat and exFAT sticks, many network shares): its plan rides
// in a side file beside the record instead, and the next save takes the
// torn run away all the same.

#include "base/gbk.h"
#include "record/record.h"
#include "tests/folder_test.h"
#include "tests/process.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <vector>

namespace tallimer {
namespace {

namespace fs = std::filesystem;

// A ramfs mounted on a folder of the test, unmounted at the end.
class RamDisk {
public:
    explicit RamDisk(const fs::path& where) : where_(where)
    {
        fs::create_directory(where_);
        mounted_ = mount("ramfs", where_.c_str(), "ramfs", 0, "mode=0755") == 0;
        error_ = errno;
    }
    ~RamDisk()
    {
        if (mounted_)
            umount2(where_.c_str(), MNT_DETACH);
    }
    bool mounted() const { return mounted_; }
    std::string reason() const { return std::strerror(error_); }

private:
    fs::path where_;
    bool mounted_ = false;
    int error_ = 0;
};

class SidePlanTest : public FolderTest {
protected:
    static constexpr int kClasses = 60000; // some 18 MB of blocks

    void SetUp() override
    {
        FolderTest::SetUp();
        disk_.emplace(dir_ / "ram");
        if (!disk_->mounted())
            GTEST_SKIP() << "no ramfs could be mounted here: " << disk_->reason();
        const std::string probe = (dir_ / "ram" / "probe").string();
        Write("ram/probe", "");
        if (setxattr(probe.c_str(), "user.probe", "1", 1, 0) == 0)
            GTEST_SKIP() << "this ramfs keeps user attributes: the side file is not needed";
        fs::remove(probe);
        std::string table = "班级,分数\n";
        // Appended piece by piece: g++'s Release build warns of an
        // overlapping copy in "c" + std::to_string(...).
        for (int i = 0; i < kClasses; ++i) {
            table += 'c';
            table += std::to_string(i);
            table += ',';
            table += std::to_string(i % 101);
            table += '\n';
        }
        Write("table.csv", table);
        Write("scores.txt", "85\n90.5\n77\n");
        for (int i = 0; earlier_.size() < (4 << 20); ++i) {
            earlier_ += "line ";
            earlier_ += std::to_string(i);
            earlier_ += " of an earlier record\r\n";
        }
    }
    void TearDown() override
    {
        disk_.reset();
        FolderTest::TearDown();
    }

    ProcessOptions Options() const
    {
        ProcessOptions options;
        options.folder = dir_;
        options.env = {"LANG=C", "TZ=UTC"};
        return options;
    }

    // The many-block save, killed once the record has grown: the record's
    // bytes then, or nothing when every try's save was done first.
    std::optional<std::string> KillMidSave()
    {
        const std::string record = (dir_ / "ram" / "rec.txt").string();
        for (int attempt = 0; attempt < 5; ++attempt) {
            Write("ram/rec.txt", earlier_);
            Process run({TALLIMER_REPORT, "--column", "分数", "--group", "班级", "--csv", "--record", "ram/rec.txt",
                         "table.csv"},
                        Options());
            struct stat info {};
            siginfo_t done {};
            while (stat(record.c_str(), &info) == 0 && static_cast<std::size_t>(info.st_size) <= earlier_.size() &&
                   waitid(P_PID, static_cast<id_t>(run.pid()), &done, WEXITED | WNOHANG | WNOWAIT) == 0 &&
                   done.si_pid == 0)
                ;
            kill(run.pid(), SIGKILL);
            const Outcome outcome = run.Wait();
            EXPECT_TRUE(outcome.status == 0 || outcome.status == 128 + SIGKILL) << outcome.err;
            const std::string after = Read(record);
            if (outcome.status == 128 + SIGKILL && after.size() > earlier_.size() && !after.ends_with("\r\n\r\n"))
                return after;
        }
        return std::nullopt;
    }

    std::optional<RamDisk> disk_;
    std::string earlier_;
};

TEST_F(SidePlanTest, TheNextSaveTakesAwayTheTornRunWithoutAttributes)
{
    const std::optional<std::string> torn = KillMidSave();
    if (!torn)
        GTEST_SKIP() << "the save was done before the kill in every try: nothing torn to test";
    EXPECT_EQ(torn->compare(0, earlier_.size(), earlier_), 0);
    EXPECT_TRUE(fs::exists(dir_ / "ram" / ".rec.txt.tallimer-append")) << "the killed save's plan";

    const Outcome next =
        RunProcess({TALLIMER_REPORT, "--unit", "二班", "--record", "ram/rec.txt", "scores.txt"}, Options());
    ASSERT_EQ(next.status, 0) << next.err;
    std::vector<std::string> lines = RecordHeader(); // each run's blocks come after one
    for (std::size_t start = 0, end; (end = next.out.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(next.out.substr(start, end - start));
    const std::string block = RecordFileBytes(lines);
    // The torn run is gone, the earlier bytes stay, the new block follows.
    const std::string after = Read(dir_ / "ram" / "rec.txt");
    EXPECT_EQ(after.size(), earlier_.size() + block.size());
    EXPECT_TRUE(after == earlier_ + block) << "the torn run stayed";
    EXPECT_FALSE(fs::exists(dir_ / "ram" / ".rec.txt.tallimer-append")) << "the plan outlived the save";
}

} // namespace
} // namespace tallimer
