/*
 * Turns the rows of every subject into one CSV string in memory and writes it out through a
 * FileReplacement. The content goes into the temporary file, which is closed and then committed. A
 * SystemError from one of these steps leaves as a ReportWriteError that names the path.
 */
#include "analysis/one_point_table.h"

#include "analysis/file_replacement.h"
#include "analysis/report_write_error.h"
#include "base/csv_cell.h"
#include "base/file_io.h"
#include "base/messages.h"

#include <fcntl.h>
#include <unistd.h>

namespace tallimer::analysis {
namespace {

std::string Quoted(const std::string& path)
{
    std::string quoted = "\"";
    quoted += path;
    quoted += '"';
    return quoted;
}

} // namespace

std::string OnePointCsv(const Analysis& analysis)
{
    std::string out = "\xEF\xBB\xBF科目,分数,人数,累计人数,累计比例\r\n";
    for (const Subject& subject : analysis.subjects)
        for (const OnePointRow& row : subject.onePoint) {
            AppendCsvCell(out, SafeCellText(subject.name));
            out += ',';
            AppendCsvCell(out, row.scoreText);
            out += ',';
            out += std::to_string(row.count);
            out += ',';
            out += std::to_string(row.cumulative);
            out += ',';
            AppendCsvCell(out, row.share);
            out += "\r\n";
        }
    return out;
}

void WriteOnePointCsv(const Analysis& analysis, const std::string& path)
{
    const auto fail = [&](const std::string& reason) {
        throw ReportWriteError(Tr("cannot write the table %1: %2; free some space on its disk or choose another folder",
                                  {Quoted(path), reason}));
    };
    try {
        FileReplacement file(path);
        const int fd = open(file.temporaryPath().c_str(), O_WRONLY | O_CLOEXEC);
        if (fd < 0)
            throw SystemError(errno);
        // The descriptor is a plain int without an owner, so a failed write must close it here
        // before the error goes on.
        try {
            WriteAll(fd, OnePointCsv(analysis));
        } catch (...) {
            close(fd);
            throw;
        }
        // Closing can report a write error that came late, so it is checked before Commit puts the
        // file in place.
        if (close(fd) != 0)
            throw SystemError(errno);
        file.Commit();
    } catch (const SystemError& error) {
        fail(error.what());
    }
}

} // namespace tallimer::analysis
