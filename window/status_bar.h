#pragma once
// The window's status bar: the clock, the rights holder, the contact
// address, in three panels at fixed extents (the form's width; a window
// narrowed to a small screen shows what fits). After a save, the rights panel says for a few seconds where the
// record went; a standing note (scores left unsaved by other windows)
// takes the rights text's place. Each panel's accessible name is its
// caption and its text, so a screen reader reads what it says. At the right
// end, over the contact panel's free room, sits the full-mark field
// ("满分：100"), a flat button that the form answers with its choices.

#include <QObject>
#include <QString>

#include <array>

class QLabel;
class QPushButton;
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
    // Any passing message, in the same place for as long.
    void ShowMessage(const QString& text);
    // The rights text (or the note) again: a failed save must not leave an
    // earlier save's "已保存到" standing, as if this one had gone there too.
    void ClearSavedTo();
    // A note that stands in place of the rights text; empty: none.
    void SetNote(const QString& note);

    // The full-mark field: what it shows, and the button itself for the
    // form to connect.
    void SetFullMark(int fullMark);
    QPushButton* fullMarkField() const { return fullMark_; }

    static constexpr int kSavedToMilliseconds = 6000;

private:
    void SetPanel(std::size_t panel, const QString& text);

    std::array<QLabel*, 3> panels_{};
    std::array<QString, 3> captions_;
    QString note_;
    QTimer* savedTo_ = nullptr;
    QPushButton* fullMark_ = nullptr;
};

} // namespace tallimer
