#pragma once

#include <QApplication>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <functional>

namespace widgettest {

// The one QApplication of the test program, made by whichever test needs it first. It is never deleted:
// destroyed among the static objects at exit, after Qt's own globals, it would crash the test program.
inline QApplication& application() {
    static int argc = 1;
    static char name[] = "app_tests";
    static char* argv[] = {name, nullptr};
    if (!QApplication::instance()) {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        new QApplication(argc, argv);
    }
    return *qApp;
}

// Types like QTest::keyClicks, but also letters outside ASCII ("ő", "é"), which keyClicks cannot map to
// a key: those arrive as key events that carry the letter as their text, as a keyboard layout sends them.
inline void typeText(QWidget* widget, const QString& text) {
    for (QChar c : text) {
        if (c.unicode() < 0x80)
            QTest::keyClick(widget, c.toLatin1());
        else
            QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

// Runs `drive` on the modal window that the next exec() shows, then closes that window if `drive` left it
// open (a failed expectation), so that a broken test ends instead of waiting forever.
inline void onModal(std::function<void(QWidget*)> drive) {
    QTimer::singleShot(0, qApp, [drive] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal)
            return;
        drive(modal);
        if (QApplication::activeModalWidget() == modal)
            modal->close();
    });
}

// As onModal, for a modal window that opens after pending events were processed: waits for it.
inline void onModalWhenShown(std::function<void(QWidget*)> drive) {
    auto* timer = new QTimer(qApp);
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, qApp, [timer, drive] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal)
            return;
        timer->stop();
        timer->deleteLater();
        drive(modal);
        if (QApplication::activeModalWidget() == modal)
            modal->close();
    });
    timer->start();
}

} // namespace widgettest
