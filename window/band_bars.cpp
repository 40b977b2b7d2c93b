/*
 * Draws six horizontal bars in one child widget, each filled to its count's share of a total. The
 * constructor fixes the geometry and the row positions, SetCounts stores new figures and requests
 * a repaint, and paintEvent takes the pixel widths from lengths().
 */
#include "window/band_bars.h"

#include <QPainter>

#include <algorithm>

namespace tallimer {
namespace {

constexpr int kBarHeight = 7;
constexpr int kMargin = 12; // from the group box's right edge

} // namespace

BandBars::BandBars(QWidget* parent, int left, std::array<int, 6> rows, QColor colour)
    : QWidget(parent), colour_(colour)
{
    setObjectName(QStringLiteral("BandBars"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    const auto [top, bottom] = std::minmax_element(rows.begin(), rows.end());
    // Leaves one bar height above and below the outermost centres: rows from 20 to 120 give y 13
    // and height 114.
    setGeometry(left, *top - kBarHeight, parent->width() - kMargin - left, *bottom - *top + 2 * kBarHeight);
    // Must follow setGeometry, since y() is what turns the parent's coordinates into the widget's
    // own.
    for (std::size_t i = 0; i < rows.size(); ++i)
        rows_[i] = rows[i] - y();
    setAccessibleName(tr("各分数段人数比例图"));
}

void BandBars::SetCounts(const std::array<std::int64_t, 6>& counts, std::int64_t scores)
{
    if (counts == counts_ && scores == scores_)
        return;
    counts_ = counts;
    scores_ = scores;
    update();
}

std::array<int, 6> BandBars::lengths() const
{
    std::array<int, 6> lengths{};
    if (scores_ <= 0)
        return lengths;
    // Adding 0.5 rounds to the nearest pixel: 1 of 3 at width 200 gives 67.
    for (std::size_t i = 0; i < lengths.size(); ++i)
        lengths[i] = static_cast<int>(static_cast<double>(width()) * static_cast<double>(counts_[i]) /
                                          static_cast<double>(scores_) + 0.5);
    return lengths;
}

void BandBars::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const std::array<int, 6> bars = lengths();
    QColor track = colour_;
    track.setAlpha(40);
    for (std::size_t i = 0; i < bars.size(); ++i) {
        const int top = rows_[i] - kBarHeight / 2;
        painter.fillRect(0, top, width(), kBarHeight, track);
        if (bars[i] > 0)
            painter.fillRect(0, top, bars[i], kBarHeight, colour_);
    }
}

} // namespace tallimer
