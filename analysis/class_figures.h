#pragma once
// One class's figures as the window's form lists them, for the page of a
// single class: two small tables side by side, a caption and its figure
// on each line, the eight results on the left and the six bands (with the
// absent count and the rank, where the class has them) on the right.

#include "analysis/analysis.h"
#include "analysis/report_style.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPointF>
#include <QString>

#include <array>
#include <vector>

namespace tallimer::analysis {

class ClassFigures {
public:
    ClassFigures(const Subject& subject, const ClassRow& row, const ReportStyle& style, double width);

    double height() const;
    void Paint(QPainter& painter, QPointF topLeft) const;

private:
    struct Entry {
        QString caption;
        QString text;
    };
    struct Side {
        std::vector<Entry> entries;
        double captionWidth = 0; // with the padding
    };

    void PaintSide(QPainter& painter, const Side& side, QPointF topLeft) const;

    const ReportStyle& style_;
    QFont font_;
    QFontMetricsF metrics_;
    std::array<Side, 2> sides_;
    double sideWidth_ = 0;
    double rowHeight_ = 0;
};

} // namespace tallimer::analysis
