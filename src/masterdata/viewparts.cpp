/*
 * Free helpers for building windows: a named push button, dialog window flags without maximise, a
 * four-button navigator that moves a table's cursor, and placement relative to the main window.
 * None of them keeps state beyond the widgets and connections it creates.
 */
#include "viewparts.h"

#include "dbf/table.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QToolButton>
#include <QWidget>
#include <algorithm>

QPushButton* namedButton(QWidget* parent, const char* name, const QString& caption, const QString& hint) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    // With an empty hint, both the tooltip and the status tip stay unset.
    if (!hint.isEmpty()) {
        b->setToolTip(hint);
        b->setStatusTip(hint);
    }
    // With autoDefault off, the button does not become a dialog's default merely by taking focus,
    // so Enter does not press it.
    b->setAutoDefault(false);
    // The button is at least 88 pixels wide, or wider when its caption needs it.
    b->setMinimumWidth(std::max(88, b->sizeHint().width()));
    return b;
}

void fixedDialog(QWidget* dialog, bool closeButton) {
    // CustomizeWindowHint with only the title hint leaves out the minimise and maximise buttons;
    // the close button is added only on request.
    Qt::WindowFlags flags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    if (closeButton)
        flags |= Qt::WindowCloseButtonHint;
    dialog->setWindowFlags(flags);
}

QWidget* tableNavigator(QWidget* parent, dbf::Table& table, std::function<void()> moved) {
    auto* bar = new QWidget(parent);
    bar->setObjectName(QStringLiteral("DBNavigator1"));
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    struct Nav {
        const char* name;
        Qt::ArrowType arrow;
        const char* hint;
        void (dbf::Table::*move)();
    };
    const Nav buttons[] = {{"nbFirst", Qt::UpArrow, "Első", &dbf::Table::first},
                           {"nbPrior", Qt::LeftArrow, "Előző", &dbf::Table::prior},
                           {"nbNext", Qt::RightArrow, "Következő", &dbf::Table::next},
                           {"nbLast", Qt::DownArrow, "Utolsó", &dbf::Table::last}};
    for (const Nav& n : buttons) {
        auto* b = new QToolButton(bar);
        b->setObjectName(QString::fromLatin1(n.name));
        b->setArrowType(n.arrow);
        b->setToolTip(QString::fromUtf8(n.hint));
        b->setAutoRaise(true);
        b->setFocusPolicy(Qt::NoFocus);
        row->addWidget(b);
        // The member pointer is copied out of the function-local array, because the lambda
        // outlives this call. The table is captured by reference and must outlive the bar.
        const auto move = n.move;
        QObject::connect(b, &QToolButton::clicked, bar, [&table, move, moved] {
            (table.*move)();
            // An empty moved function is allowed and is simply skipped.
            if (moved)
                moved();
        });
    }
    // The stretch keeps the four buttons packed at the left.
    row->addStretch();
    return bar;
}

void placeUnderMain(QWidget* window, const QWidget* mainWindow) {
    // Without a main window, the window stays where it is.
    if (mainWindow)
        window->move(mainWindow->frameGeometry().topLeft() + QPoint(10, 50));
}
