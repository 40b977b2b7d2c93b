#pragma once
// Where everything of the printed report goes, page by page, before any of
// it is painted, so that each page can say how many there are: the title
// and time stamp over the first page; for each subject, from a new page,
// its heading, its table of classes (its header again over each page it
// goes on to) and its classes' band charts, several to a row; and over
// each page a subject goes on to, its heading again, marked as continued.
// A single class's page has its figures listed instead of the table, and
// one wide chart.

#include "analysis/analysis.h"
#include "analysis/class_figures.h"
#include "analysis/class_table.h"
#include "analysis/report_style.h"

#include <QColor>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <optional>
#include <variant>
#include <vector>

namespace tallimer::analysis {

// What sets the whole report apart from one class's page.
struct ReportShape {
    bool oneClass = false;    // the figures listed, for a subject of one row
    std::size_t chartsPerRow = 2;
    double chartPlotMm = 16;  // the height of the bars' area
    double chartPoints = kChartPoints;
    QString chartsLabel;      // over the first row of a subject's charts
};

// The items of a page, each from its top in the page's paint area.
struct TextItem {
    QStringList lines;
    double points = 0;
    bool centred = false;
    QColor ink;
    double top = 0;
};
struct RuleItem {
    double top = 0;
};
struct TableItem {
    std::size_t subject = 0;
    std::size_t first = 0; // the rows [first, end) of the subject's table
    std::size_t end = 0;
    double top = 0;
    bool rates = false; // of its 三率一分 table
};
struct FiguresItem {
    std::size_t subject = 0; // of one row
    double top = 0;
};
struct ChartRowItem {
    std::size_t subject = 0;
    std::size_t first = 0; // the charts of the rows [first, end)
    std::size_t end = 0;
    double top = 0;
    bool segments = false; // of its segments, one chart across the page
};
using PageItem = std::variant<TextItem, RuleItem, TableItem, FiguresItem, ChartRowItem>;
using PageItems = std::vector<PageItem>;

class ReportLayout {
public:
    // area: the size of a page's paint area, in the device's units.
    ReportLayout(const Analysis& analysis, const ReportShape& shape, const ReportStyle& style, QSizeF area);

    const std::vector<PageItems>& pages() const { return pages_; }
    const ClassTable& table(std::size_t subject) const { return tables_[subject]; }
    const ClassTable& rateTable(std::size_t subject) const { return rateTables_[subject]; }
    const ClassFigures& figures(std::size_t subject) const { return figures_[subject]; }
    // Where the chart of row (the index-th of its chart row) stands.
    QRectF ChartBox(const ChartRowItem& item, std::size_t row) const;
    // The baseline of the page number, at the foot of the paint area.
    double footerBaseline() const { return footerBaseline_; }
    double width() const { return area_.width(); }
    double chartPoints() const { return shape_.chartPoints; }

private:
    void LayTitle();
    void LaySubject(std::size_t subject);
    void LayTable(std::size_t subject, const ClassTable& table, bool rates);
    // What the run formed beyond the fourteen: the 三率一分 table and a
    // chart of each class's segments.
    void LaySpread(std::size_t subject);
    void LayLabel(const QString& text, double keep);
    void LayFigures(std::size_t subject);
    void LayCharts(std::size_t subject);
    TextItem Text(const QString& text, double points, bool centred, const QColor& ink) const;
    double TextHeight(const TextItem& item) const;
    QString Heading(std::size_t subject, bool continued) const;
    // What a subject's heading keeps with it: the figures, or the table's
    // header and first row.
    double FirstBlockHeight(std::size_t subject) const;
    // The top of an item height tall: on this page if it fits with keep
    // below it, else at the top of a new one.
    double Place(double height, double keep = 0);
    void PlaceText(TextItem item);
    void NewPage();

    const Analysis& analysis_;
    ReportShape shape_;
    const ReportStyle& style_;
    QSizeF area_;
    std::vector<ClassTable> tables_;
    std::vector<ClassTable> rateTables_;
    std::vector<ClassFigures> figures_; // of a single class's page
    double chartHeight_ = 0;
    double footerBaseline_ = 0;
    double bottom_ = 0; // of the page's room for items
    std::vector<PageItems> pages_;
    double y_ = 0;
    std::optional<std::size_t> subject_; // whose heading a new page repeats
};

} // namespace tallimer::analysis
