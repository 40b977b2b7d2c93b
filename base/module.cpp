#include "base/module.h"

#include "base/errors.h"

#include <climits>
#include <dlfcn.h>
#include <unistd.h>

namespace tallimer {

std::string ProgramRelativePath(const std::string& fromProgram)
{
    char program[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", program, sizeof program);
    if (length <= 0 || static_cast<std::size_t>(length) >= sizeof program)
        return "$ORIGIN/" + fromProgram;
    std::string path(program, static_cast<std::size_t>(length));
    path.erase(path.rfind('/') + 1);
    return path + fromProgram;
}

void* LoadEntry(const std::string& path, const char* entry, std::string& reason) noexcept
{
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    void* symbol = module ? dlsym(module, entry) : nullptr;
    if (!symbol) {
        const char* error = dlerror();
        try {
            reason = error ? error : entry;
        } catch (...) {
            // No room even for the reason: the caller says the module failed.
        }
    }
    return symbol;
}

void* ModuleEntry(const std::string& fromProgram, const char* entry, const std::string& purpose)
{
    std::string reason;
    void* symbol = LoadEntry(ProgramRelativePath(fromProgram), entry, reason);
    if (!symbol)
        throw EOutOfResources(purpose + ": " + reason);
    return symbol;
}

} // namespace tallimer
