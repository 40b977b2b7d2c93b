// The record file against hostile input and real faults: control
// characters in a unit name, a save killed in the middle of its write or
// after it with its plan left on the file, and links that another user put
// in a shared folder.

#include "base/gbk.h"
#include "record/record.h"
#include "tests/folder_test.h"
#include "tests/protected_symlinks.h"
#include "tests/process.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <fstream>
#include <optional>
#include <pwd.h>
#include <string>
#include <sys/ptrace.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

namespace tallimer {
namespace {

namespace fs = std::filesystem;

// The cases of the unit name: as typed, and as the record's line shows it.
// Two files' bytes compared, told by where they first differ: the records
// here are megabytes long, too long for a printed difference.
::testing::AssertionResult SameBytes(const std::string& actual, const std::string& expected)
{
    const auto differ = std::mismatch(actual.begin(), actual.end(), expected.begin(), expected.end());
    if (differ.first == actual.end() && differ.second == expected.end())
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << actual.size() << " bytes where " << expected.size()
                                         << " were expected, first different at byte "
                                         << (differ.first - actual.begin());
}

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

    // What the test folder's file system says to a user attribute, on
    // which a save's plan rides: 0 where it keeps them, else the error.
    int UserAttributeError()
    {
        const std::string probe = Write("probe", "").string();
        const int error = setxattr(probe.c_str(), "user.probe", "1", 1, 0) == 0 ? 0 : errno;
        fs::remove(probe);
        return error;
    }

    // A save of one class as the record gets it: the tool's block on
    // standard output, as the record file's bytes after a header.
    std::string SaveOneClass()
    {
        const Outcome outcome =
            RunProcess({TALLIMER_REPORT, "--unit", "二班", "--record", "rec.txt", "scores.txt"}, Options());
        EXPECT_EQ(outcome.status, 0) << outcome.err;
        std::vector<std::string> lines = RecordHeader();
        for (std::size_t start = 0, end; (end = outcome.out.find('\n', start)) != std::string::npos; start = end + 1)
            lines.push_back(outcome.out.substr(start, end - start));
        return RecordFileBytes(lines);
    }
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
        // Nothing below 0x20 but the line ends, and no DEL (the C1
        // controls have no GBK form: the line above shows them gone).
        for (std::size_t i = 0; i < record.size(); ++i) {
            const auto byte = static_cast<unsigned char>(record[i]);
            const bool lineEnd = record.compare(i, 2, "\r\n") == 0 || (i > 0 && record.compare(i - 1, 2, "\r\n") == 0);
            EXPECT_TRUE(byte >= 0x20 ? byte != 0x7F : lineEnd) << c.typed << ": byte " << i;
        }
    }
}

// A save of many blocks onto a large record file, killed while its bytes go
// in: the fixture makes the record and the table, and kills the save.
class KilledSaveTest : public RecordSafetyTest {
protected:
    static constexpr int kClasses = 60000; // some 18 MB of blocks

    void SetUp() override
    {
        RecordSafetyTest::SetUp();
        if (const int error = UserAttributeError())
            GTEST_SKIP() << "the temp folder's file system keeps no user attributes: " << std::strerror(error);
        std::string table = "班级,分数\n";
        for (int i = 0; i < kClasses; ++i)
            table += "c" + std::to_string(i) + "," + std::to_string(i % 101) + "\n";
        Write("table.csv", table);
        // An earlier record whose size is no multiple of 4096, so that the
        // save's first block is a part of one.
        for (int i = 0; earlier_.size() < (4 << 20); ++i)
            earlier_ += "line " + std::to_string(i) + " of an earlier record\r\n";
        ASSERT_NE(earlier_.size() % 4096, 0u);
    }

    // Whether the bytes the save added are all its blocks.
    static bool WholeRun(std::string_view added)
    {
        std::string rule;
        for (int i = 0; i < 16; ++i)
            rule += "\xa1\xaa";
        std::size_t blocks = 0;
        for (std::size_t at = added.find(rule); at != std::string_view::npos; at = added.find(rule, at + 1))
            ++blocks;
        return blocks == kClasses && added.ends_with(rule + "\r\n\r\n");
    }

