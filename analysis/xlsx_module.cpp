// The workbook module: libxlsxwriter and zlib behind one entry, loaded by
// the runs that write a workbook and by no other.

#include "analysis/xlsx_module.h"

#include "analysis/analysis_record.h"
#include "analysis/xlsx_report.h"
#include "base/messages.h"
#include "base/module_answer.h"

void tallimer_write_workbook(const char* request, std::size_t size, void*, TallimerReply* reply) noexcept
{
    using namespace tallimer;
    Answer(
        reply,
        [&] {
            std::string path;
            analysis::Analysis analysis;
            analysis::ReadReportRequest({request, size}, path, analysis);
            analysis::WriteWorkbook(analysis, path);
            return std::string();
        },
        Tr("out of memory while making the workbook; close other programs and try again"));
}

void tallimer_write_workbook_release(TallimerReply* reply) noexcept { tallimer::ReleaseAnswer(reply); }
