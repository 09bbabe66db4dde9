/*
 * Holds the window behaviour the whole program shares, switched on once per run by install.
 * install puts in an application-wide event filter that turns F1 into opening the help page. The
 * same filter, when a dialog hides, activates the window it was shown over. The file also supplies
 * the program icon, rendered from an SVG resource, and helpers that fix a dialog's size, make text
 * red and bold, and give push buttons one look. The filter defers its actions to zero-delay timers
 * instead of acting inside the event.
 */
#include "conventions.h"

#include "common/desktop.h"
#include "common/messages.h"
#include "home.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QFontMetrics>
#include <QIcon>
#include <QKeyEvent>
#include <QLayout>
#include <QMainWindow>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QSvgRenderer>
#include <QTimer>
#include <QUrl>
#include <algorithm>

// The resource lives in a static library: its initialiser is linked only when something calls it.
static void initResources() {
    // The ":/icons" path can be read only after Q_INIT_RESOURCE has run, so programIcon calls this
    // on every call.
    Q_INIT_RESOURCE(velmora);
}

namespace conventions {

namespace {

// The main window, for dialogs shown without a parent.
QWidget* mainWindow() {
    // Returns the first visible QMainWindow among the top-level widgets, or null when none is
    // shown.
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (qobject_cast<QMainWindow*>(w) && w->isVisible())
            return w;
    }
    return nullptr;
}

class Filter final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // An application-level filter sees key presses for every object. F1 is taken only for
        // widgets. An auto-repeated F1 is swallowed without opening the help again, and a fresh
        // press opens it from a zero-delay timer, after this event is finished.
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_F1 &&
            watched->isWidgetType()) {
            // Consumed here, so that no parent sees the same press again.
            if (!static_cast<QKeyEvent*>(event)->isAutoRepeat())
                QTimer::singleShot(0, qApp, &openHelp);
            return true;
        }
        // Hide is never consumed: the false returned below lets the dialog handle it as usual.
        if (event->type() == QEvent::Hide) {
            if (auto* dialog = qobject_cast<QDialog*>(watched); dialog && dialog->isWindow())
                reactivate(dialog);
        }
        return false;
    }

private:
    static void reactivate(QDialog* dialog) {
        // A dialog without a parent falls back to the visible main window, which may also be null.
        QWidget* parent = dialog->parentWidget() ? dialog->parentWidget()->window() : mainWindow();
        // Both pointers become null if their widgets are deleted before the timer fires.
        QPointer<QWidget> target(parent);
        QPointer<QDialog> closed(dialog);
        QTimer::singleShot(0, qApp, [target, closed] {
            // When the timer fires, a modal dialog that is still open takes precedence. If that
            // modal widget is the closing dialog itself, the remembered window is used instead.
            // Nothing is activated when the closing dialog has become visible again.
            QWidget* next = QApplication::activeModalWidget();
            if (!next || next == closed)
                next = target;
            if (next && next->isVisible() && !(closed && closed->isVisible())) {
                next->activateWindow();
                next->raise();
            }
        });
    }
};

} // namespace

void openHelp() {
    const QString help = home::helpPage(QCoreApplication::applicationDirPath());
    if (!ui::openExternal(QUrl::fromLocalFile(help)))
        ui::error(QStringLiteral("A súgó nem nyitható meg: ") + QDir::toNativeSeparators(help));
}

void install(QApplication& app) {
    // The static pointer makes every later call return at once, so only one filter is ever
    // installed.
    static Filter* filter = nullptr;
    if (filter)
        return;
    filter = new Filter(&app);
    app.installEventFilter(filter);
    QApplication::setWindowIcon(programIcon());
}

QIcon programIcon() {
    initResources();
    // Drawn here rather than through an image plugin, which a machine may lack.
    QSvgRenderer svg(QStringLiteral(":/icons/velmora.svg"));
    QIcon icon;
    if (!svg.isValid())
        return icon;
    // The SVG is rendered separately into eight square pixmaps, from 16 to 256 pixels, and each is
    // added to the icon. An unreadable resource already returned an empty icon above.
    for (const int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        svg.render(&painter);
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

void fixedSize(QDialog* dialog) {
    // Activating the layout first makes sizeHint account for the widgets just added.
    if (QLayout* layout = dialog->layout())
        layout->activate();
    // Wide enough for the caption, which a window manager would otherwise cut.
    QFont titleFont = dialog->font();
    titleFont.setBold(true);
    // A bold caption 200 pixels wide gives 320, and the dialog is widened to 320 whenever its hint
    // and minimum are narrower.
    const int titleWidth = QFontMetrics(titleFont).horizontalAdvance(dialog->windowTitle()) + 120;
    QSize size = dialog->sizeHint().expandedTo(dialog->minimumSize());
    size.setWidth(std::max(size.width(), titleWidth));
    dialog->setFixedSize(size);
    // Only the title and the buttons the dialog had: a window manager shows no maximise button.
    Qt::WindowFlags flags = dialog->windowFlags();
    // Flags the caller has already customised are kept as they are; otherwise only a title and a
    // close button are requested.
    if (!(flags & Qt::CustomizeWindowHint))
        flags |= Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint;
    flags &= ~(Qt::WindowMaximizeButtonHint | Qt::WindowMinimizeButtonHint);
    dialog->setWindowFlags(flags | Qt::MSWindowsFixedSizeDialogHint);
}

void redBold(QWidget* widget) {
    QPalette p = widget->palette();
    p.setColor(QPalette::WindowText, Qt::red);
    p.setColor(QPalette::Text, Qt::red);
    widget->setPalette(p);
    QFont f = widget->font();
    f.setBold(true);
    widget->setFont(f);
}

void buttonLook(QAbstractButton* button) {
    button->setIcon(QIcon());
    // The button is at least 88 pixels wide, or its own hint width when that is larger.
    button->setMinimumWidth(std::max(88, button->sizeHint().width()));
}

} // namespace conventions
