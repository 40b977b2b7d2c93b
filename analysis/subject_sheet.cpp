#include "analysis/subject_sheet.h"

#include "analysis/xlsx_band_chart.h"

namespace tallimer::analysis {

void WriteSubjectSheet(lxw_workbook* book, XlsxFormats& formats, const Subject& subject, const std::string& name,
                       lxw_col_t titleColumn)
{
    XlsxSheet sheet(book, formats, name);
    // The chart finds the units and the bands at the columns the header
    // file names: the table's columns stand there.
    const std::vector<SummaryColumn> columns = SummaryColumns(subject);
    for (std::size_t c = 0; c < columns.size(); ++c)
        sheet.Header(static_cast<lxw_col_t>(c), columns[c].caption);
    lxw_row_t row = 1;
    for (const ClassRow& classRow : subject.rows) {
        for (std::size_t c = 0; c < columns.size(); ++c) {
            const auto at = static_cast<lxw_col_t>(c);
            sheet.Cell(row, at, CellOf(subject, classRow, columns[c]));
        }
        ++row;
    }
    sheet.Finish();
    AddBandChart(book, sheet, subject, titleColumn);
}

} // namespace tallimer::analysis
