#pragma once
// The six score bands as a picture: beside each band's count in the 分数段
// group, a thin bar whose length is that band's share of the scores (the
// full free width at 100 %).

#include <QWidget>

#include <array>
#include <cstdint>

namespace tallimer {

class BandBars : public QWidget {
    Q_OBJECT

public:
    // rows: the vertical centre of each band's count label, in the parent's
    // coordinates; the bars fill the parent's width right of left.
    BandBars(QWidget* parent, int left, std::array<int, 6> rows, QColor colour);

    // The counts of the bands and the number of scores; no scores, no bars.
    void SetCounts(const std::array<std::int64_t, 6>& counts, std::int64_t scores);
    // The length of each bar in pixels, for the tests.
    std::array<int, 6> lengths() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::array<int, 6> rows_;
    QColor colour_;
    std::array<std::int64_t, 6> counts_{};
    std::int64_t scores_ = 0;
};

} // namespace tallimer
