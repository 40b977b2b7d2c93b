// The files a run of the report tool writes, against the files it reads
// and against what stands at their paths: no output replaces an input or
// another output, nothing but a file is ever written over, and a run
// killed part-way leaves nothing of its own behind.

#include "tests/folder_test.h"
#include "tests/protected_symlinks.h"
#include "tests/process.h"
#include "tests/report_tool_test.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <optional>
#include <pwd.h>
#include <set>
#include <string>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace tallimer {
namespace {

namespace fs = std::filesystem;

class OutputDestinationsTest : public ReportToolFolderTest {
protected:
    void SetUp() override
    {
        ReportToolFolderTest::SetUp();
        Write("成绩.csv", kTable);
    }

    // The names in the test's folder but the process's streams.
    std::set<std::string> Entries() const
    {
        std::set<std::string> names;
        for (const fs::directory_entry& entry : fs::directory_iterator(dir_))
            if (!entry.path().filename().string().starts_with(".std"))
                names.insert(entry.path().filename().string());
        return names;
    }

    static constexpr const char* kTable = "学号,班级,数学,语文\n1,一班,85,90\n2,二班,77,缺考\n3,一班,60,88\n";
};

// An output named as an input, by any path, a hard link, a link or
// standard input, or as another output, is a mistake of the command line:
// nothing is read, printed or written, and every file is as it was.
TEST_F(OutputDestinationsTest, AnOutputThatIsAnInputOrAnotherOutputIsRefused)
{
    fs::create_directory(dir_ / "sub");
    fs::create_hard_link(dir_ / "成绩.csv", dir_ / "hard.csv");
    fs::create_symlink("成绩.csv", dir_ / "soft.csv");
    Write("old.pdf", "%PDF-1.4 an earlier report");
    fs::create_hard_link(dir_ / "old.pdf", dir_ / "old-hard.pdf");
    const struct {
        std::vector<std::string> args;
        std::string inputFile; // standard input
        std::string err;
    } cases[] = {
        {{"--xlsx", "成绩.csv", "成绩.csv"}, "", "--xlsx 成绩.csv is also an input"},
        {{"--pdf", "./sub/../成绩.csv", "成绩.csv"}, "", "--pdf ./sub/../成绩.csv is also an input"},
        {{"--xlsx", "hard.csv", "成绩.csv"}, "", "--xlsx hard.csv is also an input (成绩.csv)"},
        {{"--pdf", "soft.csv", "成绩.csv"}, "", "--pdf soft.csv is also an input (成绩.csv)"},
        {{"--xlsx", "a.xlsx", "--pdf", "成绩.csv", "-"}, "hard.csv", "--pdf 成绩.csv is also an input (-)"},
        {{"--record", "rec.txt", "--xlsx", "rec.txt", "成绩.csv"}, "", "--record and --xlsx name the same file, rec.txt"},
        {{"--pdf", "old.pdf", "--record", "old-hard.pdf", "成绩.csv"}, "",
         "--record and --pdf name the same file, old.pdf"},
        {{"--xlsx", "a.xlsx", "--pdf", "sub/../a.xlsx", "成绩.csv"}, "", "--xlsx and --pdf name the same file, sub/../a.xlsx"},
    };
    const std::set<std::string> before = Entries();
    for (const auto& c : cases) {
        std::vector<std::string> args = {"--subjects", "--group", "班级"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        ProcessOptions options = Options();
        options.inputFile = c.inputFile;
        const Outcome outcome = Run(args, options);
        EXPECT_EQ(outcome.status, 64) << c.err;
        EXPECT_EQ(outcome.err, "tallimer-report: " + c.err + "\nTry 'tallimer-report --help'.\n");
        EXPECT_EQ(outcome.out, "");
        EXPECT_EQ(Read(dir_ / "成绩.csv"), kTable) << c.err;
        EXPECT_EQ(Read(dir_ / "old.pdf"), "%PDF-1.4 an earlier report") << c.err;
        EXPECT_TRUE(fs::is_symlink(dir_ / "soft.csv")) << c.err;
        EXPECT_EQ(Entries(), before) << c.err;
    }
}

// What is no file is never written over: a folder, a FIFO (which a writer
// opening it would hang on), a device node, and a link to any of them. A
// device like /dev/null is made in the test's folder, so that a fault
// cannot replace the system's own.
TEST_F(OutputDestinationsTest, ADestinationThatIsNoFileIsRefusedAsWhatItIs)
{
    fs::create_directory(dir_ / "folder");
    ASSERT_EQ(mkfifo((dir_ / "fifo").c_str(), 0666), 0);
    ASSERT_EQ(mknod((dir_ / "null").c_str(), S_IFCHR | 0666, makedev(1, 3)), 0) << "mknod needs root";
    fs::create_symlink("folder", dir_ / "to-folder");
    const struct {
        const char* name;
        const char* is;
        fs::file_type type;
    } kinds[] = {
        {"folder", "is a folder: name a file in it", fs::file_type::directory},
        {"fifo", "is a FIFO (a named pipe), not a file", fs::file_type::fifo},
        {"null", "is a device, not a file", fs::file_type::character},
        {"to-folder", "is a folder: name a file in it", fs::file_type::symlink},
    };
    const std::set<std::string> before = Entries();
    for (const char* option : {"--record", "--xlsx", "--pdf"})
        for (const auto& kind : kinds) {
            const std::string what = std::string(option) + " " + kind.name;
            const Outcome outcome = Run({"--column", "数学", "--group", "班级", option, kind.name, "成绩.csv"});
            EXPECT_EQ(outcome.status, 64) << what;
            EXPECT_EQ(outcome.err, "tallimer-report: " + what + " " + kind.is + "\nTry 'tallimer-report --help'.\n");
            EXPECT_EQ(fs::symlink_status(dir_ / kind.name).type(), kind.type) << what;
            EXPECT_EQ(Entries(), before) << what;
            EXPECT_TRUE(fs::is_empty(dir_ / "folder")) << what;
        }
}

// Another user of the machine, made for the test where there is none.
std::optional<passwd> OtherUser()
{
    if (!getpwnam("tallimer-test"))
        (void)!std::system("useradd --system --no-create-home --user-group "
                          "--shell /usr/sbin/nologin tallimer-test >/dev/null 2>&1");
    const passwd* user = getpwnam("tallimer-test");
    return user ? std::optional<passwd>(*user) : std::nullopt;
}

// A workbook or a report written over a file keeps that file's owner and
// permissions; one written to a link goes to the file at its end (made
// there when missing) and the link stays.
TEST_F(OutputDestinationsTest, ALinkIsWrittenThroughAndAFileKeepsItsOwnerAndMode)
{
    const std::optional<passwd> other = OtherUser();
    if (!other)
        GTEST_SKIP() << "no other user could be made here";
    fs::create_directory(dir_ / "real");
    const struct {
        const char* option;
        const char* start; // of the file written
    } formats[] = {{"--xlsx", "PK\x03\x04"}, {"--pdf", "%PDF-"}};
    for (const auto& format : formats) {
        const std::string ext = format.option + 2;
        const std::string theirs = "real/theirs." + ext;
        const std::string linked = "real/linked." + ext;
        const std::string made = "real/made." + ext;
        Write(theirs, "an earlier version");
        Write(linked, "an earlier version");
        for (const std::string& name : {theirs, linked}) {
            ASSERT_EQ(chown((dir_ / name).c_str(), other->pw_uid, other->pw_gid), 0);
            ASSERT_EQ(chmod((dir_ / name).c_str(), 0640), 0);
        }
        fs::create_symlink("real/linked." + ext, dir_ / ("link." + ext));
        fs::create_symlink("real/made." + ext, dir_ / ("dangling." + ext));
        for (const std::string& destination : {theirs, "link." + ext, "dangling." + ext}) {
            const Outcome outcome = Run({"--column", "数学", "--group", "班级", format.option, destination, "成绩.csv"});
            EXPECT_EQ(outcome.status, 0) << destination << ": " << outcome.err;
        }
        EXPECT_TRUE(fs::is_symlink(dir_ / ("link." + ext)));
        EXPECT_TRUE(fs::is_symlink(dir_ / ("dangling." + ext)));
        for (const std::string& name : {theirs, linked, made}) {
            struct stat info {};
            ASSERT_EQ(lstat((dir_ / name).c_str(), &info), 0) << name;
            EXPECT_TRUE(S_ISREG(info.st_mode)) << name;
            EXPECT_TRUE(Read(dir_ / name).starts_with(format.start)) << name;
            if (name == made)
                continue;
            EXPECT_EQ(info.st_uid, other->pw_uid) << name;
            EXPECT_EQ(info.st_gid, other->pw_gid) << name;
            EXPECT_EQ(info.st_mode & 07777, 0640u) << name;
        }
    }
}

// "-" writes the whole file to standard output, where nothing else may go
// and which must be no terminal; the record, appended to, needs a file.
TEST_F(OutputDestinationsTest, DashIsStandardOutputForTheFilesWrittenWhole)
{
    const std::set<std::string> before = Entries();
    for (const auto& [option, start] : {std::pair{"--xlsx", "PK\x03\x04"}, std::pair{"--pdf", "%PDF-"}}) {
        const Outcome outcome = Run({"--column", "数学", "--group", "班级", option, "-", "成绩.csv"});
        EXPECT_EQ(outcome.status, 0) << outcome.err;
        EXPECT_TRUE(outcome.out.starts_with(start)) << option;
        EXPECT_GT(outcome.out.size(), 1000u) << option;
    }
    // The workbook written to standard output is a whole one, as a real
    // reader (Debian's python3-openpyxl) opens it.
    const Outcome workbook = Run({"--column", "数学", "--group", "班级", "--xlsx", "-", "成绩.csv"});
    Write("piped.xlsx", workbook.out);
    ProcessOptions python = Options();
    const Outcome opened = RunProcess(
        {"/usr/bin/python3", "-c", "import openpyxl; print(openpyxl.load_workbook('piped.xlsx').sheetnames)"}, python);
    EXPECT_EQ(opened.status, 0) << opened.err;
    EXPECT_EQ(opened.out, "['汇总', '数学', '数学 分析']\n");
    fs::remove(dir_ / "piped.xlsx");

    const struct {
        std::vector<std::string> args;
        std::string err;
    } refused[] = {
        {{"--xlsx", "-", "--json"}, "--xlsx - and --json both write to standard output"},
        {{"--csv", "--pdf", "-"}, "--pdf - and --csv both write to standard output"},
        {{"--xlsx", "-", "--pdf", "-"}, "--pdf - and --xlsx - both write to standard output"},
        {{"--record", "-"}, "--record needs a file: a record is not kept on standard output"},
    };
    for (const auto& c : refused) {
        std::vector<std::string> args = {"--column", "数学", "--group", "班级"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        args.emplace_back("成绩.csv");
        const Outcome outcome = Run(args);
        EXPECT_EQ(outcome.status, 64) << c.err;
        EXPECT_EQ(outcome.err, "tallimer-report: " + c.err + "\nTry 'tallimer-report --help'.\n");
        EXPECT_EQ(outcome.out, "");
    }
    EXPECT_EQ(Entries(), before);
}

// Standard output on a terminal (a pseudo-terminal's other end): a
// workbook's or a PDF's bytes would be taken for commands there.
TEST_F(OutputDestinationsTest, ABinaryFileIsNotWrittenToATerminal)
{
    for (const char* option : {"--xlsx", "--pdf"}) {
        const int master = posix_openpt(O_RDWR | O_NOCTTY);
        ASSERT_GE(master, 0);
        ASSERT_EQ(grantpt(master), 0);
        ASSERT_EQ(unlockpt(master), 0);
        const std::string terminal = ptsname(master);
        const std::string err = (dir_ / ".stderr").string();
        std::vector<std::string> args = {TALLIMER_REPORT, "--column", "数学", option, "-", "成绩.csv"};
        std::vector<char*> argv;
        for (std::string& arg : args)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
        char lang[] = "LANG=C";
        char* envp[] = {lang, nullptr};
        const pid_t pid = fork();
        if (pid == 0) {
            const int out = open(terminal.c_str(), O_WRONLY | O_NOCTTY);
            const int errFd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (out < 0 || errFd < 0 || dup2(out, 1) < 0 || dup2(errFd, 2) < 0 || chdir(dir_.c_str()) != 0)
                _exit(125);
            execve(argv[0], argv.data(), envp);
            _exit(126);
        }
        // The terminal is read while the run lasts, so that a run writing
        // to it ends rather than waiting for room.
        int status = 0;
        std::size_t shown = 0;
        ASSERT_EQ(fcntl(master, F_SETFL, O_NONBLOCK), 0);
        for (char buffer[4096];;) {
            const ssize_t got = read(master, buffer, sizeof buffer);
            if (got > 0)
                shown += static_cast<std::size_t>(got);
            else if (waitpid(pid, &status, WNOHANG) == pid)
                break;
            else
                usleep(1000);
        }
        close(master);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 64) << option << " status " << status;
        EXPECT_EQ(Read(err), std::string("tallimer-report: ") + option +
                                 " - would write a binary file to the terminal: send standard output to a file or "
                                 "a pipe\nTry 'tallimer-report --help'.\n");
        EXPECT_EQ(shown, 0u) << option << ": the terminal was written to";
    }
}

// A run killed while it writes its workbook leaves the folder as it was:
// the new file has no name until it is whole, and the earlier workbook
// stays.
TEST_F(OutputDestinationsTest, AKilledWriteLeavesNoFileBehind)
{
    std::string table = "班级,数学,语文\n";
    for (int i = 0; i < 20000; ++i)
        table += "c" + std::to_string(i) + "," + std::to_string(i % 101) + "," + std::to_string(i % 97) + "\n";
    Write("big.csv", table);
    Write("out.xlsx", "an earlier workbook");
    const std::set<std::string> before = Entries();
    const std::string folder = dir_.string() + "/";
    // Whether the run holds a file of the test's folder open for writing,
    // other than its streams and its input.
    const auto writing = [&](pid_t pid) {
        const fs::path fds = "/proc/" + std::to_string(pid) + "/fd";
        std::error_code error;
        for (const fs::directory_entry& fd : fs::directory_iterator(fds, error)) {
            const std::string target = fs::read_symlink(fd.path(), error).string();
            if (!error && target.starts_with(folder) && !target.starts_with(folder + ".std") &&
                target != folder + "big.csv")
                return true;
        }
        return false;
    };
    bool killed = false;
    for (int attempt = 0; attempt < 5 && !killed; ++attempt) {
        Process run({TALLIMER_REPORT, "--subjects", "--group", "班级", "--xlsx", "out.xlsx", "big.csv"}, Options());
        ASSERT_GT(run.pid(), 0);
        siginfo_t done {};
        while (!writing(run.pid()) &&
               waitid(P_PID, static_cast<id_t>(run.pid()), &done, WEXITED | WNOHANG | WNOWAIT) == 0 && done.si_pid == 0)
            ;
        killed = kill(run.pid(), SIGKILL) == 0 && done.si_pid == 0;
        const Outcome outcome = run.Wait();
        if (outcome.status != 128 + SIGKILL) {
            killed = false;
            Write("out.xlsx", "an earlier workbook");
            continue;
        }
        EXPECT_EQ(Entries(), before);
        EXPECT_EQ(Read(dir_ / "out.xlsx"), "an earlier workbook");
    }
    if (!killed)
        GTEST_SKIP() << "every run was done before the kill: nothing to test";
}

// A link in a shared folder (anyone may add, only owners remove) that
// another user owns is refused wherever it stands on an output's path, as
// a folder on the way as much as at its end, whatever the kernel's
// setting: it could lead root's save into a folder only root may write.
// Our own links there, the folder owner's, and links in folders not
// shared, are followed.
TEST_F(OutputDestinationsTest, AnotherUsersLinkOnThePathInASharedFolderIsRefused)
{
    const std::optional<passwd> other = OtherUser();
    if (!other)
        GTEST_SKIP() << "no other user could be made here";
    for (const char* folder : {"shared", "theirs", "plain", "root-only"})
        fs::create_directory(dir_ / folder);
    ASSERT_EQ(chmod((dir_ / "shared").c_str(), 01777), 0);
    ASSERT_EQ(chmod((dir_ / "theirs").c_str(), 01777), 0);
    ASSERT_EQ(chown((dir_ / "theirs").c_str(), other->pw_uid, other->pw_gid), 0);
    const auto link = [&](const std::string& name, const std::string& target, bool theirs) {
        fs::create_symlink(dir_ / target, dir_ / name);
        if (theirs) {
            EXPECT_EQ(lchown((dir_ / name).c_str(), other->pw_uid, other->pw_gid), 0);
        }
    };
    link("shared/to-root-only", "root-only", true);
    link("shared/mine", "root-only", false);
    link("shared/chain", "shared/to-root-only", false); // ours, to theirs
    link("theirs/owners", "root-only", true);
    link("plain/theirs", "root-only", true);
    const struct {
        const char* folder;
        bool followed;
    } cases[] = {
        {"shared/to-root-only", false}, {"shared/chain", false},
        {"shared/mine", true},          {"theirs/owners", true},
        {"plain/theirs", true},
    };
    for (const char* setting : {"0", "1"}) {
        const ProtectedSymlinks protection(setting);
        if (!protection.set())
            GTEST_SKIP() << "fs.protected_symlinks cannot be set here (/proc/sys read-only?)";
        for (const auto& c : cases)
            for (const auto& [option, file] :
                 {std::pair{"--record", "rec.txt"}, std::pair{"--xlsx", "a.xlsx"}, std::pair{"--pdf", "a.pdf"}}) {
                const std::string what = std::string(option) + " " + c.folder + " with fs.protected_symlinks=" + setting;
                const std::string destination = std::string(c.folder) + "/" + file;
                const Outcome outcome = Run({"--column", "数学", "--group", "班级", option, destination, "成绩.csv"});
                if (c.followed) {
                    EXPECT_EQ(outcome.status, 0) << what << ": " << outcome.err;
                    EXPECT_TRUE(fs::is_regular_file(dir_ / "root-only" / file)) << what;
                } else {
                    EXPECT_EQ(outcome.status, 2) << what;
                    EXPECT_NE(outcome.err.find("Permission denied"), std::string::npos) << what << ": " << outcome.err;
                    EXPECT_FALSE(fs::exists(dir_ / "root-only" / file)) << what;
                }
                fs::remove(dir_ / "root-only" / file);
            }
    }
    EXPECT_TRUE(fs::is_empty(dir_ / "root-only"));
}

} // namespace
} // namespace tallimer
