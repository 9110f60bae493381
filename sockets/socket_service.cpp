// The socket calls: each checks the handle, makes its system call and keeps
// the per-socket state that readiness and re-arming depend on.
#include "sockets/socket_service.h"

#include <cerrno>
#include <netinet/in.h>
#include <netinet/tcp.h>

namespace sockets {

namespace {
// A peer whose machine has gone (its Wi-Fi lost, its lid closed) sends
// nothing, not even a reset. While we wait for it, the kernel asks it after
// kKeepIdleSeconds of silence, kKeepProbes times kKeepIntervalSeconds apart;
// bytes it never acknowledges are given up after kUnacknowledgedMs instead
// of the kernel's quarter of an hour. Either way the connection breaks with
// ETIMEDOUT, as a reset would, and nothing is added to the game's messages.
constexpr int kKeepIdleSeconds = 15;
constexpr int kKeepIntervalSeconds = 5;
constexpr int kKeepProbes = 4;
constexpr int kUnacknowledgedMs = (kKeepIdleSeconds + kKeepIntervalSeconds * kKeepProbes) * 1000;

// Best effort: a socket that refuses an option still carries a game.
void giveUpOnAVanishedPeer(int s)
{
    const int on = 1;
    sys::setsockopt(s, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on);
    sys::setsockopt(s, IPPROTO_TCP, TCP_KEEPIDLE, &kKeepIdleSeconds, sizeof kKeepIdleSeconds);
    sys::setsockopt(s, IPPROTO_TCP, TCP_KEEPINTVL, &kKeepIntervalSeconds, sizeof kKeepIntervalSeconds);
    sys::setsockopt(s, IPPROTO_TCP, TCP_KEEPCNT, &kKeepProbes, sizeof kKeepProbes);
    sys::setsockopt(s, IPPROTO_TCP, TCP_USER_TIMEOUT, &kUnacknowledgedMs, sizeof kUnacknowledgedMs);
}
} // namespace

int SocketService::bind(int s, const SocketAddress &address)
{
    State *st = find(s);
    if (!st)
        return SOCKET_ERROR;
    // Re-binding a port whose earlier connections still linger is allowed.
    const int on = 1;
    sys::setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (address.family() == AF_INET6) {
        const int off = 0;
        sys::setsockopt(s, IPPROTO_IPV6, IPV6_V6ONLY, &off, sizeof off);
    }
    if (sys::bind(s, address.data(), address.length) != 0)
        return fail(errnoToCode(errno));
    st->bound = true;
    return 0;
}

int SocketService::listen(int s, int backlog)
{
    State *st = find(s);
    if (!st)
        return SOCKET_ERROR;
    // Linux would quietly bind an unbound socket to a random port here.
    if (!st->bound)
        return fail(WSAEINVAL);
    if (sys::listen(s, backlog) != 0)
        return fail(errnoToCode(errno));
    st->listening = true;
    st->acceptArmed = true;
    update(s, *st);
    return 0;
}

int SocketService::accept(int s, SocketAddress *peer)
{
    State *st = find(s);
    if (!st)
        return INVALID_SOCKET;
    if (!st->listening)
        return fail(WSAEINVAL);
    SocketAddress from;
    int fd;
    for (;;) {
        from.length = sizeof from.storage;
        fd = sys::accept(s, from.data(), &from.length);
        if (fd >= 0 || errno != EWOULDBLOCK || !st->blocking)
            break;
        if (const int code = waitFor(s, QSocketNotifier::Read))
            return fail(code);
        if (!(st = find(s)))
            return INVALID_SOCKET;
    }
    const int err = fd < 0 ? errno : 0;
    const int code = fd < 0 ? errnoToCode(err) : 0;
    st->acceptArmed = true; // accept re-arms FD_ACCEPT, successful or not
    // The joiner is still waiting and the listener still readable: watching
    // it now would announce the same joiner again at once, for ever.
    if (err == EMFILE || err == ENFILE || err == ENOBUFS || err == ENOMEM)
        pauseAccepting(s, *st);
    else if (fd >= 0)
        resumeAccepting(s, *st); // taken by a call of the owner's own: there is room again
    update(s, *st);
    if (fd < 0)
        return fail(code);
    if (peer)
        *peer = from;
    giveUpOnAVanishedPeer(fd);
    State accepted;
    accepted.owner = st->owner;
    accepted.blocking = st->blocking;
    accepted.connected = true;
    const Registration *inherited = st->registration.get();
    QObject *target = inherited ? inherited->target.data() : nullptr;
    const int mask = inherited ? inherited->mask : 0;
    State &added = sockets_[fd] = std::move(accepted);
    if (inherited && target) {
        added.registration = std::make_unique<Registration>();
        added.registration->target = target;
        added.registration->mask = mask;
        added.registration->generation = nextGeneration_++;
        if (mask & FD_WRITE)
            post(fd, added, FD_WRITE, 0);
        update(fd, added);
    }
    return fd;
}

int SocketService::connect(int s, const SocketAddress &address)
{
    State *st = find(s);
    if (!st)
        return SOCKET_ERROR;
    if (st->connected)
        return fail(WSAEISCONN);
    if (st->connecting)
        return fail(WSAEALREADY);
    if (st->listening)
        return fail(WSAEINVAL);
    giveUpOnAVanishedPeer(s);
    if (sys::connect(s, address.data(), address.length) != 0 && errno != EINPROGRESS)
        return fail(errnoToCode(errno));
    st->connecting = true;
    if (st->registration) {
        // The outcome arrives as FD_CONNECT, even when it was immediate.
        update(s, *st);
        return fail(WSAEWOULDBLOCK);
    }
    if (!st->blocking) {
        // Unregistered and non-blocking: nobody listens for the outcome.
        return fail(WSAEWOULDBLOCK);
    }
    if (const int code = waitFor(s, QSocketNotifier::Write))
        return fail(code);
    if (!(st = find(s)))
        return SOCKET_ERROR;
    st->connecting = false;
    int error = 0;
    socklen_t length = sizeof error;
    sys::getsockopt(s, SOL_SOCKET, SO_ERROR, &error, &length);
    if (error != 0)
        return fail(errnoToCode(error));
    st->connected = true;
    return 0;
}

int SocketService::send(int s, const char *data, int length, int flags)
{
    State *st = find(s);
    if (!st)
        return SOCKET_ERROR;
    if (st->sendShut)
        return fail(WSAESHUTDOWN);
    if (length < 0)
        return fail(WSAEINVAL);
    // A registered connection keeps its bytes in order: behind a queue,
    // new text joins the queue.
    const bool queueing = !st->blocking && st->registration && (st->connected || st->connecting);
    const qsizetype queued = st->unsent.size() - st->unsentFrom;
    if (queueing && queued > 0) {
        if (queued + length > kSendQueueLimit)
            return fail(WSAENOBUFS);
        st->unsent.append(data, length);
        return length;
    }
    int sent = 0;
    for (;;) {
        // MSG_NOSIGNAL: a peer that reset must never end the program.
        const ssize_t n = sys::send(s, data + sent, size_t(length - sent), flags | MSG_NOSIGNAL);
        if (n >= 0)
            sent += int(n);
        if (n >= 0 && (sent == length || (!st->blocking && !queueing)))
            return sent;
        if (n >= 0 || errno == EWOULDBLOCK) {
            if (queueing) {
                if (length - sent > kSendQueueLimit)
                    return fail(WSAENOBUFS);
                st->unsent.append(data + sent, length - sent);
                st->writeArmed = true; // FD_WRITE again once the queue is out
                update(s, *st);
                return length;
            }
            if (st->blocking) {
                if (const int code = waitFor(s, QSocketNotifier::Write))
                    return fail(code);
                if (!(st = find(s)))
                    return SOCKET_ERROR;
                continue;
            }
        }
        int code = errnoToCode(errno);
        if (errno == EPIPE)
            code = st->brokenBy ? st->brokenBy : WSAESHUTDOWN;
        if (breaksConnection(code))
            st->brokenBy = code;
        if (code == WSAEWOULDBLOCK) {
            // FD_WRITE again once there is room.
            st->writeArmed = true;
            update(s, *st);
        }
        return fail(code);
    }
}

int SocketService::recv(int s, char *buffer, int length, int flags)
{
    State *st = find(s);
    if (!st)
        return SOCKET_ERROR;
    if (length <= 0) {
        // An empty or negative stream receive is refused.
        rearmRead(s);
        return fail(WSAEINVAL);
    }
    for (;;) {
        const ssize_t n = sys::recv(s, buffer, size_t(length), flags | MSG_DONTWAIT);
        if (n >= 0) {
            rearmRead(s);
            return int(n);
        }
        if (errno == EWOULDBLOCK && st->blocking) {
            if (const int code = waitFor(s, QSocketNotifier::Read))
                return fail(code);
            if (!(st = find(s)))
                return SOCKET_ERROR;
            continue;
        }
        const int code = errnoToCode(errno);
        if (breaksConnection(code))
            st->brokenBy = code;
        rearmRead(s);
        return fail(code);
    }
}

int SocketService::shutdown(int s, int how)
{
    State *st = find(s);
    if (!st)
        return SOCKET_ERROR;
    int result = 0;
    switch (how) {
    case 0:
        result = sys::shutdown(s, SHUT_RD);
        st->receiveShut = true;
        break;
    case 1:
        result = sys::shutdown(s, SHUT_WR);
        st->sendShut = true;
        break;
    case 2:
        // Both ways, but the FIN is left to the close: an abortive close
        // that follows must reach the peer as a reset alone, not as a clean
        // end of stream that the reset then chases.
        result = sys::shutdown(s, SHUT_RD);
        st->receiveShut = true;
        st->sendShut = true;
        break;
    default:
        return fail(WSAEINVAL);
    }
    update(s, *st);
    return result == 0 ? 0 : fail(errnoToCode(errno));
}

int SocketService::setLinger(int s, quint16 onOff, quint16 seconds)
{
    if (!find(s))
        return SOCKET_ERROR;
    const linger value{onOff, seconds};
    if (sys::setsockopt(s, SOL_SOCKET, SO_LINGER, &value, sizeof value) != 0)
        return fail(errnoToCode(errno));
    return 0;
}

int SocketService::ioctlFionbio(int s, unsigned long nonBlocking)
{
    State *st = find(s);
    if (!st)
        return SOCKET_ERROR;
    // A registered socket can't be made blocking.
    if (nonBlocking == 0 && st->registration)
        return fail(WSAEINVAL);
    st->blocking = nonBlocking == 0;
    return 0;
}

} // namespace sockets