    // Runs the many-block save on a fresh copy of the earlier record and
    // kills it once the record has grown; the record's bytes then, or
    // nothing when every try's save was done before the kill landed.
    std::optional<std::string> KillMidSave()
    {
        for (int attempt = 0; attempt < 5; ++attempt) {
            Write("rec.txt", earlier_);
            Process run({TALLIMER_REPORT, "--column", "分数", "--group", "班级", "--csv", "--record", "rec.txt",
                         "table.csv"},
                        Options());
            struct stat info {};
            siginfo_t done {};
            while (stat(PathOf("rec.txt").c_str(), &info) == 0 &&
                   static_cast<std::size_t>(info.st_size) <= earlier_.size() &&
                   waitid(P_PID, static_cast<id_t>(run.pid()), &done, WEXITED | WNOHANG | WNOWAIT) == 0 &&
                   done.si_pid == 0)
                ;
            if (run.pid() <= 0) {
                ADD_FAILURE() << "no process to kill";
                return std::nullopt;
            }
            kill(run.pid(), SIGKILL);
            const Outcome outcome = run.Wait();
            EXPECT_TRUE(outcome.status == 0 || outcome.status == 128 + SIGKILL) << outcome.err;
            std::string after = Read(dir_ / "rec.txt");
            EXPECT_EQ(after.compare(0, earlier_.size(), earlier_), 0) << "the earlier bytes stay";
            if (after.size() > earlier_.size() && !WholeRun(std::string_view(after).substr(earlier_.size())))
                return after;
        }
        return std::nullopt;
    }

    std::string earlier_;
};

TEST_F(KilledSaveTest, TheNextSaveTakesAwayTheTornRunButNothingElse)
{
    const struct {
        const char* what;
        // What another program does to the record after the kill, given
        // the record then; the bytes it leaves.
        std::function<std::string(const std::string&)> meddle;
        bool tornRunGoes;
    } cases[] = {
        {"nothing", [](const std::string& torn) { return torn; }, true},
        {"a note appended",
         [&](const std::string& torn) {
             std::ofstream(dir_ / "rec.txt", std::ios::binary | std::ios::app) << "a note\r\n";
             return torn + "a note\r\n";
         },
         false},
        {"a note appended up to the next block end, where a kill would cut",
         [&](const std::string& torn) {
             const std::string note = std::string(4096 - 2, '-') + "\r\n";
             std::ofstream(dir_ / "rec.txt", std::ios::binary | std::ios::app) << note;
             return torn + note;
         },
         false},
        {"a byte changed inside the torn run",
         [&](const std::string& torn) {
             std::string changed = torn;
             changed[earlier_.size() + 10] = 'X';
             std::fstream(dir_ / "rec.txt", std::ios::binary | std::ios::in | std::ios::out)
                 .seekp(static_cast<std::streamoff>(earlier_.size() + 10))
                 .put('X');
             return changed;
         },
         false},
    };
    for (const auto& c : cases) {
        const std::optional<std::string> torn = KillMidSave();
        if (!torn)
            GTEST_SKIP() << "the save was done before the kill in every try: nothing torn to test";
        ASSERT_EQ(torn->size() % 4096, 0u) << "the kernel cut the write at a page's end";
        const std::string left = c.meddle(*torn);
        ASSERT_TRUE(SameBytes(Read(dir_ / "rec.txt"), left)) << c.what;

        // A torn run that stays ends inside a line, which the next save
        // ends first.
        const std::string kept = c.tornRunGoes ? earlier_ : left.ends_with('\n') ? left : left + "\r\n";
        const std::string next = SaveOneClass();
        EXPECT_TRUE(SameBytes(Read(dir_ / "rec.txt"), kept + next)) << c.what;
    }
}

// Runs the tool under ptrace, stopped at each of its system calls, and
// kills it with SIGKILL at the `nth` call (from 1) of `call`: before the
// kernel does it, or once it is done. The state a kill leaves there is
// the one a user's kill at that moment would leave.
struct KillPoint {
    long call;
    int nth;
    bool done;
};

enum class Killed { There, Ended, NoTracing };

