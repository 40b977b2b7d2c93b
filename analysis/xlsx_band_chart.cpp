#include "analysis/xlsx_band_chart.h"

#include "analysis/cell_text.h"
#include "analysis/sheet_names.h"
#include "analysis/subject_sheet.h"
#include "sheet/results.h"

#include <algorithm>

namespace tallimer::analysis {
namespace {

constexpr lxw_col_t kFirstBandColumn = kFirstFigureColumn + static_cast<lxw_col_t>(kFirstBand);

// A step of 1, 2 or 5 times a power of ten that puts at most eight grid
// lines under the highest bar: a count axis must not step by halves.
double CountStep(std::int64_t highest)
{
    double step = 1;
    for (int i = 0; highest / static_cast<std::int64_t>(step) > 8; ++i)
        step *= i % 3 == 1 ? 2.5 : 2;
    return step;
}

lxw_row_t ClassCount(const Subject& subject)
{
    const auto whole = std::find_if(subject.rows.begin(), subject.rows.end(),
                                    [](const ClassRow& row) { return row.wholeGrade; });
    return static_cast<lxw_row_t>(whole - subject.rows.begin());
}

std::int64_t HighestCount(const Subject& subject, lxw_row_t classes)
{
    std::int64_t highest = 0;
    for (lxw_row_t i = 0; i < classes; ++i)
        for (const std::int64_t count : subject.rows[i].figures.bands)
            highest = std::max(highest, count);
    return highest;
}

// Each series refers to the table's cells: the band's caption, the
// classes' units, the classes' counts of the band.
void AddSeries(lxw_chart* chart, const std::string& sheet, lxw_row_t classes)
{
    for (lxw_col_t band = 0; band < kBandCount; ++band) {
        lxw_chart_series* series = chart_add_series(chart, nullptr, nullptr);
        if (!series)
            CannotPut("a chart", LXW_ERROR_MEMORY_MALLOC_FAILED);
        const lxw_col_t column = kFirstBandColumn + band;
        chart_series_set_categories(series, sheet.c_str(), 1, kUnitColumn, classes, kUnitColumn);
        chart_series_set_values(series, sheet.c_str(), 1, column, classes, column);
        chart_series_set_name_range(series, sheet.c_str(), 0, column);
    }
}

} // namespace

void AddBandChart(lxw_workbook* book, const XlsxSheet& sheet, const Subject& subject, lxw_col_t titleColumn)
{
    const lxw_row_t classes = ClassCount(subject);
    if (classes == 0)
        return;
    lxw_chart* chart = NewClassChart(book, LXW_CHART_COLUMN, titleColumn);
    AddSeries(chart, sheet.name(), classes);
    chart_axis_set_major_unit(chart->y_axis, CountStep(HighestCount(subject, classes)));
    chart_legend_set_position(chart, LXW_CHART_LEGEND_BOTTOM);
    // Wide enough for each cluster's six bars and its unit's name.
    PutClassChart(sheet, chart, subject, classes, 64, static_cast<lxw_row_t>(subject.rows.size() + 2));
}

lxw_chart* NewClassChart(lxw_workbook* book, std::uint8_t type, lxw_col_t titleColumn)
{
    lxw_chart* chart = workbook_add_chart(book, type);
    if (!chart)
        CannotPut("a chart", LXW_ERROR_MEMORY_MALLOC_FAILED);
    chart_title_set_name_range(chart, std::string(kSummarySheet).c_str(), 0, titleColumn);
    chart_axis_set_name(chart->x_axis, "单位名称");
    chart_axis_set_name(chart->y_axis, "人数");
    chart_axis_set_min(chart->y_axis, 0);
    return chart;
}

void PutClassChart(const XlsxSheet& sheet, lxw_chart* chart, const Subject& subject, lxw_row_t classes,
                   double perClass, lxw_row_t row)
{
    // 480 by 288 pixels at scale 1: up to about a screen's width, and tall
    // enough to tell a bar of 1 from one of 2.
    const double width = std::clamp(160.0 + perClass * classes, 720.0, 1600.0);
    std::string description = CellText(subject.name);
    description += " 各分数段人数";
    lxw_chart_options options{};
    options.x_scale = width / 480;
    options.y_scale = 432.0 / 288;
    options.description = description.data();
    CheckPut(worksheet_insert_chart_opt(sheet.sheet(), row, kUnitColumn, chart, &options), "a chart");
}

} // namespace tallimer::analysis
