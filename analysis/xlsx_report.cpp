/*
 * Builds a workbook in a temporary file and puts it in place as the last step. WriteWorkbook
 * creates that file, has Assemble fill and close the book, and then commits it; an exception on
 * the way leaves before Commit is reached. Failures to create, close or commit come out as a
 * ReportWriteError that quotes the path.
 */
#include "analysis/xlsx_report.h"

#include "analysis/cell_text.h"
#include "analysis/file_replacement.h"
#include "analysis/sheet_names.h"
#include "analysis/title_text.h"
#include "analysis/one_point_sheet.h"
#include "analysis/spread_sheet.h"
#include "analysis/subject_sheet.h"
#include "analysis/summary_sheet.h"
#include "analysis/xlsx_sheet.h"
#include "base/file_io.h"
#include "base/messages.h"

#include <xlsxwriter.h>

#include <cerrno>
#include <memory>
#include <string>
#include <vector>

namespace tallimer::analysis {
namespace {

// Frees the book when an exception leaves Assemble before the close; at the close the pointer
// gives the book up first.
struct FreeWorkbook {
    void operator()(lxw_workbook* book) const { lxw_workbook_free(book); }
};
using Workbook = std::unique_ptr<lxw_workbook, FreeWorkbook>;

std::string Quoted(const std::string& path)
{
    std::string quoted = "\"";
    quoted += path;
    quoted += '"';
    return quoted;
}

FileReplacement CreateBeside(const std::string& path)
{
    try {
        return FileReplacement(path);
    } catch (const SystemError& error) {
        throw ReportWriteError(Tr("cannot create the workbook %1: %2; choose a folder that exists and that you may "
                                  "write to",
                                  {Quoted(path), error.what()}));
    }
}

[[noreturn]] void CannotWrite(const std::string& path, const std::string& reason)
{
    throw ReportWriteError(Tr("cannot write the workbook %1: %2; free some space on its disk or choose another folder",
                              {Quoted(path), reason}));
}

void SetTitle(lxw_workbook* book, const std::string& title)
{
    std::string text = CellText(TitleText(title));
    // The structure holds a plain pointer into text, so text has to live until the properties are
    // set.
    lxw_doc_properties properties{};
    properties.title = text.data();
    CheckPut(workbook_set_properties(book, &properties), "the title");
}

// Has libxlsxwriter write the workbook into file. Its own temporary files
// go to the workbook's folder, so that the one disk the user may have to
// make room on is the one they chose.
void Assemble(const Analysis& analysis, const FileReplacement& file, const std::string& path)
{
    std::string folder = file.folder();
    lxw_workbook_options options{};
    // tmpdir points into folder, which is declared before book and therefore outlives it, also
    // when an exception unwinds.
    options.tmpdir = folder.data();
    Workbook book(workbook_new_opt(file.temporaryPath().c_str(), &options));
    if (!book)
        CannotPut("anything", LXW_ERROR_MEMORY_MALLOC_FAILED);
    SetTitle(book.get(), analysis.title);
    XlsxFormats formats(book.get());
    // Gathers the sheet names already taken, since Excel wants each name once in a workbook: the
    // spread sheets are named against the subjects' names, the one-point sheets against both. With
    // onePointOnly it is still empty when they are named.
    std::vector<std::string> names;
    if (!analysis.onePointOnly) {
        WriteSummarySheet(book.get(), formats, analysis);
        names = SubjectSheetNames(analysis.subjects);
        for (std::size_t j = 0; j < analysis.subjects.size(); ++j)
            WriteSubjectSheet(book.get(), formats, analysis.subjects[j], names[j], static_cast<lxw_col_t>(j + 1));
        // The figures beyond the fourteen, where the run formed them.
        const std::vector<std::string> spreadNames = SpreadSheetNames(analysis.subjects, names);
        // spreadNames is indexed by subject, so a subject without segments is passed over without
        // shifting the names of those after it.
        for (std::size_t j = 0; j < analysis.subjects.size(); ++j)
            if (!analysis.subjects[j].segments.empty())
                WriteSpreadSheet(book.get(), formats, analysis.subjects[j], spreadNames[j],
                                 static_cast<lxw_col_t>(j + 1));
        names.insert(names.end(), spreadNames.begin(), spreadNames.end());
    }
    if (analysis.onePointSheets || analysis.onePointOnly) {
        const std::vector<std::string> onePointNames = OnePointSheetNames(analysis.subjects, names);
        for (std::size_t j = 0; j < analysis.subjects.size(); ++j)
            WriteOnePointSheet(book.get(), formats, analysis.subjects[j], onePointNames[j]);
    }

    // workbook_close frees the workbook whatever it returns. What failed
    // under it left its reason in errno, where the library itself reads it
    // for its own messages.
    errno = 0;
    const lxw_error error = workbook_close(book.release());
    // Copied at once, because later calls, such as those that build the message, may change errno.
    // If it is still 0, the library's own error text is the reason.
    const int reason = errno;
    if (error != LXW_NO_ERROR)
        CannotWrite(path, reason != 0 ? SystemReason(reason) : std::string(lxw_strerror(error)));
}

} // namespace

void WriteWorkbook(const Analysis& analysis, const std::string& path)
{
    FileReplacement file = CreateBeside(path);
    Assemble(analysis, file, path);
    // Must follow Assemble: libxlsxwriter writes the finished file only when the workbook is
    // closed, so an earlier commit would put an incomplete one at path.
    try {
        file.Commit();
    } catch (const SystemError& error) {
        CannotWrite(path, error.what());
    }
}

} // namespace tallimer::analysis
