#include "analysis/file_replacement.h"

#include "base/file_io.h"
#include "base/shared_folder_links.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <random>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tallimer::analysis {
namespace {

std::string FolderOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The file a destination names: the links of its last name followed, as
// open() would follow them, so that the link itself stays. A dangling
// link gives the path of the file to be made at its end.
std::string Target(std::string path)
{
    for (int links = 0;; ++links) {
        struct stat entry {};
        if (lstat(path.c_str(), &entry) != 0 || !S_ISLNK(entry.st_mode))
            return path;
        if (links == 40)
            throw SystemError(ELOOP);
        // Through the C++ library: a readlink of our own, into a buffer of
        // a size known when built, is one that _FORTIFY_SOURCE cannot
        // guard, and lintian flags a module that calls only such.
        std::error_code error;
        const std::string target = std::filesystem::read_symlink(path, error).string();
        if (error)
            throw SystemError(error.value());
        path = target.starts_with('/') ? target : FolderOf(path) + '/' + target;
    }
}

// Anything but a regular file at path is refused: a rename would put our
// file in the place of a folder's name, a device node or a FIFO.
void RefuseOtherKinds(const std::string& path)
{
    struct stat info {};
    if (lstat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode))
        throw SystemError(S_ISDIR(info.st_mode) ? EISDIR : EINVAL);
}

// A hidden name beside the destination: a file left by a crash stays out
// of the user's sight and never takes the destination's name.
std::string HiddenName(const std::string& destination, std::mt19937_64& random)
{
    const std::size_t slash = destination.rfind('/');
    std::string name = slash == std::string::npos ? std::string() : destination.substr(0, slash + 1);
    name += '.';
    name += destination.substr(slash == std::string::npos ? 0 : slash + 1);
    name += '.';
    constexpr std::string_view kLetters = "abcdefghijklmnopqrstuvwxyz0123456789";
    for (int i = 0; i < 8; ++i)
        name += kLetters[random() % kLetters.size()];
    return name;
}

// After the rename the new file is in place whatever happens here; a file
// system that cannot sync a folder loses at most the rename in a crash, so
// a failure is no reason to report the whole write as failed.
void SyncFolder(const std::string& path)
{
    const int folder = open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0)
        return;
    (void)fsync(folder);
    close(folder);
}

} // namespace

FileReplacement::FileReplacement(std::string destination)
{
    toOutput_ = destination == "-";
    if (toOutput_) {
        folder_ = TemporaryFolder();
    } else {
        // Links are written through, but not another user's in a shared
        // folder, on the way or at the end (base/shared_folder_links.h).
        if (GoesThroughAForeignLink(destination))
            throw SystemError(EACCES);
        target_ = Target(std::move(destination));
        RefuseOtherKinds(target_);
        folder_ = FolderOf(target_);
    }
    // 0666 as any new file: the umask takes off what the user wants off.
    // The file is reopened through /proc, which must be there to name it.
    fd_ = open(folder_.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
    if (fd_ >= 0) {
        temporary_ = "/proc/self/fd/" + std::to_string(fd_);
        unnamed_ = access(temporary_.c_str(), F_OK) == 0;
        if (unnamed_)
            return;
        close(fd_);
        fd_ = -1;
    }
    MakeNamed();
}

void FileReplacement::MakeNamed()
{
    std::mt19937_64 random{std::random_device{}()};
    const std::string beside = toOutput_ ? folder_ + "/tallimer-report" : target_;
    for (int attempt = 0;; ++attempt) {
        temporary_ = HiddenName(beside, random);
        fd_ = open(temporary_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd_ >= 0)
            return;
        if (errno != EEXIST || attempt == 99)
            throw SystemError(errno);
    }
}

FileReplacement::~FileReplacement()
{
    if (!committed_ && !unnamed_)
        unlink(temporary_.c_str());
    close(fd_);
}

void FileReplacement::Commit()
{
    if (toOutput_) {
        CopyToOutput();
        return;
    }
    // The descriptor opened at the start reaches the same file that a
    // writer opened again by name, and its sync reports the write errors
    // that the kernel held back until now. Called directly: base's file
    // helpers would bring read and pread into the workbook module without
    // any function that _FORTIFY_SOURCE guards, which lintian flags.
    if (fsync(fd_) != 0)
        throw SystemError(errno);
    RefuseOtherKinds(target_);
    KeepOwnerAndMode();
    PutInPlace();
    committed_ = true;
    SyncFolder(target_);
}

void FileReplacement::CopyToOutput()
{
    // The kernel copies the file to standard output (a pipe or a file)
    // itself: no read of ours, which lintian would flag as unguarded in
    // the module that writes.
    off_t at = 0;
    struct stat info {};
    if (fstat(fd_, &info) != 0)
        throw SystemError(errno);
    while (at < info.st_size) {
        const ssize_t sent = sendfile(STDOUT_FILENO, fd_, &at, static_cast<std::size_t>(info.st_size - at));
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent < 0)
            throw SystemError(errno);
        if (sent == 0)
            throw SystemError(EIO); // the file shrank under us
    }
}

// The file that was there keeps its owner, group and permissions: a
// record of a school's shared folder stays the school's, readable as it
// was. Giving the file away fails unless we are root or it is ours
// already; its group we may still give where we belong to it. The
// set-user and set-group bits are not carried over onto a report.
void FileReplacement::KeepOwnerAndMode()
{
    struct stat old {};
    if (stat(target_.c_str(), &old) != 0)
        return;
    if (fchown(fd_, old.st_uid, old.st_gid) != 0 && fchown(fd_, static_cast<uid_t>(-1), old.st_gid) != 0) {
        // The new file stays ours, as any program's would.
    }
    if (fchmod(fd_, old.st_mode & 0777) != 0)
        throw SystemError(errno);
}

void FileReplacement::PutInPlace()
{
    if (!unnamed_) {
        if (rename(temporary_.c_str(), target_.c_str()) != 0)
            throw SystemError(errno);
        return;
    }
    // A new destination gets its name in one step; one that exists is
    // replaced by a rename from a hidden name, which a kill between the
    // two steps alone can leave behind.
    if (linkat(AT_FDCWD, temporary_.c_str(), AT_FDCWD, target_.c_str(), AT_SYMLINK_FOLLOW) == 0)
        return;
    if (errno != EEXIST)
        throw SystemError(errno);
    std::mt19937_64 random{std::random_device{}()};
    for (int attempt = 0;; ++attempt) {
        const std::string hidden = HiddenName(target_, random);
        if (linkat(AT_FDCWD, temporary_.c_str(), AT_FDCWD, hidden.c_str(), AT_SYMLINK_FOLLOW) == 0) {
            if (rename(hidden.c_str(), target_.c_str()) == 0)
                return;
            const int error = errno;
            unlink(hidden.c_str());
            throw SystemError(error);
        }
        if (errno != EEXIST || attempt == 99)
            throw SystemError(errno);
    }
}

} // namespace tallimer::analysis
