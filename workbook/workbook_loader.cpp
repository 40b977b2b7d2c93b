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
const Module& LoadedModule()
{
    static std::string loadedPath;
    static Module module;
    const std::string path = ModulePath();
    if (module.call && path == loadedPath)
        return module;
    std::string reason;
    Module loaded;
    if (!LoadModule(path, kModuleEntry, loaded, reason))
        throw WorkbookError(WorkbookError::Kind::Unreadable,
                            Tr("the workbook reader cannot be loaded: %1; reinstall Tallimer", {reason}));
    loadedPath = path;
    module = loaded;
    return module;
}

} // namespace

SheetText LoadSheet(const std::string& path, Format format, const std::string& sheet, std::size_t from)
{
    const ModuleReply reply(LoadedModule(), SheetRequest(path, format, sheet, from));
    for (const auto kind : {WorkbookError::Kind::Unreadable, WorkbookError::Kind::Damaged, WorkbookError::Kind::NoSheet})
        if (reply.status() == FailureStatus(kind))
            throw WorkbookError(kind, reply.message());
    if (!reply.done())
        throw WorkbookError(WorkbookError::Kind::Unreadable, reply.message());
    SheetText text;
    flat::Unrecord(reply.data(), text);
    return text;
}

void UseModuleForTests(const std::string& modulePath) { ModuleForTests() = modulePath; }

} // namespace tallimer::workbook
