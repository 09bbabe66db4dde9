#include "helyzet.h"

#include <QWidget>

namespace helyzet {

QPoint place(Chooser chooser, const QRect& c, const QSize& dialog) {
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

} // namespace helyzet

void placeBeside(QWidget* dialog, helyzet::Chooser chooser, const QWidget* caller) {
    if (!caller)
        return;
    dialog->move(helyzet::place(chooser, caller->frameGeometry(), dialog->frameGeometry().size()));
}
