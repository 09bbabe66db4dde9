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

} // namespace helyzet

class QWidget;

// Moves `dialog` to its place beside `caller` (no move without a caller).
void placeBeside(QWidget* dialog, helyzet::Chooser chooser, const QWidget* caller);
