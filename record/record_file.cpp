#include "record/record_file.h"

#include "record/append_intent.h"
#include "sheet/errors.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tallimer {
namespace {


class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() { close(fd_); } // also releases the lock
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

// The path a chain of links ends at (the path itself when it is no link).
std::string LinkTarget(std::string path)
{
    for (int depth = 0; depth < 40; ++depth) {
        struct stat info {};
        if (lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode))
            break;
        std::string target(PATH_MAX, '\0');
        const ssize_t length = readlink(path.c_str(), target.data(), target.size());
        if (length < 0)
            break;
        target.resize(static_cast<std::size_t>(length));
        const std::size_t slash = path.find_last_of('/');
        path = target.front() == '/' || slash == std::string::npos ? target
                                                                  : path.substr(0, slash + 1) + target;
    }
    return path;
}

// Opens the record file for appending. Anything but a regular file is
// refused before it is opened, as opening a device or a FIFO can have
// effects of its own (a FIFO without a reader would hang the save);
// O_NONBLOCK covers a path that changes kind in between, and fstat on the
// open file has the last word.
int OpenForAppend(const std::string& path, bool& created)
{
    constexpr int kFlags = O_APPEND | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
    for (;;) {
        struct stat info {};
        if (stat(path.c_str(), &info) == 0) {
            if (S_ISDIR(info.st_mode))
                CannotCreate(path, EISDIR);
            if (!S_ISREG(info.st_mode))
                CannotCreate(path, EINVAL);
            // Read access is only for the last byte; a file we may append
            // to but not read is still appended to.
            int fd = open(path.c_str(), kFlags | O_RDWR);
            if (fd < 0 && errno == EACCES)
                fd = open(path.c_str(), kFlags | O_WRONLY);
            if (fd >= 0 || errno != ENOENT) {
                if (fd < 0)
                    CannotCreate(path, errno);
                created = false;
                return fd;
            }
        } else if (errno != ENOENT) {
            CannotCreate(path, errno);
        }
        // O_EXCL tells a file we made from one another writer made at the
        // same moment; that one is appended to on the next round. O_EXCL
        // does not follow a link, so a dangling one is resolved first.
        const int fd = open(LinkTarget(path).c_str(), kFlags | O_RDWR | O_CREAT | O_EXCL, 0666);
        if (fd >= 0) {
            created = true;
            return fd;
        }
        if (errno != EEXIST)
            CannotCreate(path, errno);
    }
}

} // namespace

void CannotCreate(const std::string& path, int error)
{
    throw EFCreateError("Cannot create file \"" + path + "\". " + SystemReason(error));
}

std::string SystemReason(int error)
{
    std::string reason = std::strerror(error);
    while (!reason.empty() &&
           (reason.back() == ' ' || reason.back() == '\n' || reason.back() == '\r' ||
            reason.back() == '.'))
        reason.pop_back();
    return reason;
}

AppendOutcome AppendToRecordFile(const std::string& path, std::string_view appended,
                                 std::string_view ifCreated)
{
    for (;;) {
        bool created = false;
        const Descriptor file(OpenForAppend(path, created));

        struct stat info {};
        if (fstat(file.get(), &info) != 0)
            CannotCreate(path, errno);
        if (!S_ISREG(info.st_mode))
            CannotCreate(path, S_ISDIR(info.st_mode) ? EISDIR : EINVAL);
        // Back to blocking writes: O_NONBLOCK was only there for the open.
        fcntl(file.get(), F_SETFL, O_APPEND);

        while (flock(file.get(), LOCK_EX) != 0)
            if (errno != EINTR)
                CannotCreate(path, errno);

        // While we waited, the file we opened may have been removed or
        // replaced (by a writer whose new file failed, or by the user): the
        // lock is only worth having on the file the path names now.
        struct stat named {};
        if (stat(path.c_str(), &named) != 0 || named.st_dev != info.st_dev ||
            named.st_ino != info.st_ino)
            continue;

        // A save killed part-way leaves its torn front for us to take away.
        UndoTornAppend(file.get());

        // The size under the lock: where our append starts, and what a
        // failed append truncates the file back to.
        if (fstat(file.get(), &info) != 0)
            CannotCreate(path, errno);
        const off_t before = info.st_size;

        bool lineBreakFirst = false;
        if (before > 0) {
            // A file we may append to but not read has its end taken as a
            // line end rather than refusing the save.
            char last = '\n';
            lineBreakFirst = pread(file.get(), &last, 1, before - 1) == 1 && last != '\n';
        }

        const std::string_view content = created ? ifCreated : appended;
        const bool written = AppendUnderIntent(file.get(), before, lineBreakFirst ? "\r\n" : "", content) &&
                             fsync(file.get()) == 0;
        if (!written) {
            const int error = errno;
            // A file this save made goes again, so a failed save leaves
            // nothing behind; we still hold the lock, and any writer waiting
            // on it finds the path changed and starts over.
            if (created)
                unlink(LinkTarget(path).c_str());
            else if (ftruncate(file.get(), before) == 0)
                fsync(file.get());
            DropAppendIntent(file.get());
            throw RecordWriteError(error);
        }
        DropAppendIntent(file.get());
        return created ? AppendOutcome::Created : AppendOutcome::Appended;
    }
}

} // namespace tallimer
