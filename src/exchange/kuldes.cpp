#include "exchange/kuldes.h"

#include "exchange/kuldfolyamat.h"
#include "exchange/szweb.h"

#include "backup/statusprogress.h"

#include <QApplication>
#include <QCoreApplication>
#include <QLabel>
#include <QMainWindow>
#include <QPointer>
#include <QStatusBar>
#include <QWidget>

namespace kuldes {

namespace {

// The main window: the sheets window's owner, or the application's main window.
QMainWindow* foablak(QWidget* lapok) {
    for (QWidget* w = lapok; w; w = w->parentWidget()) {
        if (auto* main = qobject_cast<QMainWindow*>(w))
            return main;
    }
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* main = qobject_cast<QMainWindow*>(w))
            return main;
    }
    return nullptr;
}

// The sheets window and the main window as the dispatch sees them; the progress bar beside the status
// panels lives only as long as the dispatch.
class WindowHost final : public Host {
public:
    WindowHost(Context& ctx, QWidget* lapok)
        : m_ctx(ctx), m_lapok(lapok), m_main(foablak(lapok)), m_progress(m_main, "kuldHaladas") {}
    WindowHost(const WindowHost&) = delete;
    WindowHost& operator=(const WindowHost&) = delete;

    void status(const QString& text) override {
        if (m_main) {
            if (auto* panel = m_main->statusBar()->findChild<QLabel*>(QStringLiteral("Panel0")))
                panel->setText(text);
        }
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }

    void progress(int done, int total) override { m_progress.show(done, total); }

    bool ejelentes() override { return szweb::megnyit(m_ctx, m_lapok, QStringLiteral("E")); }

    void bezar() override {
        if (m_lapok)
            m_lapok->close();
    }

private:
    Context& m_ctx;
    QPointer<QWidget> m_lapok;
    QPointer<QMainWindow> m_main;
    backup::StatusProgress m_progress;
};

} // namespace

bool kuldClick(Context& ctx, QWidget* lapok) {
    WindowHost host(ctx, lapok);
    return kuld(ctx, host);
}

} // namespace kuldes
