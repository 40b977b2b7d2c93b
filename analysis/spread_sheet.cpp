#include "analysis/spread_sheet.h"

#include "analysis/xlsx_band_chart.h"

#include <algorithm>

namespace tallimer::analysis {
namespace {

using Kind = SummaryColumn::Kind;

// A table of the subject's rows from row top on: its header, then a row
// for each class and the whole grade. Returns the row under it.
lxw_row_t WriteTable(XlsxSheet& sheet, XlsxFormats& formats, const Subject& subject,
                     const std::vector<SummaryColumn>& columns, lxw_row_t top)
{
    for (std::size_t c = 0; c < columns.size(); ++c)
        sheet.Text(top, static_cast<lxw_col_t>(c), columns[c].caption, formats.header());
    lxw_row_t row = top + 1;
    for (const ClassRow& classRow : subject.rows) {
        for (std::size_t c = 0; c < columns.size(); ++c)
            sheet.Cell(row, static_cast<lxw_col_t>(c), CellOf(subject, classRow, columns[c]));
        ++row;
    }
    return row;
}

// Each segment a series over the classes (the whole grade left out), its
// bars stacked: a class's column is its students, split by segment.
void AddSegmentChart(lxw_workbook* book, const XlsxSheet& sheet, const Subject& subject, lxw_row_t header,
                     lxw_row_t anchor, lxw_col_t titleColumn)
{
    const auto classes = static_cast<lxw_row_t>(
        std::count_if(subject.rows.begin(), subject.rows.end(), [](const ClassRow& row) { return !row.wholeGrade; }));
    if (classes == 0)
        return;
    lxw_chart* chart = NewClassChart(book, LXW_CHART_COLUMN_STACKED, titleColumn);
    for (lxw_col_t segment = 0; segment < subject.segments.size(); ++segment) {
        lxw_chart_series* series = chart_add_series(chart, nullptr, nullptr);
        if (!series)
            CannotPut("a chart", LXW_ERROR_MEMORY_MALLOC_FAILED);
        const lxw_col_t column = segment + 1;
        chart_series_set_categories(series, sheet.name().c_str(), header + 1, 0, header + classes, 0);
        chart_series_set_values(series, sheet.name().c_str(), header + 1, column, header + classes, column);
        chart_series_set_name_range(series, sheet.name().c_str(), header, column);
    }
    chart_legend_set_position(chart, LXW_CHART_LEGEND_RIGHT);
    PutClassChart(sheet, chart, subject, classes, 48, anchor);
}

} // namespace

void WriteSpreadSheet(lxw_workbook* book, XlsxFormats& formats, const Subject& subject, const std::string& name,
                      lxw_col_t titleColumn)
{
    XlsxSheet sheet(book, formats, name);
    lxw_row_t row = WriteTable(sheet, formats, subject, RateColumns(subject), 0);

    std::vector<SummaryColumn> segments{{Kind::Unit, 0, "单位名称"}};
    for (std::size_t i = 0; i < subject.segments.size(); ++i)
        segments.push_back({Kind::Segment, i, subject.segments[i].caption});
    const lxw_row_t segmentHeader = row + 1;
    row = WriteTable(sheet, formats, subject, segments, segmentHeader);

    // How many reach each segment's lower limit: its count and those of the
    // segments above it.
    const lxw_row_t reachedHeader = row + 1;
    sheet.Text(reachedHeader, 0, "单位名称", formats.header());
    for (std::size_t i = 0; i < subject.segments.size(); ++i) {
        const SegmentLimits& limits = subject.segments[i];
        std::string caption = limits.from ? std::to_string(*limits.from) : std::string("全部");
        if (limits.from)
            caption += "分及以上";
        sheet.Text(reachedHeader, static_cast<lxw_col_t>(i + 1), caption, formats.header());
    }
    row = reachedHeader + 1;
    for (const ClassRow& classRow : subject.rows) {
        sheet.Text(row, 0, classRow.unit);
        for (std::size_t i = 0; i < classRow.segments.size(); ++i)
            sheet.Count(row, static_cast<lxw_col_t>(i + 1), classRow.segments[i].cumulative);
        ++row;
    }
    sheet.Finish();
    AddSegmentChart(book, sheet, subject, segmentHeader, row + 1, titleColumn);
}

} // namespace tallimer::analysis
