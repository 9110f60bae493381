// A socket in blocking mode waits in a nested event loop: the window's
// messages, timers and other sockets' notifications go on meanwhile, and
// cancelBlockingCall() (the component's time-out, an abort) ends it.
#include "sockets/socket_service.h"

#include <QEventLoop>
#include <QObject>

namespace sockets {

struct SocketService::Wait {
    int socket = -1;
    bool ready = false;
    bool cancelled = false;
    QEventLoop loop;
    std::unique_ptr<QSocketNotifier> notifier;
};

int SocketService::waitFor(int s, QSocketNotifier::Type type)
{
    // One blocking call at a time.
    if (wait_)
        return WSAEINPROGRESS;
    Wait w;
    w.socket = s;
    w.notifier = std::make_unique<QSocketNotifier>(s, type);
    QObject::connect(w.notifier.get(), &QSocketNotifier::activated, &w.loop, [&w] {
        w.notifier->setEnabled(false);
        w.ready = true;
        w.loop.quit();
    });
    wait_ = &w;
    w.loop.exec();
    wait_ = nullptr;
    // A loop that returned for any other reason (the application is quitting)
    // counts as interrupted, so the caller never spins.
    return w.ready && !w.cancelled ? 0 : WSAEINTR;
}

bool SocketService::waitingOn(int s) const
{
    return wait_ && wait_->socket == s;
}

bool SocketService::isBlocking() const
{
    return wait_ && !wait_->cancelled;
}

int SocketService::cancelBlockingCall()
{
    if (!isBlocking())
        return fail(WSAEINVAL);
    wait_->cancelled = true;
    // Off at once: the handle may be closed before the loop gets to return.
    wait_->notifier->setEnabled(false);
    wait_->loop.quit();
    return 0;
}

} // namespace sockets
