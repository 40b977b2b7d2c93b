#include "workbook/workbook_loader.h"

#include "base/messages.h"
#include "base/module.h"
#include "workbook/module_entry.h"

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

std::string ModulePath()
{
    return ModuleForTests().empty() ? ProgramRelativePath(kModuleFromProgram) : ModuleForTests();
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
    std::string reason;
    void* symbol = LoadEntry(path, kModuleEntry, reason);
    if (!symbol)
        throw WorkbookError(WorkbookError::Kind::Unreadable,
                            Tr("the workbook reader cannot be loaded: %1; reinstall Tallimer", {reason}));
    loadedPath = path;
    entry = reinterpret_cast<ModuleEntry>(symbol);
    return entry;
}

} // namespace

SheetText LoadSheet(const std::string& path, Format format, const std::string& sheet, std::size_t from)
{
    const ModuleEntry entry = Module();
    SheetText text;
    WorkbookError::Kind kind = WorkbookError::Kind::Unreadable;
    std::string message;
    if (!entry(path, format, sheet, from, text, kind, message))
        throw WorkbookError(kind, message);
    return text;
}

void UseModuleForTests(const std::string& modulePath) { ModuleForTests() = modulePath; }

} // namespace tallimer::workbook
