/*
 * Draws one row's counts as bars in a framed box. The two public paint functions differ in where
 * the bars come from, the bands or the segments; both hand a list of Bar to PaintBars, which lays
 * out title, counts, bars and captions within the box. BandChartHeight adds up the same parts, so
 * a box of that height leaves the asked plot for the largest bar, and a change to the layout in
 * one has to be made in the other.
 */
#include "analysis/band_chart.h"

#include "sheet/results.h"

#include <QPen>
#include <QString>

#include <algorithm>
#include <array>
#include <vector>

namespace tallimer::analysis {
namespace {

constexpr double kPaddingMm = 2;
constexpr double kGapMm = 1;           // between the title, the bars and the captions
constexpr double kBarShare = 0.5;      // of a band's share of the width
constexpr double kSmallestCaptionPoints = 4;
constexpr double kTitlePointsMore = 1; // the title a little larger than the counts

// A bar's caption under it, its count over it, and its height's measure.
struct Bar {
    QString caption;
    QString count;
    std::int64_t value = 0;
};

// The captions' type: the counts' size, or smaller where the widest
// caption would run into its neighbours (a full mark of four digits).
QFont CaptionFont(const ReportStyle& style, const std::vector<Bar>& bars, double points, double room)
{
    // Goes down a quarter point at a time until the captions fit. The first size at or below the
    // smallest ends the search even if a caption is still too wide, so the loop ends for any room;
    // from 9 points that is 20 steps at most.
    for (;; points -= 0.25) {
        const QFontMetricsF metrics = style.Metrics(style.Font(points));
        const bool fits = std::all_of(bars.begin(), bars.end(), [&](const Bar& bar) {
            return metrics.horizontalAdvance(bar.caption) <= room;
        });
        if (fits || points <= kSmallestCaptionPoints)
            break;
    }
    return style.Font(points);
}

void PaintTitle(QPainter& painter, const ReportStyle& style, const QRectF& area, double points, const ClassRow& row)
{
    const QFont font = style.Font(points + kTitlePointsMore);
    const QFontMetricsF metrics = style.Metrics(font);
    painter.setFont(font);
    const QString count = row.figures.n > 0 ? QStringLiteral("参考人数 %1").arg(row.figures.n)
                                            : QStringLiteral("无成绩");
    // The count keeps its full width, and the unit name is cut with an ellipsis to what is left
    // less a padding. In a title 60 mm wide with a count of 22 mm, the name has 60 - 22 - 2 = 36
    // mm.
    const double countWidth = metrics.horizontalAdvance(count);
    const double baseline = area.top() + metrics.ascent();
    painter.setPen(kQuietInk);
    painter.drawText(QPointF(area.right() - countWidth, baseline), count);
    const QString unit = metrics.elidedText(QString::fromStdString(row.unit), Qt::ElideRight,
                                            area.width() - countWidth - style.Mm(kPaddingMm));
    painter.setPen(kInk);
    painter.drawText(QPointF(area.left(), baseline), unit);
}

} // namespace

double BandChartHeight(const ReportStyle& style, double plotMm, double points)
{
    const double title = style.Metrics(style.Font(points + kTitlePointsMore)).lineSpacing();
    const double text = style.Metrics(style.Font(points)).lineSpacing();
    // Beside the plot and three lines of type this is 2 * 2 mm of padding and 2 * 1 mm of gaps.
    // Where CaptionFont picks a smaller size the captions take less than the line counted here,
    // and the difference goes to the bars.
    return 2 * style.Mm(kPaddingMm) + title + 2 * style.Mm(kGapMm) + text + style.Mm(plotMm) + text;
}

namespace {

// The chart of a row's bars, each scaled to the largest.
void PaintBars(QPainter& painter, const ReportStyle& style, const QRectF& box, double points, const ClassRow& row,
               const std::vector<Bar>& bars)
{
    painter.setPen(QPen(kRule, style.Mm(0.15)));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(box);
    const double padding = style.Mm(kPaddingMm);
    const QRectF inner = box.adjusted(padding, padding, -padding, -padding);
    PaintTitle(painter, style, inner, points, row);

    const QFont countFont = style.Font(points);
    const QFontMetricsF countMetrics = style.Metrics(countFont);
    const double slot = inner.width() / static_cast<double>(bars.size());
    const QFont captionFont = CaptionFont(style, bars, points, slot - style.Mm(kGapMm));
    const QFontMetricsF captionMetrics = style.Metrics(captionFont);

    const double titleBottom =
        inner.top() + style.Metrics(style.Font(points + kTitlePointsMore)).lineSpacing() + style.Mm(kGapMm);
    const double baseline = inner.bottom() - captionMetrics.lineSpacing() - style.Mm(kGapMm);
    // The count's line is taken off so that the number over the largest bar has room below the
    // title.
    const double tallest = baseline - titleBottom - countMetrics.lineSpacing();
    // Stays 0 for a row whose counts are all 0; the heights below are then 0 and nothing is
    // divided by it.
    std::int64_t largest = 0;
    for (const Bar& each : bars)
        largest = std::max(largest, each.value);
    const QColor bar = row.wholeGrade ? kWholeGradeBar : kBar;

    for (std::size_t i = 0; i < bars.size(); ++i) {
        // Six bars in 60 mm have slots of 10 mm, with middles at 5, 15, 25 mm and so on, and bars
        // 5 mm wide. A value of 5 beside a largest of 20 gets a quarter of tallest.
        const double middle = inner.left() + slot * (static_cast<double>(i) + 0.5);
        const double height =
            largest > 0 ? tallest * static_cast<double>(bars[i].value) / static_cast<double>(largest) : 0;
        const double barWidth = slot * kBarShare;
        painter.fillRect(QRectF(middle - barWidth / 2, baseline - height, barWidth, height), bar);
        const QString& count = bars[i].count;
        painter.setFont(countFont);
        painter.setPen(kInk);
        painter.drawText(QPointF(middle - countMetrics.horizontalAdvance(count) / 2,
                                 baseline - height - countMetrics.descent() - style.Mm(0.5)),
                         count);
        painter.setFont(captionFont);
        painter.drawText(QPointF(middle - captionMetrics.horizontalAdvance(bars[i].caption) / 2,
                                 baseline + style.Mm(kGapMm) + captionMetrics.ascent()),
                         bars[i].caption);
    }
    // Drawn after the bars so that the line lies over their feet.
    painter.setPen(QPen(kQuietInk, style.Mm(0.2)));
    painter.drawLine(QPointF(inner.left(), baseline), QPointF(inner.right(), baseline));
}

} // namespace

void PaintBandChart(QPainter& painter, const ReportStyle& style, const QRectF& box, double points,
                    const Subject& subject, const ClassRow& row)
{
    const auto captions = SummaryCaptions(subject);
    std::vector<Bar> bars;
    for (std::size_t i = 0; i < kBandCount; ++i) {
        // The captions and texts hold the bands from kFirstBand on, hence the offset, while
        // figures.bands counts from 0.
        const auto at = static_cast<std::size_t>(kFirstBand) + i;
        bars.push_back({QString::fromStdString(captions[at]), QString::fromStdString(row.texts[at]),
                        row.figures.bands[i]});
    }
    PaintBars(painter, style, box, points, row, bars);
}

void PaintSegmentChart(QPainter& painter, const ReportStyle& style, const QRectF& box, double points,
                       const Subject& subject, const ClassRow& row)
{
    std::vector<Bar> bars;
    // Captions and counts belong together by position, so a row with fewer counts than the subject
    // has segments gets fewer bars.
    for (std::size_t i = 0; i < subject.segments.size() && i < row.segments.size(); ++i) {
        // A class without scores shows no counts, as its bands show none.
        const std::uint64_t count = row.segments[i].count;
        bars.push_back({QString::fromStdString(subject.segments[i].caption),
                        row.figures.n > 0 ? QString::number(count) : QString(), static_cast<std::int64_t>(count)});
    }
    PaintBars(painter, style, box, points, row, bars);
}

} // namespace tallimer::analysis
