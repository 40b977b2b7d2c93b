#include "analysis/file_replacement.h"

#include "base/file_io.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <random>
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

// A hidden name beside the destination: a file left by a crash stays out
// of the user's sight and never takes the destination's name.
std::string TemporaryName(const std::string& destination, std::mt19937_64& random)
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

FileReplacement::FileReplacement(std::string destination) : destination_(std::move(destination))
{
    std::mt19937_64 random{std::random_device{}()};
    for (int attempt = 0;; ++attempt) {
        temporary_ = TemporaryName(destination_, random);
        // 0666 as any new file: the umask takes off what the user wants off.
        fd_ = open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd_ >= 0)
            return;
        if (errno != EEXIST || attempt == 99)
            throw SystemError(errno);
    }
}

FileReplacement::~FileReplacement()
{
    if (!committed_)
        unlink(temporary_.c_str());
    close(fd_);
}

void FileReplacement::Commit()
{
    // The descriptor opened at the start reaches the same file that a
    // writer opened again by name, and its sync reports the write errors
    // that the kernel held back until now. Called directly: base's file
    // helpers would bring read and pread into the workbook module without
    // any function that _FORTIFY_SOURCE guards, which lintian flags.
    if (fsync(fd_) != 0)
        throw SystemError(errno);
    if (rename(temporary_.c_str(), destination_.c_str()) != 0)
        throw SystemError(errno);
    committed_ = true;
    SyncFolder(destination_);
}

} // namespace tallimer::analysis
