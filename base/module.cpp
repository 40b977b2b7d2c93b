#include "base/module.h"

#include "base/errors.h"

#include <climits>
#include <dlfcn.h>
#include <unistd.h>

namespace tallimer {
namespace {

std::string ModulePath(const std::string& fromProgram)
{
    char program[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", program, sizeof program);
    if (length <= 0 || static_cast<std::size_t>(length) >= sizeof program)
        return "$ORIGIN/" + fromProgram;
    std::string path(program, static_cast<std::size_t>(length));
    path.erase(path.rfind('/') + 1);
    return path + fromProgram;
}

} // namespace

void* ModuleEntry(const std::string& fromProgram, const char* entry, const std::string& purpose)
{
    void* module = dlopen(ModulePath(fromProgram).c_str(), RTLD_NOW | RTLD_LOCAL);
    void* symbol = module ? dlsym(module, entry) : nullptr;
    if (!symbol) {
        const char* reason = dlerror();
        std::string message = purpose;
        message += ": ";
        message += reason ? reason : entry;
        throw EOutOfResources(message);
    }
    return symbol;
}

} // namespace tallimer
