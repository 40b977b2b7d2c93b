/*
 * Lays out one row's captions and figures in two framed tables side by side and paints them. The
 * constructor copies the texts and settles the widths and the row height, and height and Paint
 * work from these. The subject and the row are not needed afterwards, but the style is kept by
 * reference and has to outlive the object.
 */
#include "analysis/class_figures.h"

#include "sheet/results.h"

#include <QPen>

#include <algorithm>

namespace tallimer::analysis {
namespace {

constexpr double kPoints = 10;
constexpr double kPaddingMm = 2;    // beside a cell's text
constexpr double kRowPaddingMm = 1.2;
constexpr double kGapMm = 6;        // between the two tables

} // namespace

ClassFigures::ClassFigures(const Subject& subject, const ClassRow& row, const ReportStyle& style, double width)
    : style_(style), font_(style.Font(kPoints)), metrics_(style.Metrics(font_))
{
    const auto captions = SummaryCaptions(subject);
    // The results before the first band go to the left side, the bands to the right.
    for (std::size_t i = 0; i < captions.size(); ++i) {
        Side& side = sides_[i < static_cast<std::size_t>(kFirstBand) ? 0 : 1];
        side.entries.push_back({QString::fromStdString(captions[i]), QString::fromStdString(row.texts[i])});
    }
    // An absent count of 0 or a missing rank adds no line, so the length of the right side varies
    // with the class.
    if (row.absent > 0)
        sides_[1].entries.push_back({QStringLiteral("缺考人数"), QString::number(row.absent)});
    if (row.rank)
        sides_[1].entries.push_back({QStringLiteral("名次"), QString::number(*row.rank)});
    const double padding = 2 * style.Mm(kPaddingMm);
    for (Side& side : sides_)
        for (const Entry& entry : side.entries)
            side.captionWidth = std::max(side.captionWidth, metrics_.horizontalAdvance(entry.caption) + padding);
    // Both sides get half of what the gap leaves, whatever their texts need: 180 mm gives (180 -
    // 6) / 2 = 87 mm each.
    sideWidth_ = (width - style.Mm(kGapMm)) / 2;
    rowHeight_ = metrics_.lineSpacing() + 2 * style.Mm(kRowPaddingMm);
}

double ClassFigures::height() const
{
    const std::size_t rows = std::max(sides_[0].entries.size(), sides_[1].entries.size());
    return static_cast<double>(rows) * rowHeight_;
}

void ClassFigures::Paint(QPainter& painter, QPointF topLeft) const
{
    PaintSide(painter, sides_[0], topLeft);
    PaintSide(painter, sides_[1], topLeft + QPointF(sideWidth_ + style_.Mm(kGapMm), 0));
}

void ClassFigures::PaintSide(QPainter& painter, const Side& side, QPointF topLeft) const
{
    const double padding = style_.Mm(kPaddingMm);
    // Counts this side's own rows, so the shorter side gets a frame shorter than height() says.
    const double height = static_cast<double>(side.entries.size()) * rowHeight_;
    // The fill comes first, as it would cover text and lines painted before it.
    painter.fillRect(QRectF(topLeft, QSizeF(side.captionWidth, height)), kHeaderFill);
    painter.setFont(font_);
    painter.setPen(kInk);
    double top = topLeft.y();
    // Flush right: the figures of a column measure different things, so
    // their decimal marks have nothing to line up with.
    const double right = topLeft.x() + sideWidth_ - padding;
    for (const Entry& entry : side.entries) {
        const double baseline = top + style_.Mm(kRowPaddingMm) + metrics_.ascent();
        painter.drawText(QPointF(topLeft.x() + padding, baseline), entry.caption);
        painter.drawText(QPointF(right - metrics_.horizontalAdvance(entry.text), baseline), entry.text);
        top += rowHeight_;
    }
    painter.setPen(QPen(kRule, style_.Mm(kGridMm)));
    // Starts at 1 because the outline draws the top and bottom edges; eight rows get seven lines
    // between them.
    for (std::size_t i = 1; i < side.entries.size(); ++i) {
        const double y = topLeft.y() + static_cast<double>(i) * rowHeight_;
        painter.drawLine(QPointF(topLeft.x(), y), QPointF(topLeft.x() + sideWidth_, y));
    }
    const double captionEdge = topLeft.x() + side.captionWidth;
    painter.drawLine(QPointF(captionEdge, topLeft.y()), QPointF(captionEdge, topLeft.y() + height));
    painter.setPen(QPen(kInk, style_.Mm(kOutlineMm)));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(QRectF(topLeft, QSizeF(sideWidth_, height)));
}

} // namespace tallimer::analysis
