/*
 * Turns SIGTERM into a Qt signal: the handler writes a byte into one end of a socket pair, and a
 * QSocketNotifier on the other end drains it in the event loop and emits received.
 */
#include "termsignal.h"

#include <QSocketNotifier>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int g_sockets[2] = {-1, -1};

void onSignal(int) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(g_sockets[0], &byte, 1); // async-signal-safe
}

} // namespace

TermSignal::TermSignal(QObject* parent) : QObject(parent) {
    // On failure neither notifier nor handler is installed, so SIGTERM keeps its default action.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, g_sockets) != 0)
        return;
    m_notifier = new QSocketNotifier(g_sockets[1], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &TermSignal::readSignal);
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
}

TermSignal::~TermSignal() {
    if (!m_notifier)
        return;
    // A later SIGTERM is the default again: the program is past its normal end.
    ::signal(SIGTERM, SIG_DFL);
    ::close(g_sockets[0]);
    ::close(g_sockets[1]);
    g_sockets[0] = g_sockets[1] = -1;
}

void TermSignal::readSignal() {
    char buffer[16];
    // The socket is non-blocking, so the loop ends once drained; several signals before the
    // notifier fires give one emit.
    while (::read(g_sockets[1], buffer, sizeof buffer) > 0) {
    }
    emit received();
}
