#pragma once
// Every fsync and fdatasync of the test binary that includes this (once)
// comes here first: a save whose bytes never reach the disk cannot be told
// from one whose bytes do by reading the file back, until the power goes.
// The calls are counted by file, and can be made to fail as a disk that
// dies under the writer does.

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <dlfcn.h>
#include <filesystem>
#include <mutex>
#include <sys/stat.h>
#include <utility>
#include <vector>

namespace tallimer {

class SyncCalls {
public:
    // How often the file now at path was synced.
    std::size_t Of(const std::filesystem::path& path)
    {
        struct stat info {};
        if (stat(path.c_str(), &info) != 0)
            return 0;
        const std::lock_guard<std::mutex> hold(mutex_);
        return static_cast<std::size_t>(std::count(files_.begin(), files_.end(), std::pair(info.st_dev, info.st_ino)));
    }
    // Calls of earlier tests are forgotten: a file of theirs, since
    // removed, may have left its inode number to ours.
    void Forget()
    {
        const std::lock_guard<std::mutex> hold(mutex_);
        files_.clear();
    }
    // Later calls fail with error (0: they go through).
    void FailWith(int error)
    {
        const std::lock_guard<std::mutex> hold(mutex_);
        failWith_ = error;
    }
    int Call(int (*real)(int), int fd)
    {
        const std::lock_guard<std::mutex> hold(mutex_);
        struct stat info {};
        if (fstat(fd, &info) == 0)
            files_.emplace_back(info.st_dev, info.st_ino);
        if (failWith_ != 0) {
            errno = failWith_;
            return -1;
        }
        return real(fd);
    }

private:
    std::mutex mutex_;
    std::vector<std::pair<dev_t, ino_t>> files_;
    int failWith_ = 0;
};

inline SyncCalls& Fsyncs()
{
    static SyncCalls calls;
    return calls;
}

inline SyncCalls& DataSyncs()
{
    static SyncCalls calls;
    return calls;
}

} // namespace tallimer

extern "C" int fsync(int fd)
{
    static const auto real = reinterpret_cast<int (*)(int)>(dlsym(RTLD_NEXT, "fsync"));
    return tallimer::Fsyncs().Call(real, fd);
}

extern "C" int fdatasync(int fd)
{
    static const auto real = reinterpret_cast<int (*)(int)>(dlsym(RTLD_NEXT, "fdatasync"));
    return tallimer::DataSyncs().Call(real, fd);
}
