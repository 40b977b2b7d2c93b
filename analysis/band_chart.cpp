#include "analysis/band_chart.h"

#include "sheet/results.h"

#include <QPen>
#include <QString>

#include <algorithm>
#include <array>

namespace tallimer::analysis {
namespace {

constexpr double kPaddingMm = 2;
constexpr double kGapMm = 1;           // between the title, the bars and the captions
constexpr double kBarShare = 0.5;      // of a band's share of the width
constexpr double kSmallestCaptionPoints = 4;
constexpr double kTitlePointsMore = 1; // the title a little larger than the counts

std::array<QString, kBandCount> BandCaptions(const Subject& subject)
{
    const auto captions = SummaryCaptions(subject);
    std::array<QString, kBandCount> bands;
    for (std::size_t i = 0; i < kBandCount; ++i)
        bands[i] = QString::fromStdString(captions[static_cast<std::size_t>(kFirstBand) + i]);
    return bands;
}

// The captions' type: the counts' size, or smaller where the widest
// caption would run into its neighbours (a full mark of four digits).
QFont CaptionFont(const ReportStyle& style, const std::array<QString, kBandCount>& captions, double points,
                  double room)
{
    for (;; points -= 0.25) {
        const QFontMetricsF metrics = style.Metrics(style.Font(points));
        const bool fits = std::all_of(captions.begin(), captions.end(), [&](const QString& caption) {
            return metrics.horizontalAdvance(caption) <= room;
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
    return 2 * style.Mm(kPaddingMm) + title + 2 * style.Mm(kGapMm) + text + style.Mm(plotMm) + text;
}

void PaintBandChart(QPainter& painter, const ReportStyle& style, const QRectF& box, double points,
                    const Subject& subject, const ClassRow& row)
{
    painter.setPen(QPen(kRule, style.Mm(0.15)));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(box);
    const double padding = style.Mm(kPaddingMm);
    const QRectF inner = box.adjusted(padding, padding, -padding, -padding);
    PaintTitle(painter, style, inner, points, row);

    const QFont countFont = style.Font(points);
    const QFontMetricsF countMetrics = style.Metrics(countFont);
    const double slot = inner.width() / static_cast<double>(kBandCount);
    const auto captions = BandCaptions(subject);
    const QFont captionFont = CaptionFont(style, captions, points, slot - style.Mm(kGapMm));
    const QFontMetricsF captionMetrics = style.Metrics(captionFont);

    const double titleBottom =
        inner.top() + style.Metrics(style.Font(points + kTitlePointsMore)).lineSpacing() + style.Mm(kGapMm);
    const double baseline = inner.bottom() - captionMetrics.lineSpacing() - style.Mm(kGapMm);
    const double tallest = baseline - titleBottom - countMetrics.lineSpacing();
    const std::int64_t largest = *std::max_element(row.figures.bands.begin(), row.figures.bands.end());
    const QColor bar = row.wholeGrade ? kWholeGradeBar : kBar;

    for (std::size_t i = 0; i < kBandCount; ++i) {
        const double middle = inner.left() + slot * (static_cast<double>(i) + 0.5);
        const double height = largest > 0 ? tallest * static_cast<double>(row.figures.bands[i]) /
                                                static_cast<double>(largest)
                                          : 0;
        const double barWidth = slot * kBarShare;
        painter.fillRect(QRectF(middle - barWidth / 2, baseline - height, barWidth, height), bar);
        const QString count = QString::fromStdString(row.texts[static_cast<std::size_t>(kFirstBand) + i]);
        painter.setFont(countFont);
        painter.setPen(kInk);
        painter.drawText(QPointF(middle - countMetrics.horizontalAdvance(count) / 2,
                                 baseline - height - countMetrics.descent() - style.Mm(0.5)),
                         count);
        painter.setFont(captionFont);
        painter.drawText(QPointF(middle - captionMetrics.horizontalAdvance(captions[i]) / 2,
                                 baseline + style.Mm(kGapMm) + captionMetrics.ascent()),
                         captions[i]);
    }
    painter.setPen(QPen(kQuietInk, style.Mm(0.2)));
    painter.drawLine(QPointF(inner.left(), baseline), QPointF(inner.right(), baseline));
}

} // namespace tallimer::analysis
