#include "window/screen_fit.h"

#include "ui_tform1.h"

#include <QApplication>
#include <QRect>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSize>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <initializer_list>

namespace tallimer {

ScreenFit::ScreenFit(QWidget* window, Ui::TForm1& ui) : window_(window), ui_(ui)
{
    for (QWidget* moving : std::initializer_list<QWidget*>{ui_.Button1, ui_.Button2, ui_.Button3, ui_.Label15,
                                                          ui_.Edit1, ui_.Panel1})
        formPlaces_.emplace_back(moving, moving->pos());
    // A control the focus moves to is scrolled into sight, however the
    // focus got there; Tab is seen to by the scroll area itself, and the
    // commands that move the focus by ShowFocusTarget, which works even
    // while the window is not active (no focus change is announced then).
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) { FollowFocus(now); });
}

void ScreenFit::PlaceAtFirstShow()
{
    FitScreen();
    if (const QScreen* screen = window_->screen()) {
        const QRect area = scrollArea_ ? screen->availableGeometry() : screen->geometry();
        const QSize frame = window_->frameGeometry().size();
        window_->move(area.x() + std::max(0, (area.width() - frame.width()) / 2),
                      area.y() + std::max(0, (area.height() - frame.height()) / 2));
    }
    // The frame is known only once the window manager has put it round
    // the window: then the window is fitted again, and whenever it moves
    // to another screen.
    QTimer::singleShot(0, this, [this] {
        FitScreen();
        if (QWindow* window = window_->windowHandle())
            connect(window, &QWindow::screenChanged, this, [this] { FitScreen(); });
    });
}

void ScreenFit::ShowFocusTarget(QWidget* control)
{
    if (scrollArea_ && control == ui_.Edit1)
        ShowTypingView();
    else if (scrollArea_)
        scrollArea_->ensureWidgetVisible(control);
}

void ScreenFit::FollowFocus(QWidget* now)
{
    if (scrollArea_ && now == ui_.Edit1)
        ShowTypingView();
    else if (scrollArea_ && now && ui_.client->isAncestorOf(now))
        scrollArea_->ensureWidgetVisible(now);
}

void ScreenFit::ArrangeForScreen(bool compact)
{
    // The buttons' row goes just below the unit name, the entry row below
    // it, and the notes below them both.
    const int buttonsTo = ui_.Edit2->y() + ui_.Edit2->height() + 11;
    QPoint lift;
    QPoint drop;
    for (const auto& [control, place] : formPlaces_) {
        if (control == ui_.Button1)
            lift = QPoint(0, buttonsTo - place.y());
        if (control == ui_.Edit1)
            drop = QPoint(0, place.y() + lift.y() + ui_.Edit1->height() + 13);
    }
    for (const auto& [control, place] : formPlaces_) {
        if (!compact)
            control->move(place);
        else if (control == ui_.Panel1)
            control->move(place.x(), drop.y());
        else
            control->move(place + lift);
    }
}

void ScreenFit::ShowTypingView()
{
    if (!scrollArea_)
        return;
    scrollArea_->ensureWidgetVisible(ui_.Edit1, 0, 0);
    QScrollBar* bar = scrollArea_->verticalScrollBar();
    const int view = scrollArea_->viewport()->height();
    const auto top = [this](const QWidget* w) { return w->mapTo(ui_.client, QPoint(0, 0)).y(); };
    const int entryBottom = top(ui_.Edit1) + ui_.Edit1->height() + 2;
    const int firstRow = std::min(top(ui_.Label1), top(ui_.ListBox1)) - 2;
    const int lastRow = top(ui_.Labelf) + ui_.Labelf->height() + 2;
    const int lowest = std::max({0, entryBottom - view, bar->minimum()});
    const int highest = std::max(lowest, std::min({firstRow, top(ui_.Edit1), bar->maximum()}));
    bar->setValue(std::clamp(lastRow - view, lowest, highest));
}

void ScreenFit::FitScreen()
{
    const QScreen* screen = window_->screen();
    if (!screen)
        return;
    // Before the window manager has framed the window, a title bar is
    // reckoned with.
    QSize frame = window_->frameGeometry().size() - window_->size();
    const bool shown = window_->windowHandle() && window_->windowHandle()->isExposed();
    if (frame.isEmpty() && !shown)
        frame = QSize(0, window_->style()->pixelMetric(QStyle::PM_TitleBarHeight));
    FitScreenArea(screen->availableGeometry(), frame);
}

void ScreenFit::FitScreenArea(const QRect& available, const QSize& frame)
{
    QWidget* client = ui_.client;
    QStatusBar* bar = ui_.StatusBar1;
    const QSize form(client->width(), client->height() + bar->height());
    const QSize room = available.size() - frame;
    if (!scrollArea_ && form.width() <= room.width() && form.height() <= room.height())
        return;
    if (!scrollArea_) {
        // The form's upper part scrolls; the status bar stays at the
        // window's foot.
        QWidget* focused = window_->focusWidget();
        scrollArea_ = new QScrollArea(window_);
        scrollArea_->setObjectName(QStringLiteral("FormScrollArea"));
        scrollArea_->setFrameShape(QFrame::NoFrame);
        scrollArea_->setFocusPolicy(Qt::NoFocus);
        scrollArea_->setWidget(client);
        scrollArea_->show();
        if (focused)
            focused->setFocus();
    }
    // Each scroll bar takes room from the other direction.
    const int barExtent = window_->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, scrollArea_);
    const int clientRoom = room.height() - bar->height();
    bool vertical = client->height() > clientRoom;
    const bool horizontal = client->width() + (vertical ? barExtent : 0) > room.width();
    vertical = vertical || client->height() + (horizontal ? barExtent : 0) > clientRoom;
    ArrangeForScreen(vertical);
    // The bars reckoned with, no other: a bar the area would add for a
    // pixel of its own reckoning takes a figure row out of view.
    scrollArea_->setHorizontalScrollBarPolicy(horizontal ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    scrollArea_->setVerticalScrollBarPolicy(vertical ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    const int width = std::max(1, std::min(client->width() + (vertical ? barExtent : 0), room.width()));
    const int height =
        std::max(bar->height() + 1, std::min(form.height() + (horizontal ? barExtent : 0), room.height()));
    window_->setFixedSize(width, height);
    scrollArea_->setGeometry(0, 0, width, height - bar->height());
    bar->setGeometry(0, height - bar->height(), std::max(width, client->width()), bar->height());
    if (QWidget* focused = window_->focusWidget(); focused == ui_.Edit1)
        ShowTypingView();
    else if (focused && client->isAncestorOf(focused))
        scrollArea_->ensureWidgetVisible(focused);
}

} // namespace tallimer
