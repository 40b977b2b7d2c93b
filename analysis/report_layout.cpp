/*
 * Computes the place of every item of the report in one pass, run whole by the constructor. It
 * measures the tables or figures first, then moves a cursor, y_, down the last page of pages_, and
 * each item is stored with the top it was given. Place decides where a page ends and NewPage
 * begins the next, repeating the heading of the subject in subject_. The painter later reads the
 * finished pages and asks for the same tables, figures and chart boxes that were measured here.
 */
#include "analysis/report_layout.h"

#include "analysis/band_chart.h"
#include "analysis/text_lines.h"
#include "analysis/title_text.h"

#include <algorithm>

namespace tallimer::analysis {
namespace {

constexpr double kFooterGapMm = 4;  // between the last item and the page number
constexpr double kTitleGapMm = 6;   // under the rule below the title
constexpr double kHeadingGapMm = 2; // under a subject's heading
constexpr double kSectionGapMm = 6; // between a table and the charts
constexpr double kLabelGapMm = 1.5; // under the charts' label
constexpr double kChartGapMm = 4;   // between charts, across and down
constexpr double kRuleGapMm = 2;    // above and below the rule under the title

} // namespace

// Keeps references to analysis and style, so both must outlive the layout. The measuring has to
// come before LayTitle, since Place compares with bottom_ and the subjects are laid out from the
// tables' heights.
ReportLayout::ReportLayout(const Analysis& analysis, const ReportShape& shape, const ReportStyle& style,
                           QSizeF area)
    : analysis_(analysis), shape_(shape), style_(style), area_(area)
{
    const QFontMetricsF footer = style.Metrics(style.Font(kFooterPoints));
    footerBaseline_ = area.height() - footer.descent();
    // Items end above the page number's line and its gap; the footer itself is drawn at
    // footerBaseline_, outside their room.
    bottom_ = area.height() - footer.lineSpacing() - style.Mm(kFooterGapMm);
    if (shape.oneClass) {
        // Needs a row in each subject, as front() is taken unchecked.
        for (const Subject& subject : analysis.subjects)
            figures_.emplace_back(subject, subject.rows.front(), style, area.width());
    } else {
        // One type size for every table, so that the subjects read alike.
        const double points = ClassTable::FittingPoints(analysis.subjects, style, area.width());
        for (const Subject& subject : analysis.subjects) {
            tables_.emplace_back(subject, style, points);
            tables_.back().StretchTo(area.width());
        }
        // The rate tables have other columns and so a type size of their own. One is made for each
        // subject, even one without segments, so that the subject's index finds it.
        const double ratePoints = ClassTable::FittingPoints(analysis.subjects, style, area.width(), RateColumns);
        for (const Subject& subject : analysis.subjects) {
            rateTables_.emplace_back(subject, RateColumns(subject), style, ratePoints);
            rateTables_.back().StretchTo(area.width());
        }
    }
    chartHeight_ = BandChartHeight(style, shape.chartPlotMm, shape.chartPoints);
    // The first page must exist before anything is laid, as items go onto pages_.back().
    pages_.emplace_back();
    LayTitle();
    for (std::size_t subject = 0; subject < analysis.subjects.size(); ++subject)
        LaySubject(subject);
}

// The gaps between charts are taken off the width before it is shared out. With a width of 180, a
// gap of 4 and two charts to a row, each is 88 wide and the second starts at 92. A chart alone in
// the last row keeps that width. Segment charts stand one to a row and take the whole width.
QRectF ReportLayout::ChartBox(const ChartRowItem& item, std::size_t row) const
{
    const double gap = style_.Mm(kChartGapMm);
    const auto perRow = static_cast<double>(item.segments ? 1 : shape_.chartsPerRow);
    const double width = (area_.width() - (perRow - 1) * gap) / perRow;
    const auto index = static_cast<double>(row - item.first);
    return QRectF(index * (width + gap), item.top, width, chartHeight_);
}

void ReportLayout::LayTitle()
{
    if (!analysis_.title.empty())
        PlaceText(Text(QString::fromStdString(TitleText(analysis_.title)), kTitlePoints, true, kInk));
    if (!analysis_.stamp.empty())
        PlaceText(Text(QString::fromStdString(analysis_.stamp), kStampPoints, true, kQuietInk));
    y_ += style_.Mm(kRuleGapMm);
    pages_.back().push_back(RuleItem{.top = y_});
    y_ += style_.Mm(kRuleGapMm + kTitleGapMm);
}

void ReportLayout::LaySubject(std::size_t subject)
{
    // A subject starts a page, so that the pages of each can be handed out
    // on their own; the first starts under the title.
    if (subject > 0)
        NewPage();
    TextItem heading = Text(Heading(subject, false), kHeadingPoints, false, kInk);
    // The heading moves to a new page unless the gap and the first block under it fit as well, so
    // it does not stand alone at a page's foot.
    heading.top = Place(TextHeight(heading), style_.Mm(kHeadingGapMm) + FirstBlockHeight(subject));
    pages_.back().push_back(std::move(heading));
    y_ += style_.Mm(kHeadingGapMm);
    // Set only after the heading is placed: a page begun for the heading itself must not open with
    // a continued one.
    subject_ = subject;
    if (shape_.oneClass)
        LayFigures(subject);
    else
        LayTable(subject, tables_[subject], false);
    LayCharts(subject);
    if (!shape_.oneClass && !analysis_.subjects[subject].segments.empty())
        LaySpread(subject);

    // Cleared so that the next subject's first page does not open with this subject's heading.
    subject_.reset();
}

double ReportLayout::FirstBlockHeight(std::size_t subject) const
{
    if (shape_.oneClass)
        return figures_[subject].height();
    const ClassTable& table = tables_[subject];
    return table.headerHeight() + (table.rowCount() > 0 ? table.rowHeight(0) : 0);
}

void ReportLayout::LayTable(std::size_t subject, const ClassTable& table, bool rates)
{
    const std::size_t rows = table.rowCount();
    std::size_t row = 0;
    // The body runs once even without rows, so an empty table still shows its header.
    do {
        // The first row's height is passed as keep, so that the header is not left without a row
        // below it.
        const double top = Place(table.headerHeight(), row < rows ? table.rowHeight(row) : 0);
        TableItem slice{.subject = subject, .first = row, .end = row, .top = top, .rates = rates};
        // At least one row under each header, however tall.
        while (row < rows && (row == slice.first || y_ + table.rowHeight(row) <= bottom_))
            y_ += table.rowHeight(row++);
        // Not one row alone under the next page's header (the whole grade
        // without a class to read it against): the last class goes along.
        if (row + 1 == rows && row - slice.first > 2)
            y_ -= table.rowHeight(--row);
        // For example, if nine of ten rows fit, row steps back from 9 to 8: this slice is [0, 8)
        // and the next starts with rows 8 and 9. Only a slice of more than two rows gives one up,
        // so at least two stay.
        slice.end = row;
        pages_.back().push_back(slice);
    } while (row < rows);
}

void ReportLayout::LayFigures(std::size_t subject)
{
    pages_.back().push_back(FiguresItem{.subject = subject, .top = Place(figures_[subject].height())});
}

void ReportLayout::LayCharts(std::size_t subject)
{
    const std::size_t rows = analysis_.subjects[subject].rows.size();
    if (rows == 0)
        return;
    y_ += style_.Mm(kSectionGapMm);
    if (!shape_.chartsLabel.isEmpty()) {
        TextItem label = Text(shape_.chartsLabel, kLabelPoints, false, kQuietInk);
        label.top = Place(TextHeight(label), style_.Mm(kLabelGapMm) + chartHeight_);
        pages_.back().push_back(std::move(label));
        y_ += style_.Mm(kLabelGapMm);
    }
    // Five classes at two to a row give [0, 2), [2, 4) and [4, 5).
    for (std::size_t first = 0; first < rows; first += shape_.chartsPerRow) {
        const ChartRowItem charts{.subject = subject,
                                  .first = first,
                                  .end = std::min(rows, first + shape_.chartsPerRow),
                                  .top = Place(chartHeight_),
                                  .segments = false};
        pages_.back().push_back(charts);
        y_ += style_.Mm(kChartGapMm);
    }
}

// keep is the height of what the label must share its page with: a table's header and first row,
// or a chart.
void ReportLayout::LayLabel(const QString& text, double keep)
{
    TextItem label = Text(text, kLabelPoints, false, kQuietInk);
    label.top = Place(TextHeight(label), style_.Mm(kLabelGapMm) + keep);
    pages_.back().push_back(std::move(label));
    y_ += style_.Mm(kLabelGapMm);
}

// Lays the rate table first and then one segment chart for each row. The caller has checked that
// the subject has segments, which front() below relies on.
void ReportLayout::LaySpread(std::size_t subject)
{
    const ClassTable& rates = rateTables_[subject];
    y_ += style_.Mm(kSectionGapMm);
    LayLabel(QStringLiteral("三率一分"), rates.headerHeight() + (rates.rowCount() > 0 ? rates.rowHeight(0) : 0));
    LayTable(subject, rates, true);
    y_ += style_.Mm(kSectionGapMm);
    // Told apart from the bands' charts above by the segments' width.
    const Subject& data = analysis_.subjects[subject];
    // The step is the full mark less the first segment's from: 100 less 90 gives 10. A segment
    // without a from counts as starting at 0.
    const int step = data.rule.fullMark() - data.segments.front().from.value_or(0);
    LayLabel(QStringLiteral("各班每 %1 分一段人数").arg(step), chartHeight_);
    const std::size_t rows = analysis_.subjects[subject].rows.size();
    for (std::size_t row = 0; row < rows; ++row) {
        // Placed first: a new page may be begun for it.
        const double top = Place(chartHeight_);
        pages_.back().push_back(
            ChartRowItem{.subject = subject, .first = row, .end = row + 1, .top = top, .segments = true});
        y_ += style_.Mm(kChartGapMm);
    }
}

// Wraps the text to the page's width; top stays 0 until the item is placed.
TextItem ReportLayout::Text(const QString& text, double points, bool centred, const QColor& ink) const
{
    return TextItem{.lines = WrappedLines(text, style_.Font(points), style_.device(), area_.width()),
                    .points = points,
                    .centred = centred,
                    .ink = ink,
                    .top = 0};
}

double ReportLayout::TextHeight(const TextItem& item) const
{
    // Text without lines still takes the height of one.
    const auto lines = static_cast<double>(std::max<qsizetype>(1, item.lines.size()));
    return lines * style_.Metrics(style_.Font(item.points)).lineSpacing();
}

// A subject named 数学 with a full mark of 150 gives 数学（满分 150）, and 数学（满分 150，续） on later pages.
// Without a name the full mark stands alone, and （续） follows it when continued.
QString ReportLayout::Heading(std::size_t subject, bool continued) const
{
    const Subject& data = analysis_.subjects[subject];
    const QString fullMark = QStringLiteral("满分 %1").arg(data.rule.fullMark());
    const QString name = QString::fromStdString(data.name);
    if (name.isEmpty())
        return continued ? fullMark + QStringLiteral("（续）") : fullMark;
    return name + u'（' + fullMark + (continued ? QStringLiteral("，续）") : QStringLiteral("）"));
}

// Moves the cursor past the item only; keep is tested but not used up. With y_ at 250, a height of
// 20, a keep of 15 and bottom_ at 280, the sum of 285 begins a new page. An empty page takes an
// item of whatever height, as another page would give it no more room. The call can add to pages_,
// so pages_.back() has to be looked up after it.
double ReportLayout::Place(double height, double keep)
{
    if (y_ + height + keep > bottom_ && !pages_.back().empty())
        NewPage();
    const double top = y_;
    y_ += height;
    return top;
}

void ReportLayout::PlaceText(TextItem item)
{
    item.top = Place(TextHeight(item));
    pages_.back().push_back(std::move(item));
}

void ReportLayout::NewPage()
{
    pages_.emplace_back();
    y_ = 0;
    // The page is still empty here, so placing the heading cannot call NewPage again.
    if (subject_) {
        PlaceText(Text(Heading(*subject_, true), kHeadingPoints, false, kInk));
        y_ += style_.Mm(kHeadingGapMm);
    }
}

} // namespace tallimer::analysis
