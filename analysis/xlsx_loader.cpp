#include "analysis/xlsx_loader.h"

#include "analysis/analysis_record.h"
#include "analysis/xlsx_module.h"
#include "base/messages.h"

namespace tallimer::analysis {
namespace {

// Loaded once and kept: a second workbook in the same run costs nothing.
const Module& XlsxModule()
{
    try {
        static const Module module =
            LoadModule(kXlsxModuleFromProgram, kXlsxModuleEntry, Tr("the workbook writer cannot be loaded"));
        return module;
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
    const Module& module = XlsxModule();
    const ModuleReply reply(module, ReportRequest(path, analysis));
    if (!reply.done())
        throw ReportWriteError(reply.message());
}

} // namespace tallimer::analysis
