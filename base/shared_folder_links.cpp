#include "base/shared_folder_links.h"

#include <deque>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace tallimer {
namespace {

// The names of path, in order, before those already pending.
void PutFirst(std::deque<std::string>& pending, const std::string& path)
{
    std::deque<std::string> names;
    for (std::size_t start = 0; start <= path.size();) {
        std::size_t end = path.find('/', start);
        if (end == std::string::npos)
            end = path.size();
        if (end > start)
            names.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    pending.insert(pending.begin(), names.begin(), names.end());
}

bool Refused(const std::string& folder, const struct stat& link)
{
    struct stat info {};
    if (stat(folder.empty() ? "/" : folder.c_str(), &info) != 0)
        return false;
    const bool shared = (info.st_mode & (S_ISVTX | S_IWOTH)) == (S_ISVTX | S_IWOTH);
    return shared && link.st_uid != geteuid() && link.st_uid != info.st_uid;
}

} // namespace

bool GoesThroughAForeignLink(const std::string& path)
{
    // The folder reached so far, free of links: "" for the root.
    std::string reached;
    // getcwd and readlink through the C++ library: calls of our own into
    // buffers of a size known when built are ones _FORTIFY_SOURCE cannot
    // guard, which lintian flags in the modules that write files.
    std::error_code error;
    if (!path.starts_with('/')) {
        reached = std::filesystem::current_path(error).string();
        if (error)
            return false;
        if (reached == "/")
            reached.clear();
    }
    std::deque<std::string> pending;
    PutFirst(pending, path);
    // As many links as the kernel follows before it gives up (ELOOP).
    for (int links = 0; !pending.empty();) {
        const std::string name = pending.front();
        pending.pop_front();
        if (name == ".")
            continue;
        if (name == "..") {
            reached.erase(reached.empty() ? 0 : reached.rfind('/'));
            continue;
        }
        const std::string next = reached + '/' + name;
        struct stat entry {};
        if (lstat(next.c_str(), &entry) != 0)
            return false;
        if (!S_ISLNK(entry.st_mode)) {
            reached = next;
            continue;
        }
        if (Refused(reached, entry))
            return true;
        if (++links > 40)
            return false;
        const std::string to = std::filesystem::read_symlink(next, error).string();
        if (error || to.empty())
            return false;
        if (to.starts_with('/'))
            reached.clear();
        PutFirst(pending, to);
    }
    return false;
}

} // namespace tallimer
