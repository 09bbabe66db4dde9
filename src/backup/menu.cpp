/*
 * Connects the three Szervíz menu commands to the backup routines. Each command builds a
 * WindowHost on the stack, passes it to Ments, Visszatlts or exitQuestion, and the host is
 * destroyed when that call returns. WindowHost sends status text to the caller's writer, shows
 * progress through a StatusProgress created on the main window, and gets a restore source from
 * Tviszv::choose for ctx.mentdir.
 */
#include "menu.h"

#include "backup.h"
#include "statusprogress.h"
#include "viszval.h"

#include "data/context.h"

#include <QMainWindow>

namespace backup {

namespace {

// The main window as the backup sees it; the progress bar lives only as long as the command.
class WindowHost final : public Host {
public:
    WindowHost(Context& ctx, QMainWindow* window, const StatusWriter& status)
        : m_ctx(ctx), m_window(window), m_status(status), m_progress(window, "haladas") {}
    WindowHost(const WindowHost&) = delete;
    WindowHost& operator=(const WindowHost&) = delete;

    void status(const QString& text) override {
        // An empty StatusWriter is allowed; status text is then dropped.
        if (m_status)
            m_status(text);
    }

    void progress(int done, int total) override { m_progress.show(done, total); }

    // The choice starts from the backup folder in ctx.mentdir, with the main window passed as the
    // parent.
    RestoreSource restoreSource() override { return Tviszv::choose(m_ctx.mentdir, m_window); }

private:
    Context& m_ctx;
    QMainWindow* m_window;
    StatusWriter m_status;
    StatusProgress m_progress;
};

} // namespace

void mentes(Context& ctx, QMainWindow* window, const StatusWriter& status) {
    WindowHost host(ctx, window, status);
    Ments(ctx, host);
}

void visszatoltes(Context& ctx, QMainWindow* window, const StatusWriter& status) {
    WindowHost host(ctx, window, status);
    Visszatlts(ctx, host);
}

void kilepesKerdes(Context& ctx, QMainWindow* window, const StatusWriter& status) {
    WindowHost host(ctx, window, status);
    exitQuestion(ctx, host);
}

} // namespace backup
