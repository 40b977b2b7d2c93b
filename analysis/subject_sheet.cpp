#include "analysis/subject_sheet.h"

#include "analysis/xlsx_band_chart.h"

namespace tallimer::analysis {

void WriteSubjectSheet(lxw_workbook* book, XlsxFormats& formats, const Subject& subject, const std::string& name,
                       lxw_col_t titleColumn)
{
    XlsxSheet sheet(book, formats, name);
    sheet.Header(kUnitColumn, "单位名称");
    const std::array<std::string, kResultCount> captions = SummaryCaptions(subject);
    for (std::size_t i = 0; i < kResultCount; ++i)
        sheet.Header(kFirstFigureColumn + static_cast<lxw_col_t>(i), captions[i]);
    sheet.Header(kAbsentColumn, "缺考人数");
    sheet.Header(kRankColumn, "名次");
    lxw_row_t row = 1;
    for (const ClassRow& classRow : subject.rows) {
        sheet.Text(row, kUnitColumn, classRow.unit);
        for (std::size_t i = 0; i < kResultCount; ++i)
            sheet.Figure(row, kFirstFigureColumn + static_cast<lxw_col_t>(i), classRow.texts[i]);
        sheet.Count(row, kAbsentColumn, classRow.absent);
        if (classRow.rank)
            sheet.Count(row, kRankColumn, static_cast<std::uint64_t>(*classRow.rank));
        ++row;
    }
    sheet.Finish();
    AddBandChart(book, sheet, subject, titleColumn);
}

} // namespace tallimer::analysis
