/*
 * Maps a whole file when constructed and unmaps it when destroyed; a constructor that throws
 * leaves no mapping behind.
 */
#include "workbook/mapped_file.h"

#include "workbook/workbook_errors.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tallimer::workbook {

MappedFile::MappedFile(const std::string& path)
{
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        throw SystemError(errno);
    struct stat status {};
    int error = fstat(fd, &status) != 0 ? errno : S_ISDIR(status.st_mode) ? EISDIR : 0;
    // mmap refuses a length of zero, so an empty file keeps a null pointer and size 0.
    if (error == 0 && status.st_size > 0) {
        size_ = static_cast<std::size_t>(status.st_size);
        data_ = mmap(nullptr, size_, PROT_READ, MAP_PRIVATE, fd, 0);
        if (data_ == MAP_FAILED) {
            error = errno;
            data_ = nullptr;
            size_ = 0;
        }
    }
    // The mapping outlives its descriptor; error was saved earlier because close may change errno.
    close(fd);
    if (error != 0)
        throw SystemError(error);
}

MappedFile::~MappedFile()
{
    if (data_)
        munmap(data_, size_);
}

} // namespace tallimer::workbook
