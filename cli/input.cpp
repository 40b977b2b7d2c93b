#include "cli/input.h"

#include "record/record_file.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tallimer::cli {

InputFile::InputFile(std::string name) : name_(std::move(name))
{
    const bool standardInput = name_ == "-";
    const int fd = standardInput ? STDIN_FILENO : open(name_.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        throw InputError{name_, SystemReason(errno)};
    struct stat info {};
    if (fstat(fd, &info) != 0) {
        const int error = errno;
        if (!standardInput)
            close(fd);
        throw InputError{name_, SystemReason(error)};
    }
    if (S_ISDIR(info.st_mode)) {
        if (!standardInput)
            close(fd);
        throw InputError{name_, SystemReason(EISDIR)};
    }
    if (S_ISREG(info.st_mode) && info.st_size > 0) {
        void* map = mmap(nullptr, static_cast<std::size_t>(info.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
        if (map != MAP_FAILED) {
            madvise(map, static_cast<std::size_t>(info.st_size), MADV_SEQUENTIAL);
            data_ = static_cast<const char*>(map);
            size_ = static_cast<std::size_t>(info.st_size);
            mapped_ = true;
        }
    }
    if (!mapped_) {
        char chunk[1 << 16];
        for (;;) {
            const ssize_t got = read(fd, chunk, sizeof chunk);
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0) {
                const int error = errno;
                if (!standardInput)
                    close(fd);
                throw InputError{name_, SystemReason(error)};
            }
            if (got == 0)
                break;
            buffer_.append(chunk, static_cast<std::size_t>(got));
        }
        data_ = buffer_.data();
        size_ = buffer_.size();
    }
    if (!standardInput)
        close(fd);
}

InputFile::~InputFile()
{
    if (mapped_)
        munmap(const_cast<char*>(data_), size_);
}

} // namespace tallimer::cli