Killed KillAt(std::vector<std::string> args, const fs::path& folder, KillPoint point)
{
    std::vector<char*> argv;
    for (std::string& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    std::string lang = "LANG=C";
    std::string tz = "TZ=UTC";
    char* envp[] = {lang.data(), tz.data(), nullptr};
    const pid_t pid = fork();
    if (pid < 0)
        return Killed::NoTracing;
    if (pid == 0) {
        const int null = open("/dev/null", O_WRONLY);
        if (null < 0 || dup2(null, 1) < 0 || dup2(null, 2) < 0 || chdir(folder.c_str()) != 0)
            _exit(125);
        if (null > 2)
            close(null);
        if (ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0)
            _exit(124);
        execve(argv[0], argv.data(), envp); // stops at the exec for the tracer
        _exit(126);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFSTOPPED(status))
        return Killed::NoTracing;
    const auto word = [](long value) { return reinterpret_cast<void*>(value); };
    ptrace(PTRACE_SETOPTIONS, pid, nullptr, word(PTRACE_O_TRACESYSGOOD | PTRACE_O_TRACEEXEC | PTRACE_O_EXITKILL));
    int seen = 0;
    bool armed = false; // the call is under way; kill on its way out
    int signal = 0;
    for (;;) {
        if (ptrace(PTRACE_SYSCALL, pid, nullptr, word(signal)) != 0)
            break;
        signal = 0;
        waitpid(pid, &status, 0);
        if (!WIFSTOPPED(status))
            return Killed::Ended;
        if (status >> 16 != 0) // an event, such as an exec of its own
            continue;
        if (WSTOPSIG(status) != (SIGTRAP | 0x80)) {
            signal = WSTOPSIG(status); // the tool's own signal, passed on
            continue;
        }
        __ptrace_syscall_info info {};
        if (ptrace(PTRACE_GET_SYSCALL_INFO, pid, word(sizeof info), &info) <= 0)
            break;
        const bool there = armed ? info.op == PTRACE_SYSCALL_INFO_EXIT
                                 : info.op == PTRACE_SYSCALL_INFO_ENTRY &&
                                       info.entry.nr == static_cast<std::uint64_t>(point.call) &&
                                       ++seen == point.nth;
        if (there && point.done && !armed) {
            armed = true;
        } else if (there) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return Killed::There;
        }
    }
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return Killed::Ended;
}

// A save's plan left on the record file by a kill, and what a kill's cut or
// another writer then made of the file: the next save takes the saved run
// away only when it is the torn front of that plan's append, byte for byte.
class LeftPlanTest : public RecordSafetyTest {
protected:
    static constexpr std::size_t kBlock = 4096;         // where the kernel cuts a killed write
    static constexpr std::size_t kPiece = 256 * kBlock; // the most one plan covers

    void SetUp() override
    {
        RecordSafetyTest::SetUp();
        if (const int error = UserAttributeError())
            GTEST_SKIP() << "the temp folder's file system keeps no user attributes: " << std::strerror(error);
        // One save of some 25 KB (one plan), one of some 2.5 MB (three).
        for (const auto& [name, classes] : {std::pair{"small.csv", 80}, std::pair{"large.csv", 8000}}) {
            std::string table = "班级,分数\n";
            for (int i = 0; i < classes; ++i)
                table += "c" + std::to_string(i) + "," + std::to_string(i % 101) + "\n";
            Write(name, table);
        }
        // Its size no multiple of 4096: a save's first block is part of one.
        for (int i = 0; earlier_.size() < 9000; ++i)
            earlier_ += "line " + std::to_string(i) + " of an earlier record\r\n";
        ASSERT_NE(earlier_.size() % kBlock, 0u);
    }

    // The first block end after the earlier record, and the start of the
    // n-th plan's piece (from 0) of a save after it.
    std::size_t FirstBlockEnd() const { return (earlier_.size() / kBlock + 1) * kBlock; }
    std::size_t PieceStart(std::size_t n) const
    {
        return n == 0 ? earlier_.size() : FirstBlockEnd() + (n * kPiece - kBlock);
    }

    // The record as the kill leaves it, and the file changed by others.
    void Cut(std::string& state, std::size_t size) const
    {
        ASSERT_LE(size, state.size());
        fs::resize_file(dir_ / "rec.txt", size);
        state.resize(size);
    }
    void ChangeByte(std::string& state, std::size_t at) const
    {
        ASSERT_LT(at, state.size());
        Overwrite(state, at, state[at] == 'X' ? "Y" : "X");
    }
    void Overwrite(std::string& state, std::size_t at, const std::string& bytes) const
    {
        ASSERT_LE(at + bytes.size(), state.size());
        std::fstream(dir_ / "rec.txt", std::ios::binary | std::ios::in | std::ios::out)
            .seekp(static_cast<std::streamoff>(at))
            .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        state.replace(at, bytes.size(), bytes);
    }

    std::string earlier_;
};

