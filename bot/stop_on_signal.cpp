/*
 * The signal handler only writes a byte to a pipe; a notifier on the read end then calls stop from
 * the event loop, where ordinary code may run.
 */
#include "bot/stop_on_signal.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace bot {

namespace {
volatile std::sig_atomic_t g_writeEnd = -1;

extern "C" void onTerminationSignal(int)
{
    const int savedErrno = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(g_writeEnd, &byte, 1); // a full pipe already wakes us
    errno = savedErrno;
}
} // namespace

void stopOnTerminationSignals(std::function<void()> stop)
{
    int ends[2];
    // Non-blocking keeps a full pipe from stalling the handler and lets the drain loop end.
    if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0)
        return; // the signals keep their default action
    // Set before the handlers are installed, so none writes to -1.
    g_writeEnd = ends[1];
    auto *notifier = new QSocketNotifier(ends[0], QSocketNotifier::Read, QCoreApplication::instance());
    const int readEnd = ends[0];
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [readEnd, stop] {
        char bytes[16];
        // Bytes left unread would activate the notifier again.
        while (::read(readEnd, bytes, sizeof bytes) > 0) {
        }
        stop();
    });
    struct sigaction action {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int sig : {SIGINT, SIGTERM, SIGHUP})
        ::sigaction(sig, &action, nullptr);
}

} // namespace bot
