#include "workbook/workbook_loader.h"

#include "base/messages.h"
#include "workbook/module_entry.h"

#include <climits>
#include <dlfcn.h>
#include <unistd.h>

namespace tallimer::workbook {
namespace {

// The module's path from the running program's folder, as the package and
// the build tree both place it.
constexpr const char* kModuleFromProgram = TALLIMER_WORKBOOK_MODULE;

std::string& ModuleForTests()
{
    static std::string path;
    return path;
}

// Next to the running program. Not dlopen's $ORIGIN: that is the folder of
// whatever calls dlopen, which is the sanitizers' runtime when they stand
// in for it.
std::string ModulePath()
{
    if (!ModuleForTests().empty())
        return ModuleForTests();
    char program[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", program, sizeof program);
    if (length <= 0 || static_cast<std::size_t>(length) >= sizeof program)
        return std::string("$ORIGIN/") + kModuleFromProgram;
    std::string path(program, static_cast<std::size_t>(length));
    path.erase(path.rfind('/') + 1);
    path += kModuleFromProgram;
    return path;
}

// Once loaded the module stays; a failure is not kept, so that a later
// call tries again.
ModuleEntry Module()
{
    static std::string loadedPath;
    static ModuleEntry entry = nullptr;
    const std::string path = ModulePath();
    if (entry && path == loadedPath)
        return entry;
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    void* symbol = module ? dlsym(module, kModuleEntry) : nullptr;
    if (!symbol) {
        const char* reason = dlerror();
        throw WorkbookError(WorkbookError::Kind::Unreadable,
                            Tr("the workbook reader cannot be loaded: %1; reinstall Tallimer",
                               {reason ? reason : kModuleEntry}));
    }
    loadedPath = path;
    entry = reinterpret_cast<ModuleEntry>(symbol);
    return entry;
}

} // namespace

SheetText LoadSheet(const std::string& path, Format format, const std::string& sheet)
{
    const ModuleEntry entry = Module();
    SheetText text;
    WorkbookError::Kind kind = WorkbookError::Kind::Unreadable;
    std::string message;
    if (!entry(path, format, sheet, text, kind, message))
        throw WorkbookError(kind, message);
    return text;
}

void UseModuleForTests(const std::string& modulePath) { ModuleForTests() = modulePath; }

} // namespace tallimer::workbook
