// The workbook readers as a module of their own, so that a program that
// reads CSV most of the time starts without libzip and expat and
// loads them only for a workbook.

#include "workbook/module_entry.h"

#include "base/messages.h"
#include "base/module_answer.h"

void tallimer_workbook_read_sheet(const char* request, std::size_t size, void*, TallimerReply* reply) noexcept
{
    using namespace tallimer;
    using namespace tallimer::workbook;
    Answer(
        reply,
        [&] {
            std::string path;
            Format format{};
            std::string sheet;
            std::uint64_t from = 0;
            flat::Unrecord({request, size}, path, format, sheet, from);
            try {
                return flat::Record(ReadSheet(path, format, sheet, static_cast<std::size_t>(from)));
            } catch (const WorkbookError& error) {
                throw ModuleFailure(FailureStatus(error.kind()), error.what());
            }
        },
        Tr("there is not enough memory to read the workbook"));
}

void tallimer_workbook_read_sheet_release(TallimerReply* reply) noexcept { tallimer::ReleaseAnswer(reply); }
