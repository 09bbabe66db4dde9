/*
 * Decides where each chooser opens beside its caller and keeps that spot on screen: place() gives
 * a corner for each chooser kind, fit() clamps it into the available area, and placeBeside()
 * chains them through moveOnScreen().
 */
#include "helyzet.h"

#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace helyzet {

QPoint place(Chooser chooser, const QRect& c, const QSize& dialog) {
    // This is the left edge that lines the dialog's right edge up with the caller's; a caller at x
    // 100, 800 wide, and a 300-wide dialog give 600.
    const int rightAligned = c.left() + c.width() - dialog.width();
    switch (chooser) {
    case Chooser::BetegvalForm:
        return {rightAligned, c.top() + c.height() / 4};
    case Chooser::BetegvalTaj:
        return {c.left() - c.width() / 5, c.top() + c.height()};
    case Chooser::TelepvalForm:
    case Chooser::Orvval:
        return {rightAligned, c.top() + c.height() / 3};
    case Chooser::TelepvalBeteg:
        return {c.left() + c.width(), c.top() + c.height() / 3};
    case Chooser::Bnoval:
        return {rightAligned, c.top() + c.height() / 2};
    case Chooser::Apolf:
        return {c.left() + c.width(), c.top() + c.height() / 2};
    case Chooser::Valasz:
        return {rightAligned, c.top() + c.height() / 3 + 5};
    case Chooser::Tevki:
        return {rightAligned, c.top() + c.height() / 2 + 5};
    }
    return c.topLeft();
}

QPoint fit(const QPoint& at, const QSize& frame, const QRect& screen) {
    // Right and bottom are clamped first and left and top last, so the top-left wins when the
    // window is too big. On a screen from 0 to 1920, a 2000-wide frame at x 50 gives min(50, -80)
    // = -80, then max(-80, 0) = 0.
    const int x = std::min(at.x(), screen.left() + screen.width() - frame.width());
    const int y = std::min(at.y(), screen.top() + screen.height() - frame.height());
    return {std::max(x, screen.left()), std::max(y, screen.top())};
}

} // namespace helyzet

void moveOnScreen(QWidget* window, const QPoint& at, const QWidget* near) {
    QSize frame = window->frameGeometry().size();
    if (frame == window->geometry().size())
        frame += QSize(10, 34); // not framed yet: the window manager's border and title bar to come
    // The caller's screen is preferred, so the dialog follows its caller onto another monitor;
    // with no screen at all the point is used unclamped.
    const QScreen* screen = near ? near->screen() : window->screen();
    window->move(screen ? helyzet::fit(at, frame, screen->availableGeometry()) : at);
}

void placeBeside(QWidget* dialog, helyzet::Chooser chooser, const QWidget* caller) {
    if (!caller)
        return;
    moveOnScreen(dialog, helyzet::place(chooser, caller->frameGeometry(), dialog->frameGeometry().size()), caller);
}
