#pragma once

#include <QObject>

class QSocketNotifier;

// SIGTERM (a session logout, a shutdown) brought to the event loop: the signal handler only writes a byte
// to a socket, and the notifier on its other end emits `received` on the main thread, so that the program
// ends through its normal end. One instance per process.
class TermSignal : public QObject {
    Q_OBJECT
public:
    explicit TermSignal(QObject* parent = nullptr);
    ~TermSignal() override;

signals:
    void received();

private:
    void readSignal();

    QSocketNotifier* m_notifier = nullptr;
};
