#pragma once
// A class's six score bands as a small bar chart: a bar a band, its count
// over it and the band's caption under it, the bars scaled to the class's
// largest band.

#include "analysis/analysis.h"
#include "analysis/report_style.h"

#include <QPainter>
#include <QRectF>

namespace tallimer::analysis {

// The height a chart takes for a plot of plotMm, with its title, counts
// and captions in type of points (the title a point larger).
double BandChartHeight(const ReportStyle& style, double plotMm, double points);

void PaintBandChart(QPainter& painter, const ReportStyle& style, const QRectF& box, double points,
                    const Subject& subject, const ClassRow& row);

// A class's counts of the subject's segments (Subject::segments), a bar a
// segment, drawn as the bands are.
void PaintSegmentChart(QPainter& painter, const ReportStyle& style, const QRectF& box, double points,
                       const Subject& subject, const ClassRow& row);

} // namespace tallimer::analysis