TEST_F(LeftPlanTest, TheNextSaveCutsBackOnlyAPlannedTornFront)
{
    // The end of a whole save: its last block's rule (GBK "—" 16 times)
    // and the blank line after it.
    std::string closingRule;
    for (int i = 0; i < 16; ++i)
        closingRule += "\xa1\xaa";
    closingRule += "\r\n\r\n";
    // After its last byte, the save's next call takes its plan away.
    const KillPoint afterLastByte{SYS_fremovexattr, 1, false};
    // The second piece's plan is set, none of its bytes written.
    const KillPoint atSecondPiece{SYS_fsetxattr, 2, true};
    const auto another = [](std::size_t size) {
        std::string text;
        for (int i = 0; text.size() < size; ++i)
            text += "another writer's line " + std::to_string(i) + "\r\n";
        return text.substr(0, size);
    };
    const struct {
        const char* what;
        const char* table;
        KillPoint kill;
        // What a cut or another writer does to the record the kill left.
        std::function<void(std::string&)> then;
        bool runGoes;
    } cases[] = {
        {"a save of one piece, whole", "small.csv", afterLastByte, [](std::string&) {}, false},
        {"a save of three pieces, whole", "large.csv", afterLastByte, [](std::string&) {}, false},
        {"a save of one piece, cut at its second block end", "small.csv", afterLastByte,
         [&](std::string& state) { Cut(state, FirstBlockEnd() + kBlock); }, true},
        {"the same, its torn front another writer's bytes of that length", "small.csv", afterLastByte,
         [&](std::string& state) {
             Cut(state, FirstBlockEnd() + kBlock);
             Overwrite(state, earlier_.size(), another(state.size() - earlier_.size()));
         },
         false},
        {"a save of three pieces, cut at the second's start", "large.csv", atSecondPiece, [](std::string&) {},
         true},
        {"the same, a byte of the first piece changed", "large.csv", atSecondPiece,
         [&](std::string& state) { ChangeByte(state, PieceStart(1) - 10); }, false},
        {"a save of three pieces, cut inside the third", "large.csv", afterLastByte,
         [&](std::string& state) { Cut(state, PieceStart(2) + 3 * kBlock); }, true},
        {"the same, a byte of the first piece changed", "large.csv", afterLastByte,
         [&](std::string& state) {
             Cut(state, PieceStart(2) + 3 * kBlock);
             ChangeByte(state, PieceStart(1) - 10);
         },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Write("rec.txt", earlier_);
        const Killed killed = KillAt({TALLIMER_REPORT, "--column", "分数", "--group", "班级", "--csv", "--record",
                                      "rec.txt", c.table},
                                     dir_, c.kill);
        if (killed == Killed::NoTracing)
            GTEST_SKIP() << "the tool cannot be traced here";
        ASSERT_EQ(killed, Killed::There);
        std::string state = Read(dir_ / "rec.txt");
        ASSERT_EQ(state.compare(0, earlier_.size(), earlier_), 0);
        ASSERT_GE(getxattr(PathOf("rec.txt").c_str(), "user.tallimer.append", nullptr, 0), 0)
            << "the kill left no plan";
        if (c.kill.call == SYS_fsetxattr)
            ASSERT_EQ(state.size(), PieceStart(1)) << "the first piece whole, none of the second";
        else
            ASSERT_TRUE(state.ends_with(closingRule)) << "the run is whole, up to its last block's rule";
        c.then(state);
        ASSERT_TRUE(SameBytes(Read(dir_ / "rec.txt"), state));

        // A run that stays and ends inside a line has it ended first.
        const std::string kept = c.runGoes ? earlier_ : state.ends_with('\n') ? state : state + "\r\n";
        const std::string next = SaveOneClass();
        const std::string after = Read(dir_ / "rec.txt");
        EXPECT_EQ(after.size(), kept.size() + next.size());
        EXPECT_TRUE(SameBytes(after, kept + next));
        EXPECT_LT(getxattr(PathOf("rec.txt").c_str(), "user.tallimer.append", nullptr, 0), 0) << "a plan stays";
    }
}

class SharedFolderTest : public RecordSafetyTest {
protected:
    void SetUp() override
    {
        RecordSafetyTest::SetUp();
        const char* name = "tallimer-test";
        if (!getpwnam(name))
            (void)!std::system("useradd --system --no-create-home --user-group "
                              "--shell /usr/sbin/nologin tallimer-test >/dev/null 2>&1");
        const passwd* user = getpwnam(name);
        if (!user)
            GTEST_SKIP() << "no other user could be made here";
        other_ = user->pw_uid;
        otherGroup_ = user->pw_gid;
        // The system's temp folder in small: anyone may add, only owners
        // may remove; one such folder the other user owns; and a plain one.
        for (const char* folder : {"shared", "theirs", "plain"})
            fs::create_directory(dir_ / folder);
        ASSERT_EQ(chmod(PathOf("shared").c_str(), 01777), 0);
        ASSERT_EQ(chmod(PathOf("theirs").c_str(), 01777), 0);
        ASSERT_EQ(chown(PathOf("theirs").c_str(), other_, otherGroup_), 0);
        Write("secret.txt", "root only\r\n");
        ASSERT_EQ(chmod(PathOf("secret.txt").c_str(), 0600), 0);
    }

    // A link at `name` to `target`, owned by the other user or by us.
    void Link(const std::string& name, const std::string& target, bool theirs)
    {
        fs::create_symlink(PathOf(target), dir_ / name);
        if (theirs) {
            ASSERT_EQ(lchown(PathOf(name).c_str(), other_, otherGroup_), 0);
        }
    }

    uid_t other_ = 0;
    gid_t otherGroup_ = 0;
};

TEST_F(SharedFolderTest, AnotherUsersLinkInASharedFolderIsRefused)
{
    const struct {
        const char* link;
        const char* target;
        bool theirs;
        bool followed;
    } cases[] = {
        // Another user's link in a shared folder: to a file only we may
        // write, and to a file to be made where they choose.
        {"shared/to-secret.txt", "secret.txt", true, false},
        {"shared/dangling.txt", "planted.txt", true, false},
        // Followed: our own links there, the folder owner's link, and any
        // link in a folder only its owner may write to.
        {"shared/mine.txt", "mine-target.txt", false, true},
        {"shared/mine-dangling.txt", "mine-new.txt", false, true},
        {"theirs/owners.txt", "owners-target.txt", true, true},
        {"plain/theirs.txt", "plain-target.txt", true, true},
    };
    for (const char* setting : {"0", "1"}) {
        const ProtectedSymlinks protection(setting);
        if (!protection.set())
            GTEST_SKIP() << "fs.protected_symlinks cannot be set here (/proc/sys read-only?)";
        for (const auto& c : cases) {
            const std::string what = std::string(c.link) + " with fs.protected_symlinks=" + setting;
            const bool secret = c.target == std::string("secret.txt");
            fs::remove(dir_ / c.link);
            if (!secret)
                fs::remove(dir_ / c.target);
            Link(c.link, c.target, c.theirs);
            const Outcome outcome =
                RunProcess({TALLIMER_REPORT, "--unit", "一班", "--record", c.link, "scores.txt"}, Options());
            if (c.followed) {
                EXPECT_EQ(outcome.status, 0) << what << ": " << outcome.err;
                EXPECT_NE(Read(dir_ / c.target).find(EncodeGbk("单位名称：一班")), std::string::npos) << what;
            } else {
                EXPECT_EQ(outcome.status, 2) << what;
                EXPECT_EQ(outcome.err, "tallimer-report: Cannot create file \"" + PathOf(c.link) +
                                           "\". Permission denied.\n")
                    << what;
                EXPECT_EQ(fs::exists(dir_ / c.target), secret) << what;
            }
            EXPECT_TRUE(fs::is_symlink(dir_ / c.link)) << what;
        }
    }
    EXPECT_EQ(Read(dir_ / "secret.txt"), "root only\r\n");
}

TEST_F(SharedFolderTest, AFailedSaveThroughOurOwnLinkTakesAwayOnlyWhatItMade)
{
    // The save fails once its output is written: the block does not fit
    // under the file-size limit.
    ProcessOptions options = Options();
    options.fileSizeLimit = 400;
    Link("shared/mine.txt", "made.txt", false);
    const Outcome outcome =
        RunProcess({TALLIMER_REPORT, "--json", "--record", "shared/mine.txt", "scores.txt"}, options);
    EXPECT_EQ(outcome.status, 2);
    EXPECT_NE(outcome.err.find("Stream write error"), std::string::npos) << outcome.err;
    EXPECT_FALSE(fs::exists(dir_ / "made.txt"));
    EXPECT_TRUE(fs::is_symlink(dir_ / "shared/mine.txt"));
}

} // namespace
} // namespace tallimer
