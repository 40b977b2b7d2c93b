/*
 * Repeats the system's reads and writes until the whole request is met, and throws SystemError
 * with errno when one fails. The simpler WriteAll and ReadAll are built on the fuller ones, so the
 * handling of signals and short counts stands in one place for each direction.
 */
#include "base/file_io.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/types.h>
#include <sys/uio.h>
#include <unistd.h>

namespace tallimer {

void FileDescriptor::reset(int fd) noexcept
{
    if (fd_ >= 0)
        close(fd_);
    fd_ = fd;
}

FileDescriptor OpenUnnamedFile(const std::string& folder)
{
    // With O_TMPFILE, O_EXCL means that the file can never be given a name later.
    FileDescriptor file(open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC | O_EXCL, 0600));
    if (file)
        return file;
    // A file system without unnamed files: a named one, unlinked at once.
    if (errno != EOPNOTSUPP && errno != EISDIR)
        throw SystemError(errno);
    std::string name = folder + "/tallimer-XXXXXX";
    // mkostemp writes the chosen name over the X's, and unlink needs that name. file holds no
    // descriptor here, so reset closes nothing that could change errno before the throw.
    file.reset(mkostemp(name.data(), O_CLOEXEC));
    if (!file)
        throw SystemError(errno);
    unlink(name.c_str());
    return file;
}

void WriteAll(int fd, std::string_view bytes)
{
    WriteAll(fd, bytes, {});
}

void WriteAll(int fd, std::string_view first, std::string_view second)
{
    while (!first.empty() || !second.empty()) {
        iovec parts[2];
        int count = 0;
        // Empty parts are left out, so once first is written the rest goes through plain write.
        for (const std::string_view part : {first, second})
            if (!part.empty())
                parts[count++] = {const_cast<char*>(part.data()), part.size()};
        const ssize_t put = count == 1 ? write(fd, parts[0].iov_base, parts[0].iov_len) : writev(fd, parts, count);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            throw SystemError(put < 0 ? errno : EIO);
        auto done = static_cast<std::size_t>(put);
        // With 5 bytes in first, 10 in second and 8 written, first loses 5 and second 3, leaving 7
        // for the next round.
        const std::size_t fromFirst = std::min(done, first.size());
        first.remove_prefix(fromFirst);
        second.remove_prefix(done - fromFirst);
    }
}

std::size_t ReadAll(int fd, std::span<char> into, std::optional<std::uint64_t> offset)
{
    std::size_t got = 0;
    while (got < into.size()) {
        const ssize_t n = offset ? pread(fd, into.data() + got, into.size() - got, static_cast<off_t>(*offset + got))
                                 : read(fd, into.data() + got, into.size() - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            throw SystemError(errno);
        if (n == 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    return got;
}

std::string ReadAll(int fd)
{
    std::string text;
    char buffer[65536];
    for (;;) {
        // The offset is what has been gathered so far, so fd must be seekable; a pipe fails here.
        const std::size_t got = ReadAll(fd, buffer, text.size());
        text.append(buffer, got);
        // A short block means the end of the file. A file of exactly 65536 bytes takes a second
        // pass that reads nothing.
        if (got < sizeof buffer)
            return text;
    }
}

void Sync(int fd)
{
    if (fsync(fd) != 0)
        throw SystemError(errno);
}

void SyncData(int fd)
{
    if (fdatasync(fd) != 0)
        throw SystemError(errno);
}

} // namespace tallimer
