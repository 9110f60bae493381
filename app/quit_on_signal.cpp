#include "app/quit_on_signal.h"

#include <QCoreApplication>
#include <QPointer>
#include <QSocketNotifier>
#include <QWidget>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {
// Write end of the self-pipe; the handler does nothing but write one byte.
volatile std::sig_atomic_t g_writeEnd = -1;

extern "C" void onTerminationSignal(int)
{
    const int savedErrno = errno;
    const char byte = 1;
    // A full pipe already holds a pending wake-up.
    [[maybe_unused]] const ssize_t written = ::write(g_writeEnd, &byte, 1);
    errno = savedErrno;
}

// Descriptors 0 to 2 belong to stdio even when the parent closed them: a
// pipe there would catch whatever is printed to stderr.
int awayFromStdio(int fd)
{
    if (fd > 2)
        return fd;
    const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
    ::close(fd);
    return moved;
}
} // namespace

void closeWindowOnTerminationSignals(QWidget *window)
{
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0)
        return; // the signals keep their default action
    const int readEnd = awayFromStdio(ends[0]);
    const int writeEnd = awayFromStdio(ends[1]);
    if (readEnd < 0 || writeEnd < 0)
        return;
    ::fcntl(readEnd, F_SETFL, O_NONBLOCK);
    ::fcntl(writeEnd, F_SETFL, O_NONBLOCK);
    g_writeEnd = writeEnd;

    auto *notifier = new QSocketNotifier(readEnd, QSocketNotifier::Read, QCoreApplication::instance());
    QPointer<QWidget> target(window);
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [readEnd, target] {
        char bytes[16];
        while (::read(readEnd, bytes, sizeof bytes) > 0) {
        }
        if (target)
            target->close();
        // Leaves every running loop, a modal box's too, so no box can hold
        // the program open; main then destroys the window.
        QCoreApplication::exit(0);
    });

    struct sigaction action = {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
}
