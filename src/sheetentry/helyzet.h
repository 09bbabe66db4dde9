#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

// Where each chooser opens relative to the window that calls it (outer frames, integer division).
namespace helyzet {

enum class Chooser {
    BetegvalForm,  // patient chooser from the entry form (bhol true)
    BetegvalTaj,   // patient chooser from the TAJ input dialog (bhol false)
    TelepvalForm,  // settlement chooser from the entry form (honnan other than "B")
    TelepvalBeteg, // settlement chooser from the patient window (honnan "B")
    Bnoval,
    Orvval,
    Apolf,
    Valasz,
    Tevki,
};

// Top-left corner of a chooser of size `dialog` for the caller's frame `caller`.
QPoint place(Chooser chooser, const QRect& caller, const QSize& dialog);

// The top-left corner `at` of a window of outer size `frame` moved as little as needed for the window to
// lie wholly on `screen`; a window larger than the screen keeps its top-left corner on it.
QPoint fit(const QPoint& at, const QSize& frame, const QRect& screen);

} // namespace helyzet

class QWidget;

// Moves `dialog` to its place beside `caller` (no move without a caller), kept on the caller's screen.
void placeBeside(QWidget* dialog, helyzet::Chooser chooser, const QWidget* caller);

// Moves the window `window` with its top-left corner to `at`, or as near as keeps it whole on the screen
// of `near` (a window not yet framed is given room for a title bar).
void moveOnScreen(QWidget* window, const QPoint& at, const QWidget* near);
