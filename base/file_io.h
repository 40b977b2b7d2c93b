#pragma once
// File descriptors and whole reads and writes, as every part of the program
// does them: a read or write goes on after a signal and after a short
// count, and a failure is thrown as SystemError with the system's errno,
// which the caller names the file in (each has its own message for it).

#include "base/errors.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace tallimer {

// A system call that failed; the message is the system's reason.
class SystemError : public Error {
public:
    explicit SystemError(int error) : Error(SystemReason(error), ExitStatus::SystemFailure), error_(error) {}
    int error() const noexcept { return error_; }
    const char* kind() const noexcept override { return "SystemError"; }

private:
    int error_;
};

// An open file descriptor, closed (which releases a lock on it) when the
// object ends.
class FileDescriptor {
public:
    FileDescriptor() = default;
    explicit FileDescriptor(int fd) noexcept : fd_(fd) {}
    ~FileDescriptor() { reset(); }
    FileDescriptor(FileDescriptor&& other) noexcept : fd_(other.release()) {}
    FileDescriptor& operator=(FileDescriptor&& other) noexcept
    {
        if (this != &other)
            reset(other.release());
        return *this;
    }

    int get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }
    // Hands the descriptor over; the object then holds none.
    int release() noexcept
    {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }
    void reset(int fd = -1) noexcept;

private:
    int fd_ = -1;
};

// Writes all of bytes to fd at its offset (or its end, under O_APPEND).
// A write that makes no progress without saying why fails as EIO.
void WriteAll(int fd, std::string_view bytes);

// Writes first and then second as one gathered write where the kernel takes
// them whole, so that a kill cuts them only where the kernel cuts a write.
void WriteAll(int fd, std::string_view first, std::string_view second);

// Fills into from fd until it is full or the file ends; returns how many
// bytes it read. With an offset it reads there (pread) and leaves fd's own
// offset alone; without one it reads on from where fd stands, as a pipe
// must be read.
std::size_t ReadAll(int fd, std::span<char> into, std::optional<std::uint64_t> offset = std::nullopt);

// The whole of a file, from its start.
std::string ReadAll(int fd);

// The folder for temporary files: $TMPDIR when it names one from the
// root, as the user may point it at a larger disk, else the system's.
// Inline: a module that writes its file through a temporary one need not
// take in this file's readers.
inline std::string TemporaryFolder()
{
    const char* folder = std::getenv("TMPDIR");
    return folder && *folder == '/' ? folder : P_tmpdir;
}

// A new file in folder that has no name, read and written by this process
// alone and gone when it closes. Throws SystemError.
FileDescriptor OpenUnnamedFile(const std::string& folder);

// The file's data (SyncData: and what reading it back needs) on the disk.
void Sync(int fd);
void SyncData(int fd);

} // namespace tallimer
