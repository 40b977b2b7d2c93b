#pragma once
// A subject's table of classes on the page: the unit, the fourteen figures
// as their texts, the absent count and the rank, one row a class and the
// whole grade's last. Its columns are as narrow as their texts allow, the
// numbers of a column lined up on their decimal marks, and the captions
// broken over two lines where the column is narrower than they are.

#include "analysis/analysis.h"
#include "analysis/report_style.h"

#include <QFont>
#include <QPainter>
#include <QPointF>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <vector>

namespace tallimer::analysis {

class ClassTable {
public:
    // The subject's table at a type size, each column as narrow as it can be.
    ClassTable(const Subject& subject, const ReportStyle& style, double points);
    // Of other columns: the 三率一分 table (RateColumns).
    ClassTable(const Subject& subject, const std::vector<SummaryColumn>& columns, const ReportStyle& style,
               double points);

    double width() const;
    // Widens the columns, each by the same, to fill width; never narrows them.
    void StretchTo(double width);

    double headerHeight() const { return headerHeight_; }
    std::size_t rowCount() const { return rowHeights_.size(); }
    double rowHeight(std::size_t row) const { return rowHeights_[row]; }

    // row counts from 0 for the table's first row; stripe says whether it
    // is shaded.
    void PaintHeader(QPainter& painter, QPointF topLeft) const;
    void PaintRow(QPainter& painter, std::size_t row, bool stripe, QPointF topLeft) const;
    // The outline around a header and the rows under it, height tall.
    void PaintOutline(QPainter& painter, QPointF topLeft, double height) const;

    // The largest type size, from kTableLargestPoints down, at which every
    // subject's table of these columns fits width.
    using ColumnsOf = std::vector<SummaryColumn> (*)(const Subject&);
    static double FittingPoints(const std::vector<Subject>& subjects, const ReportStyle& style, double width,
                                ColumnsOf columnsOf = [](const Subject& subject) { return SummaryColumns(subject); });

private:
    using Kind = SummaryColumn::Kind;
    struct Column {
        Kind kind = Kind::Figure;
        std::size_t figure = 0; // which of the fourteen, for a figure's column
        QString caption;
        double width = 0;       // with the padding on both sides
        double integers = 0;    // the widest text's width before its decimal mark
        double fractions = 0;   // and from it on
        QStringList headerLines;
    };

    QString CellText(const ClassRow& row, const Column& column) const;
    void MeasureColumns();
    void Arrange();
    void PaintCell(QPainter& painter, const Column& column, const QString& text, double left, double top,
                   double height) const;
    void PaintLines(QPainter& painter, const QStringList& lines, double left, double top, double width,
                    double height, Qt::Alignment alignment) const;
    void PaintGrid(QPainter& painter, QPointF topLeft, double height) const;

    const Subject& subject_;
    const ReportStyle& style_;
    QFont font_;
    QFontMetricsF metrics_;
    std::vector<Column> columns_;
    std::vector<QStringList> unitLines_;
    std::vector<double> rowHeights_;
    double headerHeight_ = 0;
};

} // namespace tallimer::analysis
