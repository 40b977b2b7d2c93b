/*
 * Prints an analysis on a paged device, be it a printer or a PDF writer. Paint sets the paper, has
 * ReportLayout work out all the pages, and then visits each page's items with a PagePainter, which
 * draws them at the tops the layout stored. The footer comes last on each page. The two public
 * functions differ in the ReportShape they pass, and a device that refuses a page or the end of
 * the job raises EWriteError.
 */
#include "analysis/report_pages.h"

#include "analysis/band_chart.h"
#include "analysis/report_layout.h"
#include "analysis/report_style.h"
#include "base/errors.h"

#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPen>

#include <stdexcept>
#include <variant>

namespace tallimer::analysis {
namespace {

constexpr double kRuleMm = 0.3;

void SetA4Portrait(QPagedPaintDevice& device)
{
    device.setPageSize(QPageSize(QPageSize::A4));
    device.setPageOrientation(QPageLayout::Portrait);
    // A printer that cannot print so near the edge keeps its own margins;
    // the pages are laid out in whatever room it leaves.
    device.setPageMargins(QMarginsF(kMarginMm, kMarginMm, kMarginMm, kMarginMm), QPageLayout::Millimeter);
}

// The visitor for PageItem, with one call operator for each type it can hold. It keeps references
// only, so the painter, analysis, style and layout must outlive it, and the items must come from
// that same layout, whose tables they index.
class PagePainter {
public:
    PagePainter(QPainter& painter, const Analysis& analysis, const ReportStyle& style, const ReportLayout& layout)
        : painter_(painter), analysis_(analysis), style_(style), layout_(layout)
    {
    }

    void operator()(const TextItem& item) const
    {
        const QFont font = style_.Font(item.points);
        const QFontMetricsF metrics = style_.Metrics(font);
        painter_.setFont(font);
        painter_.setPen(item.ink);
        // Tops are stored but drawText takes a baseline, so the ascent is added for the first
        // line.
        double baseline = item.top + metrics.ascent();
        for (const QString& line : item.lines) {
            const double x = item.centred ? (layout_.width() - metrics.horizontalAdvance(line)) / 2 : 0;
            painter_.drawText(QPointF(x, baseline), line);
            baseline += metrics.lineSpacing();
        }
    }

    void operator()(const RuleItem& item) const
    {
        painter_.setPen(QPen(kQuietInk, style_.Mm(kRuleMm)));
        painter_.drawLine(QPointF(0, item.top), QPointF(layout_.width(), item.top));
    }

    void operator()(const TableItem& item) const
    {
        const ClassTable& table = item.rates ? layout_.rateTable(item.subject) : layout_.table(item.subject);
        QPointF at(0, item.top);
        table.PaintHeader(painter_, at);
        at.ry() += table.headerHeight();
        for (std::size_t row = item.first; row < item.end; ++row) {
            // Odd and even count from the table's first row and not the slice's, so a row is
            // painted alike wherever the page breaks: row 5 is odd even right under a repeated
            // header.
            table.PaintRow(painter_, row, row % 2 == 1, at);
            at.ry() += table.rowHeight(row);
        }
        // Drawn last, since the height it encloses is known only after the rows: at.y() has moved
        // past the header and each row of the slice.
        table.PaintOutline(painter_, QPointF(0, item.top), at.y() - item.top);
    }

    void operator()(const FiguresItem& item) const
    {
        layout_.figures(item.subject).Paint(painter_, QPointF(0, item.top));
    }

    void operator()(const ChartRowItem& item) const
    {
        const Subject& subject = analysis_.subjects[item.subject];
        for (std::size_t row = item.first; row < item.end; ++row)
            (item.segments ? PaintSegmentChart : PaintBandChart)(painter_, style_, layout_.ChartBox(item, row),
                                                                 layout_.chartPoints(), subject, subject.rows[row]);
    }

    // page counts from 1 here. The total can stand on the first page already because the whole
    // layout is done before painting.
    void PaintFooter(std::size_t page, std::size_t pages) const
    {
        const QFont font = style_.Font(kFooterPoints);
        const QString text = QStringLiteral("第 %1 页，共 %2 页").arg(page).arg(pages);
        painter_.setFont(font);
        painter_.setPen(kQuietInk);
        const double x = (layout_.width() - style_.Metrics(font).horizontalAdvance(text)) / 2;
        painter_.drawText(QPointF(x, layout_.footerBaseline()), text);
    }

private:
    QPainter& painter_;
    const Analysis& analysis_;
    const ReportStyle& style_;
    const ReportLayout& layout_;
};

[[noreturn]] void CannotPaint()
{
    throw EWriteError("The report cannot be printed: the printer or the file did not take its page");
}

void Paint(QPagedPaintDevice& device, const Analysis& analysis, const ReportShape& shape)
{
    // The paper and margins must be set first, as the style and the layout are made from the
    // device and its width and height.
    SetA4Portrait(device);
    const ReportStyle style(device);
    const ReportLayout layout(analysis, shape, style, QSizeF(device.width(), device.height()));
    QPainter painter;
    if (!painter.begin(&device))
        CannotPaint();
    painter.setRenderHint(QPainter::Antialiasing);
    const PagePainter pagePainter(painter, analysis, style, layout);
    const std::size_t pages = layout.pages().size();
    for (std::size_t page = 0; page < pages; ++page) {
        // The device starts with its first page open, so a new one is asked for only between
        // pages; asking before the first would leave a blank sheet.
        if (page > 0 && !device.newPage())
            CannotPaint();
        for (const PageItem& item : layout.pages()[page])
            std::visit(pagePainter, item);
        pagePainter.PaintFooter(page + 1, pages);
    }
    // Ended by hand because the painter's destructor could not report a failure to finish the job.
    if (!painter.end())
        CannotPaint();
}

} // namespace

void PaintAnalysis(QPagedPaintDevice& device, const Analysis& analysis)
{
    // The defaults give the report its table and two charts to a row; only the label is added.
    ReportShape shape;
    shape.chartsLabel = QStringLiteral("各班分数段人数");
    Paint(device, analysis, shape);
}

void PaintClass(QPagedPaintDevice& device, const Analysis& analysis)
{
    // The one-class layout takes the first row of the subject unchecked, so other shapes are
    // turned away before the device is touched.
    if (analysis.subjects.size() != 1 || analysis.subjects.front().rows.size() != 1)
        throw std::invalid_argument("PaintClass paints one subject with one row");
    // Copied so that the title can be filled in without changing the caller's analysis; without a
    // title, the page is headed by the row's unit. The copy lives until Paint returns, as the
    // layout refers to it.
    Analysis titled = analysis;
    if (titled.title.empty())
        titled.title = analysis.subjects.front().rows.front().unit;
    const ReportShape shape{.oneClass = true,
                            .chartsPerRow = 1,
                            .chartPlotMm = 60,
                            .chartPoints = kWideChartPoints,
                            .chartsLabel = QStringLiteral("分数段人数")};
    Paint(device, titled, shape);
}

} // namespace tallimer::analysis
