/*
 * Lays out the means as a grid of classes by subjects. ClassesInOrder first merges the subjects'
 * classes into one row order; WriteMeans then looks each class up again in every subject through
 * FindRow, where a null unit stands for the whole grade.
 */
#include "analysis/summary_sheet.h"

#include "analysis/sheet_names.h"
#include "sheet/results.h"

#include <algorithm>
#include <string>
#include <vector>

namespace tallimer::analysis {
namespace {

std::vector<std::string> ClassesInOrder(const Analysis& analysis)
{
    // Classes 1 and 3 in one subject, then 1, 2 and 3 in the next, give 1, 3, 2: later subjects
    // only append.
    std::vector<std::string> units;
    for (const Subject& subject : analysis.subjects)
        for (const ClassRow& row : subject.rows)
            if (!row.wholeGrade && std::find(units.begin(), units.end(), row.unit) == units.end())
                units.push_back(row.unit);
    return units;
}

// The class's row of the subject, or the whole grade's with no unit.
const ClassRow* FindRow(const Subject& subject, const std::string* unit)
{
    // The wholeGrade flag is tested along with the name, so a class whose unit equals the whole
    // grade's label is not mistaken for it.
    for (const ClassRow& row : subject.rows)
        if (unit ? !row.wholeGrade && row.unit == *unit : row.wholeGrade)
            return &row;
    return nullptr;
}

void WriteMeans(XlsxSheet& sheet, lxw_row_t row, const Analysis& analysis, const std::string* unit)
{
    sheet.Text(row, 0, unit ? *unit : std::string(kWholeGrade));
    // A subject without a matching row leaves its cell unwritten, and j + 1 keeps the others under
    // their headers.
    for (std::size_t j = 0; j < analysis.subjects.size(); ++j)
        if (const ClassRow* found = FindRow(analysis.subjects[j], unit))
            sheet.Figure(row, static_cast<lxw_col_t>(j + 1), ResultText(found->texts, Result::pjf));
}

} // namespace

void WriteSummarySheet(lxw_workbook* book, XlsxFormats& formats, const Analysis& analysis)
{
    XlsxSheet sheet(book, formats, std::string(kSummarySheet));
    sheet.Header(0, "单位名称");
    for (std::size_t j = 0; j < analysis.subjects.size(); ++j)
        sheet.Header(static_cast<lxw_col_t>(j + 1), analysis.subjects[j].name);
    lxw_row_t row = 1;
    for (const std::string& unit : ClassesInOrder(analysis))
        WriteMeans(sheet, row++, analysis, &unit);
    const bool wholeGrade = std::any_of(analysis.subjects.begin(), analysis.subjects.end(),
                                        [](const Subject& subject) { return FindRow(subject, nullptr); });
    if (wholeGrade)
        WriteMeans(sheet, row, analysis, nullptr);
    sheet.Finish();
}

} // namespace tallimer::analysis
