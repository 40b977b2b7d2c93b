#include "analysis/pdf_loader.h"

#include "analysis/pdf_module.h"
#include "analysis/pdf_write_error.h"
#include "base/messages.h"
#include "base/module.h"

namespace tallimer::analysis {
namespace {

PdfModuleEntry PdfModule()
{
    static const PdfModuleEntry entry = reinterpret_cast<PdfModuleEntry>(
        ModuleEntry(kPdfModuleFromProgram, kPdfModuleEntry, Tr("the PDF report cannot be made")));
    return entry;
}

} // namespace

void WritePdfThroughModule(const Analysis& analysis, const std::string& path)
{
    std::string error;
    if (!PdfModule()(analysis, path, error))
        throw PdfWriteError(error);
}

} // namespace tallimer::analysis
