#include "analysis/xlsx_loader.h"

#include "analysis/xlsx_module.h"
#include "base/messages.h"
#include "base/module.h"

namespace tallimer::analysis {
namespace {

// Loaded once and kept: a second workbook in the same run costs nothing.
XlsxModuleEntry XlsxModule()
{
    try {
        static const XlsxModuleEntry entry = reinterpret_cast<XlsxModuleEntry>(
            ModuleEntry(kXlsxModuleFromProgram, kXlsxModuleEntry, Tr("the workbook writer cannot be loaded")));
        return entry;
    } catch (const EOutOfResources& error) {
        // Only a damaged installation lacks the module or its libraries.
        std::string message = error.what();
        message += Tr("; reinstall Tallimer");
        throw ReportWriteError(message);
    }
}

} // namespace

void WriteWorkbookThroughModule(const Analysis& analysis, const std::string& path)
{
    const XlsxModuleEntry write = XlsxModule();
    std::string error;
    if (!write(analysis, path, error))
        throw ReportWriteError(error);
}

} // namespace tallimer::analysis
