#pragma once
// The window's status bar: the clock, the rights holder, the contact
// address, in three panels at fixed extents (the window never changes its
// size). After a save, the rights panel says for a few seconds where the
// record went.

#include <QObject>
#include <QString>

#include <array>

class QLabel;
class QStatusBar;
class QTimer;

namespace tallimer {

class StatusBar : public QObject {
    Q_OBJECT

public:
    // Puts the panels on bar, which the form made.
    explicit StatusBar(QStatusBar* bar);

    void SetClockText(const QString& text);
    // "已保存到 NAME" in place of the rights text, for a few seconds.
    void ShowSavedTo(const QString& fileName);
    // The rights text again: a failed save must not leave an earlier
    // save's "已保存到" standing, as if this one had gone there too.
    void ClearSavedTo();

    static constexpr int kSavedToMilliseconds = 6000;

private:
    std::array<QLabel*, 3> panels_{};
    QTimer* savedTo_ = nullptr;
};

} // namespace tallimer
