#include "cli/output_destinations.h"

#include <filesystem>
#include <sys/stat.h>

namespace tallimer::cli {
namespace {

std::filesystem::path Normal(const std::string& name)
{
    return std::filesystem::absolute(name).lexically_normal();
}

} // namespace

void OutputDestinations::Add(std::string option, std::string name)
{
    destinations_.push_back({std::move(option), std::move(name)});
}

void OutputDestinations::CheckNames(const std::vector<std::string>& inputs) const
{
    for (auto each = destinations_.begin(); each != destinations_.end(); ++each) {
        const std::filesystem::path path = Normal(each->name);
        for (const std::string& input : inputs)
            if (input != "-" && Normal(input) == path)
                throw UsageError(Tr("%1 %2 is also an input", {each->option, each->name}));
        struct stat info {};
        const bool exists = stat(each->name.c_str(), &info) == 0;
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
        if (stat(each.name.c_str(), &info) != 0)
            continue;
        for (const Input& input : inputs)
            if (input.device() == info.st_dev && input.inode() == info.st_ino)
                throw UsageError(Tr("%1 %2 is also an input (%3)", {each.option, each.name, input.name()}));
    }
}

} // namespace tallimer::cli
