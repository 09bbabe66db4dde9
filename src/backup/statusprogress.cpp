/*
 * Shows a long command's progress in a bar that the first show() call adds to the main window's
 * status bar, and deletes that bar with this object; without a window every call does nothing.
 */
#include "statusprogress.h"

#include <QCoreApplication>
#include <QMainWindow>
#include <QProgressBar>
#include <QStatusBar>
#include <algorithm>

namespace backup {

StatusProgress::StatusProgress(QMainWindow* window, const char* objectName)
    : m_window(window), m_objectName(objectName) {}

// m_bar is a QPointer, so data() is null when the bar already went down with the window, and
// deleting null does nothing.
StatusProgress::~StatusProgress() {
    delete m_bar.data();
}

void StatusProgress::show(int done, int total) {
    if (!m_window)
        return;
    if (!m_bar) {
        m_bar = new QProgressBar(m_window->statusBar());
        m_bar->setObjectName(QString::fromLatin1(m_objectName));
        m_bar->setMaximumWidth(200);
        m_window->statusBar()->addPermanentWidget(m_bar);
    }
    m_bar->setVisible(total > 0);
    // The maximum is kept at least 1, so a total of 0 never gives an empty range.
    m_bar->setRange(0, std::max(total, 1));
    m_bar->setValue(done);
    // User input stays queued, so the bar repaints but no click or key can start another command
    // in the middle of this one.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

} // namespace backup
