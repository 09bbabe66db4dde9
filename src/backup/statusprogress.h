#pragma once

#include <QPointer>

class QMainWindow;
class QProgressBar;

namespace backup {

// A long command's progress bar beside the main window's status panels. It is made on the first step
// and lives only as long as this object, i.e. the command; without a window nothing is shown.
class StatusProgress {
public:
    StatusProgress(QMainWindow* window, const char* objectName);
    ~StatusProgress();
    StatusProgress(const StatusProgress&) = delete;
    StatusProgress& operator=(const StatusProgress&) = delete;

    // Shows `done` of `total` (hidden while total is 0) and lets the window repaint, not take input.
    void show(int done, int total);

private:
    QPointer<QMainWindow> m_window;
    const char* m_objectName;
    QPointer<QProgressBar> m_bar;
};

} // namespace backup
