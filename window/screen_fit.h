#pragma once
// The window on the screen it is on, whatever its size and scale: centred
// at its first show, and fitted into the screen's available area then,
// again once the window manager has framed it, and whenever it moves to
// another screen. A form larger than that area goes into a scroll area in
// a window of the area's size, so every control can still be reached, with
// the buttons and the entry row moved up beside the unit name; a form that
// fits stays as it is.

#include <QObject>
#include <QPoint>

#include <utility>
#include <vector>

class QRect;
class QScrollArea;
class QSize;
class QWidget;

namespace Ui {
class TForm1;
}

namespace tallimer {

class ScreenFit : public QObject {
    Q_OBJECT

public:
    // window: the form, whose controls (ui) are where the form put them;
    // those that move on a small screen go back there when it fits again.
    // The form owns it, and ends it before its controls are deleted.
    ScreenFit(QWidget* window, Ui::TForm1& ui);

    // At the window's first show.
    void PlaceAtFirstShow();

    // Fits the window into a screen's available area, given the size its
    // frame adds.
    void FitScreenArea(const QRect& available, const QSize& frame);
    bool scrolls() const { return scrollArea_ != nullptr; }

    // The control the focus was just given, scrolled into view (with the
    // figures, for the entry box).
    void ShowFocusTarget(QWidget* control);
    // The form scrolled as it is while scores are typed: the entry in
    // view, and as many figure rows as the view holds from the first down.
    void ShowTypingView();

private:
    // The same for a control the focus moved to, however it got there.
    void FollowFocus(QWidget* now);
    void FitScreen();
    // On a screen too small for the form: the buttons and the entry row go
    // up beside the unit name, above the usage notes, so that the entry,
    // the figures and the list's first rows fit in view together; back
    // where the form puts them when the form fits again.
    void ArrangeForScreen(bool compact);

    QWidget* window_;
    Ui::TForm1& ui_;
    QScrollArea* scrollArea_ = nullptr; // only when the form does not fit the screen
    // Where the form puts the controls that move on a small screen.
    std::vector<std::pair<QWidget*, QPoint>> formPlaces_;
};

} // namespace tallimer
