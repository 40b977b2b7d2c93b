/*
 * Refuses output names that clash with an input, with standard output or with each other, throwing
 * on the first clash found. Add gathers the destinations in call order; CheckNames then compares
 * them by path and by stat, and CheckInputs by the device and inode numbers of the opened inputs.
 * Both checks see only what was added before them.
 */
#include "cli/output_destinations.h"

#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace tallimer::cli {
namespace {

std::filesystem::path Normal(const std::string& name)
{
    // Works on the text alone, so the file need not exist and links are not resolved: in /data,
    // "a/../b.csv" becomes "/data/b.csv".
    return std::filesystem::absolute(name).lexically_normal();
}

// What stands at a destination, its links followed, if it is no file: the
// writers would refuse it only once the inputs were read, or, for the
// record, once the output was written.
template <class Destination>
void RefuseOtherKinds(const Destination& each)
{
    struct stat info {};
    // A name that stat cannot reach, such as a file not yet created, passes here without an error.
    if (stat(each.name.c_str(), &info) != 0 || S_ISREG(info.st_mode))
        return;
    if (S_ISDIR(info.st_mode))
        throw UsageError(Tr("%1 %2 is a folder: name a file in it", {each.option, each.name}));
    if (S_ISFIFO(info.st_mode))
        throw UsageError(Tr("%1 %2 is a FIFO (a named pipe), not a file", {each.option, each.name}));
    if (S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode))
        throw UsageError(Tr("%1 %2 is a device, not a file", {each.option, each.name}));
    throw UsageError(Tr("%1 %2 is not a file", {each.option, each.name}));
}

} // namespace

void OutputDestinations::Add(std::string option, std::string name, bool binary)
{
    destinations_.push_back({std::move(option), std::move(name), binary});
}

void OutputDestinations::CheckNames(const std::vector<std::string>& inputs, const char* printed) const
{
    // Holds whichever output has claimed standard output so far, and is empty while it is free:
    // after "--xlsx -", a following "--pdf -" finds "--xlsx -" here and is refused.
    std::string output = printed ? printed : "";
    for (auto each = destinations_.begin(); each != destinations_.end(); ++each) {
        if (each->name == "-") {
            if (!each->binary)
                throw UsageError(Tr("%1 needs a file: a record is not kept on standard output", {each->option}));
            if (!output.empty())
                throw UsageError(Tr("%1 - and %2 both write to standard output", {each->option, output}));
            if (isatty(STDOUT_FILENO))
                throw UsageError(
                    Tr("%1 - would write a binary file to the terminal: send standard output to a file or a pipe",
                       {each->option}));
            output = each->option + " -";
            continue;
        }
        RefuseOtherKinds(*each);
        const std::filesystem::path path = Normal(each->name);
        for (const std::string& input : inputs)
            if (input != "-" && Normal(input) == path)
                throw UsageError(Tr("%1 %2 is also an input", {each->option, each->name}));
        // A destination that does not exist yet has no inode to compare, so its path alone
        // decides.
        struct stat info {};
        const bool exists = stat(each->name.c_str(), &info) == 0;
        // Stopping at the current entry keeps it from matching itself, and puts the option added
        // first at the front of the message. The inode test catches links, which differ as paths.
        for (auto other = destinations_.begin(); other != each; ++other) {
            struct stat otherInfo {};
            if (Normal(other->name) == path ||
                (exists && stat(other->name.c_str(), &otherInfo) == 0 && otherInfo.st_dev == info.st_dev &&
                 otherInfo.st_ino == info.st_ino))
                throw UsageError(Tr("%1 and %2 name the same file, %3", {other->option, each->option, each->name}));
        }
    }
}

void OutputDestinations::CheckInputs(const std::deque<Input>& inputs) const
{
    for (const Destination& each : destinations_) {
        struct stat info {};
        // Standard output counts where it is a file: a pipe or a terminal
        // read as standard input is no file to be replaced.
        if (each.name == "-" ? fstat(STDOUT_FILENO, &info) != 0 || !S_ISREG(info.st_mode)
                             : stat(each.name.c_str(), &info) != 0)
            continue;
        // Device and inode are compared together, as an inode number is unique only within its
        // file system.
        for (const Input& input : inputs)
            if (input.device() == info.st_dev && input.inode() == info.st_ino)
                throw UsageError(Tr("%1 %2 is also an input (%3)", {each.option, each.name, input.name()}));
    }
}

} // namespace tallimer::cli
