/*
 * Fills one sheet with a subject's score rows, in their given order, under a row of captions, and
 * finishes the sheet after the last row.
 */
#include "analysis/one_point_sheet.h"

namespace tallimer::analysis {

void WriteOnePointSheet(lxw_workbook* book, XlsxFormats& formats, const Subject& subject, const std::string& name)
{
    XlsxSheet sheet(book, formats, name);
    const char* captions[] = {"分数", "人数", "累计人数", "累计比例"};
    for (lxw_col_t column = 0; column < 4; ++column)
        sheet.Header(column, captions[column]);
    // Row 0 holds the captions, so the figures start at 1.
    lxw_row_t row = 1;
    for (const OnePointRow& each : subject.onePoint) {
        sheet.Figure(row, 0, each.scoreText);
        sheet.Count(row, 1, each.count);
        sheet.Count(row, 2, each.cumulative);
        sheet.Figure(row, 3, each.share);
        ++row;
    }
    sheet.Finish();
}

} // namespace tallimer::analysis
