#include "windowparts.h"

#include "dbf/table.h"

#include <QApplication>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace masterdata::parts {

QPushButton* button(QWidget* parent, const char* name, const QString& caption, const QString& hint) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setToolTip(hint);
    b->setStatusTip(hint);
    b->setAutoDefault(false);
    b->setMinimumWidth(std::max(88, b->sizeHint().width()));
    return b;
}

void FreeLater::operator()(QObject* window) const {
    QTimer::singleShot(0, window, &QObject::deleteLater);
}

void fixedDialog(QWidget* dialog, bool closeButton) {
    Qt::WindowFlags flags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    if (closeButton)
        flags |= Qt::WindowCloseButtonHint;
    dialog->setWindowFlags(flags);
}

QWidget* navigator(QWidget* parent, dbf::Table& table, std::function<void()> moved) {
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
        b->setStatusTip(QString::fromUtf8(n.hint));
        b->setAutoRaise(true);
        b->setFocusPolicy(Qt::NoFocus);
        row->addWidget(b);
        const auto move = n.move;
        QObject::connect(b, &QToolButton::clicked, bar, [&table, move, moved] {
            (table.*move)();
            if (moved)
                moved();
        });
    }
    row->addStretch();
    return bar;
}

QHBoxLayout* listWithButtons(QWidget* list, std::initializer_list<QPushButton*> buttons, QPushButton* leave) {
    auto* side = new QVBoxLayout;
    for (QPushButton* b : buttons)
        side->addWidget(b);
    side->addStretch(1);
    side->addWidget(leave);
    auto* row = new QHBoxLayout;
    row->addWidget(list, 1);
    row->addLayout(side);
    return row;
}

void widthOfEntry(QHBoxLayout* top, QWidget* list, QWidget* entry) {
    entry->ensurePolished();
    list->ensurePolished();
    const int missing = entry->sizeHint().width() - top->sizeHint().width();
    if (missing > 0)
        list->setMinimumWidth(list->minimumWidth() + missing);
}

namespace {

// Moves the cursor of a masked edit back to its first blank after a click that left it further on.
class MaskClick final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // After the press has put the cursor where the mouse was; a drag that selected text is left alone.
        if (event->type() == QEvent::MouseButtonRelease &&
            static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            auto* edit = static_cast<QLineEdit*>(watched);
            const int blank = firstBlank(*edit);
            if (blank >= 0 && edit->cursorPosition() > blank && !edit->hasSelectedText() && !edit->isReadOnly())
                edit->setCursorPosition(blank);
        }
        return false;
    }

private:
    static int firstBlank(const QLineEdit& edit) {
        // The blank character follows the mask's last ';' (a space when none is given).
        const QString mask = edit.inputMask();
        const qsizetype semicolon = mask.lastIndexOf(u';');
        const QChar blank = semicolon >= 0 && semicolon + 1 < mask.size() ? mask.at(semicolon + 1) : QChar(u' ');
        return int(edit.displayText().indexOf(blank));
    }
};

} // namespace

void setMask(QLineEdit* edit, const QString& mask) {
    edit->setInputMask(mask);
    // Once per edit: a line edit has other QObject children, so the filter is known by its name.
    const QString name = QStringLiteral("maskClick");
    if (!edit->findChild<QObject*>(name, Qt::FindDirectChildrenOnly)) {
        auto* filter = new MaskClick(edit);
        filter->setObjectName(name);
        edit->installEventFilter(filter);
    }
}

void setEnabled(std::initializer_list<QWidget*> widgets, bool on) {
    for (QWidget* w : widgets)
        w->setEnabled(on);
}

bool leavesForField(const QEvent* focusOut, const QWidget* window, const QWidget* cancel) {
    const auto reason = static_cast<const QFocusEvent*>(focusOut)->reason();
    const QWidget* next = QApplication::focusWidget();
    return reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason && next && next != cancel &&
           next->window() == window;
}

void placeBelowMain(QWidget* window) {
    if (QWidget* parent = window->parentWidget())
        window->move(parent->window()->frameGeometry().topLeft() + QPoint(10, 50));
}

void placeBelowPeriodLine(QWidget* window) {
    QWidget* parent = window->parentWidget();
    if (!parent)
        return;
    const QWidget* main = parent->window();
    while (main->parentWidget())
        main = main->parentWidget()->window();
    const QWidget* id = main->findChild<QWidget*>(QStringLiteral("ID"));
    const QWidget* line = id ? id->parentWidget() : nullptr;
    const int below =
        line && line->isVisible() ? line->mapToGlobal(QPoint(0, line->height())).y() + 4 : main->geometry().top();
    // The frame around the client area: the main window's until this window has a taller one of its own.
    // Both are known only once the window manager has framed them; unframed, they count as none.
    const QPoint mainFrame = main->geometry().topLeft() - main->frameGeometry().topLeft();
    const QPoint ownFrame = window->geometry().topLeft() - window->frameGeometry().topLeft();
    const QPoint frame(std::max(mainFrame.x(), ownFrame.x()), std::max(mainFrame.y(), ownFrame.y()));
    const QPoint client(main->frameGeometry().left() + 10 + frame.x(), below + frame.y());
    // move() takes the corner of the frame and finds the client area through the frame known at the time;
    // a window not yet framed would land as much higher as its title bar is tall.
    window->move(client - ownFrame);
}

bool removeAndPack(dbf::Table& table, uint32_t recno) {
    try {
        if (!table.gotoBookmark(recno))
            return false;
        table.remove();
        table.pack();
        table.first();
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace masterdata::parts
