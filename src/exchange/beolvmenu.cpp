#include "beolvmenu.h"

#include "elszamolt.h"
#include "host.h"
#include "szerzodes.h"
#include "teljes.h"

#include <QCoreApplication>
#include <QMainWindow>
#include <QPointer>
#include <QProgressBar>
#include <QStatusBar>
#include <algorithm>

namespace beolv {

namespace {

// The main window as an import sees it; the progress bar lives only as long as the command.
class WindowHost final : public Host {
public:
    WindowHost(QMainWindow* window, const StatusWriter& status) : m_window(window), m_status(status) {}
    ~WindowHost() override { delete m_bar.data(); }
    WindowHost(const WindowHost&) = delete;
    WindowHost& operator=(const WindowHost&) = delete;

    void status(const QString& text) override {
        if (m_status)
            m_status(text);
    }

    void progress(int done, int total) override {
        if (!m_window)
            return;
        if (!m_bar) {
            m_bar = new QProgressBar(m_window->statusBar());
            m_bar->setObjectName(QStringLiteral("haladas"));
            m_bar->setMaximumWidth(200);
            m_window->statusBar()->addPermanentWidget(m_bar);
        }
        m_bar->setVisible(total > 0);
        m_bar->setRange(0, std::max(total, 1));
        m_bar->setValue(done);
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }

private:
    QPointer<QMainWindow> m_window;
    StatusWriter m_status;
    QPointer<QProgressBar> m_bar;
};

} // namespace

void elszamoltLapok(Context& ctx, QMainWindow* window, const StatusWriter& status) {
    WindowHost host(window, status);
    ElszmolsilapokbeolvassaRUKtl(ctx, host);
}

void szerzodesek(Context& ctx, QMainWindow* window, const StatusWriter& status) {
    WindowHost host(window, status);
    SzerzdsekbeolvassaRUKtl(ctx, host);
}

void teljesAdatallomany(Context& ctx, QMainWindow* window, const StatusWriter& status) {
    WindowHost host(window, status);
    Teljesadatllomnybeolvassa(ctx, host);
}

} // namespace beolv
