#include "record/record_file.h"

#include "record/append_intent.h"
#include "base/errors.h"
#include "base/file_io.h"
#include "base/shared_folder_links.h"

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tallimer {
namespace {

// The folder that holds path's last name.
std::string FolderOf(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

// The kernel's rule for links in shared folders (fs.protected_symlinks),
// held whatever that setting says: in a folder anyone may write to but only
// owners may delete from (the system's temp folder), a link is followed
// only when it is ours or the folder owner's, as anyone else's link could
// point a privileged save at any file. `link` is the lstat of path when it
// names a link. Returns the open flag that holds the rule against a link
// put in place after this look: O_NOFOLLOW where a link would be refused.
int LinkRule(const std::string& path, const struct stat* link)
{
    struct stat folder {};
    if (stat(FolderOf(path).c_str(), &folder) != 0 ||
        (folder.st_mode & (S_ISVTX | S_IWOTH)) != (S_ISVTX | S_IWOTH))
        return 0;
    if (!link)
        return O_NOFOLLOW;
    if (link->st_uid == geteuid() || link->st_uid == folder.st_uid)
        return 0;
    CannotCreate(path, EACCES);
}

// Opens the record file for appending. Links are followed by the kernel
// alone, under LinkRule. Anything but a regular file is refused before it
// is opened, as opening a device or a FIFO can have effects of its own (a
// FIFO without a reader would hang the save); O_NONBLOCK covers a path that
// changes kind in between, and fstat on the open file has the last word.
// `throughLink` tells a file made at the end of a dangling link.
int OpenForAppend(const std::string& path, bool& created, bool& throughLink)
{
    constexpr int kFlags = O_APPEND | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
    for (;;) {
        // The folders on the way are held to the rule too.
        if (GoesThroughAForeignLink(path))
            CannotCreate(path, EACCES);
        struct stat entry {};
        const bool isLink = lstat(path.c_str(), &entry) == 0 && S_ISLNK(entry.st_mode);
        const int follow = LinkRule(path, isLink ? &entry : nullptr);
        struct stat info {};
        if (stat(path.c_str(), &info) == 0) {
            if (S_ISDIR(info.st_mode))
                CannotCreate(path, EISDIR);
            if (!S_ISREG(info.st_mode))
                CannotCreate(path, EINVAL);
            // Read access is only for the last byte; a file we may append
            // to but not read is still appended to.
            int fd = open(path.c_str(), kFlags | follow | O_RDWR);
            if (fd < 0 && errno == EACCES)
                fd = open(path.c_str(), kFlags | follow | O_WRONLY);
            // Gone meanwhile, or become a link to be judged anew: again.
            if (fd < 0 && (errno == ENOENT || (errno == ELOOP && follow)))
                continue;
            if (fd < 0)
                CannotCreate(path, errno);
            created = false;
            throughLink = false;
            return fd;
        }
        if (errno != ENOENT)
            CannotCreate(path, errno);
        // O_EXCL tells a file we made from one another writer made at the
        // same moment; that one is appended to on the next round. O_EXCL
        // follows no link, so the end of a dangling link the rule allows is
        // made by the kernel without it (AppendToRecordFile settles who
        // made it under the lock).
        const int fd = open(path.c_str(), kFlags | O_RDWR | O_CREAT | (isLink ? 0 : O_EXCL), 0666);
        if (fd >= 0) {
            created = true;
            throughLink = isLink;
            return fd;
        }
        if (errno != EEXIST)
            CannotCreate(path, errno);
    }
}

// Takes away the file a failed save made, so that it leaves nothing
// behind. The name goes only while it still holds that file: a name that
// holds another by now (put there meanwhile) is left alone, and the file we
// made is emptied instead.
void RemoveMadeFile(int fd, const std::string& path, bool throughLink)
{
    std::string name = path;
    if (throughLink) {
        // The kernel's own name for the file it made at the link's end.
        name.assign(PATH_MAX, '\0');
        const std::string self = "/proc/self/fd/" + std::to_string(fd);
        const ssize_t length = readlink(self.c_str(), name.data(), name.size());
        name.resize(length > 0 ? static_cast<std::size_t>(length) : 0);
    }
    struct stat made {};
    struct stat named {};
    if (fstat(fd, &made) == 0 && !name.empty() && lstat(name.c_str(), &named) == 0 &&
        named.st_dev == made.st_dev && named.st_ino == made.st_ino && unlink(name.c_str()) == 0)
        return;
    if (ftruncate(fd, 0) == 0)
        fsync(fd);
}

// Where a save keeps its intent when the file system keeps no attributes
// (record/append_intent.h): a hidden file beside the record, named after
// it. None in a folder anyone may write to, where another user could make
// that name first.
std::string SidePlanPath(const std::string& path)
{
    const std::string folder = FolderOf(path);
    struct stat info {};
    if (stat(folder.c_str(), &info) != 0 || (info.st_mode & S_IWOTH))
        return {};
    const std::size_t slash = path.find_last_of('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    return (folder == "/" ? "" : folder) + "/." + name + ".tallimer-append";
}

} // namespace

void CannotCreate(const std::string& path, int error)
{
    throw EFCreateError("Cannot create file \"" + path + "\". " + SystemReason(error));
}

AppendOutcome AppendToRecordFile(const std::string& path, std::string_view appended,
                                 std::string_view ifCreated)
{
    for (;;) {
        bool created = false;
        bool throughLink = false;
        const FileDescriptor file(OpenForAppend(path, created, throughLink)); // closing it releases the lock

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
        const std::string side = SidePlanPath(path);
        UndoTornAppend(file.get(), side);

        // The size under the lock: where our append starts, and what a
        // failed append truncates the file back to.
        if (fstat(file.get(), &info) != 0)
            CannotCreate(path, errno);
        const off_t before = info.st_size;
        // A link's end that another writer made and wrote to first is
        // theirs; one still empty is ours to fill (and to take away again).
        created = created && !(throughLink && before > 0);

        bool lineBreakFirst = false;
        if (before > 0) {
            // A file we may append to but not read has its end taken as a
            // line end rather than refusing the save.
            char last = '\n';
            lineBreakFirst = pread(file.get(), &last, 1, before - 1) == 1 && last != '\n';
        }

        const std::string_view content = created ? ifCreated : appended;
        try {
            AppendUnderIntent(file.get(), before, lineBreakFirst ? "\r\n" : "", content, side);
            Sync(file.get());
        } catch (const SystemError& e) {
            // A file this save made goes again, so a failed save leaves
            // nothing behind; we still hold the lock, and any writer waiting
            // on it finds the path changed and starts over.
            if (created)
                RemoveMadeFile(file.get(), path, throughLink);
            else if (ftruncate(file.get(), before) == 0)
                fsync(file.get());
            DropAppendIntent(file.get(), side);
            throw RecordWriteError(e.error());
        }
        DropAppendIntent(file.get(), side);
        return created ? AppendOutcome::Created : AppendOutcome::Appended;
    }
}

} // namespace tallimer
