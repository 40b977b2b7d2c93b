#include "record/record_file.h"

#include "sheet/errors.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tallimer {
namespace {

[[noreturn]] void CannotCreate(const std::string& path, int error)
{
    throw EFCreateError("Cannot create file \"" + path + "\". " + SystemReason(error));
}

[[noreturn]] void WriteFailed()
{
    throw EWriteError("Stream write error");
}

// The file a save replaces: a link is followed to the file it names, so
// the link stays a link.
std::string ReplacedPath(const std::string& path)
{
    char resolved[PATH_MAX];
    struct stat info {};
    if (lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode) &&
        realpath(path.c_str(), resolved))
        return resolved;
    return path;
}

std::string FolderOf(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Removes the new file on every path out that did not rename it.
class NewFile {
public:
    NewFile(std::string name, int fd) : name_(std::move(name)), fd_(fd) {}
    ~NewFile()
    {
        if (fd_ >= 0)
            close(fd_);
        if (!name_.empty())
            unlink(name_.c_str());
    }
    NewFile(const NewFile&) = delete;
    NewFile& operator=(const NewFile&) = delete;

    int fd() const { return fd_; }
    const std::string& name() const { return name_; }
    int closeNow()
    {
        const int result = close(fd_);
        fd_ = -1;
        return result;
    }
    void keep() { name_.clear(); }

private:
    std::string name_;
    int fd_;
};

} // namespace

std::string SystemReason(int error)
{
    std::string reason = std::strerror(error);
    while (!reason.empty() &&
           (reason.back() == ' ' || reason.back() == '\n' || reason.back() == '\r' ||
            reason.back() == '.'))
        reason.pop_back();
    return reason;
}

std::optional<std::string> ReadExistingFile(const std::string& path)
{
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) {
        if (errno == ENOENT)
            return std::nullopt;
        CannotCreate(path, errno);
    }
    if (S_ISDIR(info.st_mode))
        CannotCreate(path, EISDIR);
    if (!S_ISREG(info.st_mode))
        CannotCreate(path, EINVAL);
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        CannotCreate(path, errno);
    std::string bytes;
    char chunk[65536];
    for (;;) {
        const ssize_t got = read(fd, chunk, sizeof chunk);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            const int error = errno;
            close(fd);
            CannotCreate(path, error);
        }
        if (got == 0)
            break;
        bytes.append(chunk, static_cast<std::size_t>(got));
    }
    close(fd);
    return bytes;
}

void WriteRecordFile(const std::string& path, std::string_view content)
{
    const std::string target = ReplacedPath(path);
    struct stat existing {};
    const bool exists = stat(target.c_str(), &existing) == 0;
    if (exists && S_ISDIR(existing.st_mode))
        CannotCreate(path, EISDIR);
    if (exists && access(target.c_str(), W_OK) != 0)
        CannotCreate(path, errno); // a read-only record file stays read-only

    std::string name = FolderOf(target) + "/.tallimer-XXXXXX";
    const int fd = mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0)
        CannotCreate(path, errno);
    NewFile file(std::move(name), fd);
    mode_t mode = 0;
    if (exists) {
        mode = existing.st_mode & 07777;
    } else {
        const mode_t mask = umask(0);
        umask(mask);
        mode = 0666 & ~mask;
    }
    fchmod(file.fd(), mode);

    const char* data = content.data();
    std::size_t left = content.size();
    while (left > 0) {
        const ssize_t put = write(file.fd(), data, left);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            WriteFailed();
        data += put;
        left -= static_cast<std::size_t>(put);
    }
    if (fsync(file.fd()) != 0 || file.closeNow() != 0)
        WriteFailed();
    if (rename(file.name().c_str(), target.c_str()) != 0)
        CannotCreate(path, errno);
    file.keep();

    // The rename itself reaches the disk with the folder.
    const int folder = open(FolderOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        fsync(folder);
        close(folder);
    }
}

} // namespace tallimer
