/*
 * Lays out and paints a table with a line for each class and a column for each SummaryColumn it is
 * given. On construction MeasureColumns finds the widths from captions and cells, and then Arrange
 * wraps the text to those widths and finds the heights. StretchTo may widen the columns and
 * arranges again, so it belongs before heights are used or anything is painted. The painting
 * methods work from the stored layout, and FittingPoints builds trial tables to choose a type
 * size.
 */
#include "analysis/class_table.h"

#include "analysis/text_lines.h"

#include <QPen>

#include <algorithm>

namespace tallimer::analysis {
namespace {

constexpr double kPaddingMm = 0.8;     // beside a cell's text
constexpr double kRowPaddingMm = 0.9;  // above and below it
constexpr double kWidestUnitMm = 30;   // a longer unit name takes more lines
constexpr double kRuleMm = 0.35;       // under the header and over the whole grade

} // namespace

ClassTable::ClassTable(const Subject& subject, const ReportStyle& style, double points)
    : ClassTable(subject, SummaryColumns(subject), style, points)
{
}

ClassTable::ClassTable(const Subject& subject, const std::vector<SummaryColumn>& columns, const ReportStyle& style,
                       double points)
    : subject_(subject), style_(style), font_(style.Font(points)), metrics_(style.Metrics(font_))
{
    for (const SummaryColumn& summary : columns) {
        Column column;
        column.kind = summary.kind;
        column.figure = summary.figure;
        column.caption = QString::fromStdString(summary.caption);
        columns_.push_back(std::move(column));
    }
    MeasureColumns();
    Arrange();
}

double ClassTable::width() const
{
    double sum = 0;
    for (const Column& column : columns_)
        sum += column.width;
    return sum;
}

void ClassTable::StretchTo(double width)
{
    // A table is not made narrower: a width at or under the present one changes nothing. Otherwise
    // the columns share the extra evenly, 30 mm over 15 columns giving 2 mm to each.
    const double extra = width - this->width();
    if (extra <= 0)
        return;
    for (Column& column : columns_)
        column.width += extra / static_cast<double>(columns_.size());
    // Wider columns may need fewer lines, which changes the heights of the header and the rows.
    Arrange();
}

QString ClassTable::CellText(const ClassRow& row, const Column& column) const
{
    // The caption goes along because CellOf finds a segment by it and not by the index.
    const SummaryCell cell = CellOf(subject_, row, {column.kind, column.figure, column.caption.toStdString()});
    if (cell.type == SummaryCell::Type::Count)
        return QString::number(cell.count);
    return QString::fromStdString(cell.text);
}

void ClassTable::MeasureColumns()
{
    const double padding = 2 * style_.Mm(kPaddingMm);
    for (Column& column : columns_) {
        double text = NarrowestTwoLines(column.caption, metrics_);
        if (column.kind == Kind::Unit) {
            double widest = 0;
            for (const ClassRow& row : subject_.rows)
                widest = std::max(widest, metrics_.horizontalAdvance(CellText(row, column)));
            // A name 42 mm wide is held to 30 mm here and wraps in Arrange; a caption that needs
            // more than that still gets it.
            text = std::max(text, std::min(widest, style_.Mm(kWidestUnitMm)));
        } else {
            for (const ClassRow& row : subject_.rows) {
                const QString cell = CellText(row, column);
                // The widest part before the mark and the widest part from the mark on are kept
                // apart, as they may come from different cells. "100.5" and "7.125" need the room
                // of "100" and ".125" together, more than either takes alone.
                const qsizetype mark = DecimalMark(cell);
                column.integers = std::max(column.integers, metrics_.horizontalAdvance(cell.left(mark)));
                column.fractions = std::max(column.fractions, metrics_.horizontalAdvance(cell.mid(mark)));
            }
            text = std::max(text, column.integers + column.fractions);
        }
        column.width = text + padding;
    }
}

void ClassTable::Arrange()
{
    const double padding = 2 * style_.Mm(kPaddingMm);
    const double lineSpacing = metrics_.lineSpacing();
    const double rowPadding = 2 * style_.Mm(kRowPaddingMm);
    qsizetype headerLines = 1;
    for (Column& column : columns_) {
        column.headerLines = CaptionLines(column.caption, metrics_, column.width - padding);
        headerLines = std::max(headerLines, column.headerLines.size());
    }
    headerHeight_ = static_cast<double>(headerLines) * lineSpacing + rowPadding;
    // The front column has to be the unit, and the list must not be empty. Unit names are the only
    // cells that wrap, so they alone set a row's height; a name that yields no lines still counts
    // as one.
    const double unitWidth = columns_.front().width - padding;
    unitLines_.clear();
    rowHeights_.clear();
    for (const ClassRow& row : subject_.rows) {
        unitLines_.push_back(WrappedLines(QString::fromStdString(row.unit), font_, style_.device(), unitWidth));
        const qsizetype lines = std::max<qsizetype>(1, unitLines_.back().size());
        rowHeights_.push_back(static_cast<double>(lines) * lineSpacing + rowPadding);
    }
}

void ClassTable::PaintHeader(QPainter& painter, QPointF topLeft) const
{
    // The order is fill, text, grid and then the heavier rule, which lies over the grid's bottom
    // line; a later fill would cover the rest.
    painter.fillRect(QRectF(topLeft, QSizeF(width(), headerHeight_)), kHeaderFill);
    const double padding = style_.Mm(kPaddingMm);
    double left = topLeft.x();
    for (const Column& column : columns_) {
        PaintLines(painter, column.headerLines, left + padding, topLeft.y(), column.width - 2 * padding,
                   headerHeight_, Qt::AlignHCenter);
        left += column.width;
    }
    PaintGrid(painter, topLeft, headerHeight_);
    painter.setPen(QPen(kInk, style_.Mm(kRuleMm)));
    const double bottom = topLeft.y() + headerHeight_;
    painter.drawLine(QPointF(topLeft.x(), bottom), QPointF(topLeft.x() + width(), bottom));
}

void ClassTable::PaintRow(QPainter& painter, std::size_t row, bool stripe, QPointF topLeft) const
{
    const ClassRow& data = subject_.rows[row];
    const double height = rowHeights_[row];
    const QRectF area(topLeft, QSizeF(width(), height));
    if (data.wholeGrade)
        painter.fillRect(area, kWholeGradeFill);
    else if (stripe)
        painter.fillRect(area, kStripeFill);
    const double padding = style_.Mm(kPaddingMm);
    double left = topLeft.x();
    for (const Column& column : columns_) {
        // The wrapped names were stored by Arrange under the same index as the rows; the other
        // cells are worked out from the row again.
        if (column.kind == Kind::Unit)
            PaintLines(painter, unitLines_[row], left + padding, topLeft.y(), column.width - 2 * padding, height,
                       Qt::AlignLeft);
        else
            PaintCell(painter, column, CellText(data, column), left, topLeft.y(), height);
        left += column.width;
    }
    PaintGrid(painter, topLeft, height);
    // The whole grade is not one more class: a rule sets it apart.
    if (data.wholeGrade) {
        painter.setPen(QPen(kInk, style_.Mm(kRuleMm)));
        painter.drawLine(area.topLeft(), area.topRight());
    }
}

void ClassTable::PaintOutline(QPainter& painter, QPointF topLeft, double height) const
{
    painter.setPen(QPen(kInk, style_.Mm(kOutlineMm)));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(QRectF(topLeft, QSizeF(width(), height)));
}

void ClassTable::PaintCell(QPainter& painter, const Column& column, const QString& text, double left, double top,
                           double height) const
{
    if (text.isEmpty())
        return;
    // Right-aligned on the decimal mark: whole numbers stand with their
    // units under the others' units.
    const double mark = left + column.width - style_.Mm(kPaddingMm) - column.fractions;
    // Room for the widest fraction stays free at the right even for a whole number: with fractions
    // 6 mm wide, "85" ends 6 mm before the padding. Width added by StretchTo falls to the left of
    // the figures.
    const double x = mark - metrics_.horizontalAdvance(text.left(DecimalMark(text)));
    // Centres the single line in a row that a wrapped unit name may have made taller.
    const double baseline = top + (height - metrics_.lineSpacing()) / 2 + metrics_.ascent();
    painter.setFont(font_);
    painter.setPen(kInk);
    painter.drawText(QPointF(x, baseline), text);
}

void ClassTable::PaintLines(QPainter& painter, const QStringList& lines, double left, double top, double width,
                            double height, Qt::Alignment alignment) const
{
    painter.setFont(font_);
    painter.setPen(kInk);
    const double lineSpacing = metrics_.lineSpacing();
    // Centres the lines as a block: two lines of 5 mm in a height of 12 mm start 1 mm down.
    double baseline = top + (height - static_cast<double>(lines.size()) * lineSpacing) / 2 + metrics_.ascent();
    for (const QString& line : lines) {
        const double x = alignment & Qt::AlignHCenter ? left + (width - metrics_.horizontalAdvance(line)) / 2 : left;
        painter.drawText(QPointF(x, baseline), line);
        baseline += lineSpacing;
    }
}

void ClassTable::PaintGrid(QPainter& painter, QPointF topLeft, double height) const
{
    painter.setPen(QPen(kRule, style_.Mm(kGridMm)));
    const double bottom = topLeft.y() + height;
    double x = topLeft.x();
    // Stops before the last column, whose right edge is left to the outline; five columns get four
    // lines. Adding 1 to i, not taking 1 from the unsigned size, keeps the test right for an empty
    // list.
    for (std::size_t i = 0; i + 1 < columns_.size(); ++i) {
        x += columns_[i].width;
        painter.drawLine(QPointF(x, topLeft.y()), QPointF(x, bottom));
    }
    painter.drawLine(QPointF(topLeft.x(), bottom), QPointF(topLeft.x() + width(), bottom));
}

double ClassTable::FittingPoints(const std::vector<Subject>& subjects, const ReportStyle& style, double width,
                                 ColumnsOf columnsOf)
{
    // One size serves all the subjects, so the widest table decides. Tables are compared at their
    // measured width, before any stretching. The smallest size is returned without a test, so a
    // table may still be wider than width there, and the caller has to reckon with that.
    for (double points = kTableLargestPoints; points > kTableSmallestPoints; points -= kTablePointStep) {
        const bool fits = std::all_of(subjects.begin(), subjects.end(), [&](const Subject& subject) {
            return ClassTable(subject, columnsOf(subject), style, points).width() <= width;
        });
        if (fits)
            return points;
    }
    return kTableSmallestPoints;
}

} // namespace tallimer::analysis
