/*
 * Runs each of the three RUK imports with the main window as its host. A stack-local WindowHost
 * forwards status text to the given writer and progress counts to a status-bar progress bar. The
 * host is destroyed when the import returns, and the bar goes with it.
 */
#include "beolvmenu.h"

#include "backup/statusprogress.h"
#include "elszamolt.h"
#include "host.h"
#include "szerzodes.h"
#include "teljes.h"

#include <QMainWindow>
#include <QPointer>

namespace beolv {

namespace {

// The main window as an import sees it; the progress bar lives only as long as the command.
class WindowHost final : public Host {
public:
    WindowHost(QMainWindow* window, const StatusWriter& status)
        : m_window(window), m_status(status), m_progress(window, "haladas") {}
    WindowHost(const WindowHost&) = delete;
    WindowHost& operator=(const WindowHost&) = delete;

    void status(const QString& text) override {
        // An empty StatusWriter is allowed: the text is then dropped, because calling an empty
        // std::function would throw.
        if (m_status)
            m_status(text);
    }

    void progress(int done, int total) override { m_progress.show(done, total); }

private:
    QPointer<QMainWindow> m_window;
    StatusWriter m_status;
    backup::StatusProgress m_progress;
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
