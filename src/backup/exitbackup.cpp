/*
 * When the settings keep at least one generation and a data directory is set, a generation of the
 * data is written at exit. A busy mark on the generations folder is held for the whole run. The
 * progress window is created only on the first progress callback and only under a QApplication, so
 * a run with nothing to write shows nothing. Errors are shown unless quiet is set.
 */
#include "exitbackup.h"

#include "generations.h"
#include "reminder.h"

#include "common/clock.h"
#include "common/messages.h"
#include "data/context.h"
#include "dbf/error.h"

#include <QApplication>
#include <QDateTime>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>
#include <QWidget>
#include <memory>
#include <optional>

namespace backup {

namespace {

// A small window of its own: the main window is gone by now.
class ExitProgress {
public:
    ExitProgress() {
        // Without a widget application (a console or test run) no window is made, and show does
        // nothing.
        if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
            return;
        m_window = std::make_unique<QWidget>(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
        m_window->setObjectName(QStringLiteral("kilepesMentes"));
        m_window->setWindowTitle(QStringLiteral("Velmora"));
        auto* layout = new QVBoxLayout(m_window.get());
        layout->addWidget(
            new QLabel(QStringLiteral("Az adatok biztonsági másolata készül, kis türelmet..."), m_window.get()));
        m_bar = new QProgressBar(m_window.get());
        m_bar->setObjectName(QStringLiteral("haladas"));
        m_bar->setRange(0, 1000);
        m_bar->setMinimumWidth(360);
        layout->addWidget(m_bar);
        m_window->show();
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }

    void show(qint64 done, qint64 total) {
        if (!m_bar || total <= 0)
            return;
        // The bar runs from 0 to 1000 and the value is computed in 64 bits before narrowing: 3 of
        // 8 gives 375.
        m_bar->setValue(int(done * 1000 / total));
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }

private:
    std::unique_ptr<QWidget> m_window;
    QProgressBar* m_bar = nullptr;
};

} // namespace

void generationAtExit(const Context& ctx, bool quiet) {
    const int keep = reminder::read(reminder::iniPath(ctx)).generations;
    if (keep <= 0 || ctx.kadat.isEmpty())
        return;
    const QString root = generations::folder(ctx.kadat);
    // A second start meanwhile waits for this mark to go.
    const generations::BusyMark mark(root);
    try {
        // Kept as an optional so the window is emplaced on the first progress callback.
        std::optional<ExitProgress> window; // shown only when there is a generation to write
        const QDateTime when(appclock::today(), QTime::currentTime());
        generations::atExit(ctx.kadat, keep, when, [&](qint64 done, qint64 total) {
            if (!window)
                window.emplace();
            window->show(done, total);
        });
    } catch (const dbf::Error& e) {
        if (!quiet)
            ui::error(QStringLiteral("A kilépéskori biztonsági másolat nem készült el!\r") + e.message());
    }
}

} // namespace backup
