/*
 * Sends the path and the analysis as one request to the PDF module and turns a failed reply into a
 * PdfWriteError.
 */
#include "analysis/pdf_loader.h"

#include "analysis/analysis_record.h"
#include "analysis/pdf_module.h"
#include "analysis/pdf_write_error.h"
#include "base/messages.h"

namespace tallimer::analysis {
namespace {

const Module& PdfModule()
{
    // Loaded once and then kept; when loading throws, the next call tries again.
    static const Module module = LoadModule(kPdfModuleFromProgram, kPdfModuleEntry, Tr("the PDF report cannot be made"));
    return module;
}

} // namespace

void WritePdfThroughModule(const Analysis& analysis, const std::string& path)
{
    const ModuleReply reply(PdfModule(), ReportRequest(path, analysis));
    if (!reply.done())
        throw PdfWriteError(reply.message());
}

} // namespace tallimer::analysis
