/*
 * Passes each socket call through one replaceable table of functions and settles interrupted calls
 * on the way, so callers see a result or an errno they can act on. The table is looked up again
 * for each attempt, so a swap by setCalls() reaches even a call that is being retried. New
 * descriptors take one more step that lifts them off the standard streams. The table is shared by
 * the process and swapped without a lock, so swap it while no other thread makes calls.
 */
#include "sockets/system_calls.h"

#include "sockets/error_codes.h"

#include <cerrno>
#include <fcntl.h>
#include <utility>
#include <unistd.h>

namespace sockets::sys {

Calls systemCalls()
{
    Calls c;
    c.socket = ::socket;
    c.accept4 = ::accept4;
    c.bind = ::bind;
    c.listen = ::listen;
    c.connect = ::connect;
    c.send = ::send;
    c.recv = ::recv;
    c.shutdown = ::shutdown;
    c.setsockopt = ::setsockopt;
    c.getsockopt = ::getsockopt;
    c.close = ::close;
    return c;
}

namespace {
Calls &current()
{
    static Calls calls = systemCalls();
    return calls;
}
} // namespace

Calls setCalls(Calls calls)
{
    // The swap leaves the previous table in the parameter, so a caller can hand the result back
    // later to restore it.
    std::swap(calls, current());
    return calls;
}

namespace {
template <typename Call>
auto restarting(Call call)
{
    for (;;) {
        const auto result = call();
        // errno counts only after a failure, because a successful call may leave an old EINTR
        // standing.
        if (result >= 0 || errno != EINTR)
            return result;
    }
}

// The component uses 0 and -1 as "no socket", so a socket must never sit
// where a stale 0 could reach it; a program started with stdin closed
// would otherwise get its first socket there.
int aboveStdio(int fd)
{
    if (fd < 0 || fd > 2)
        return fd;
    // Takes the lowest free number from 3 up: with 3 and 4 in use, descriptor 0 becomes 5. The
    // duplicate shares the non-blocking mode, but close-on-exec belongs to each descriptor and has
    // to be asked for again.
    const int moved = restarting([fd] { return ::fcntl(fd, F_DUPFD_CLOEXEC, 3); });
    // close may overwrite errno, and the caller needs fcntl's reason when moved is -1. The low
    // descriptor is closed in either case, so a failure leaks nothing.
    const int saved = errno;
    ::close(fd);
    errno = saved;
    return moved;
}
} // namespace

int socket(int family, int type, int protocol)
{
    return aboveStdio(restarting([&] { return current().socket(family, type, protocol); }));
}

int accept(int s, sockaddr *peer, socklen_t *length)
{
    // The call overwrites *length with the address size, so each attempt must start from the
    // caller's full room again.
    const socklen_t room = length ? *length : 0;
    return aboveStdio(restarting([&] {
        if (length)
            *length = room;
        return current().accept4(s, peer, length, SOCK_NONBLOCK | SOCK_CLOEXEC);
    }));
}

int bind(int s, const sockaddr *address, socklen_t length)
{
    return restarting([&] { return current().bind(s, address, length); });
}

int listen(int s, int backlog)
{
    return restarting([&] { return current().listen(s, backlog); });
}

int connect(int s, const sockaddr *address, socklen_t length)
{
    // SocketService::connect() takes EINPROGRESS as a connect under way, so an interrupted one
    // follows the same path; repeating it could answer EALREADY instead.
    const int result = current().connect(s, address, length);
    if (result != 0 && errno == EINTR)
        errno = EINPROGRESS;
    return result;
}

ssize_t send(int s, const void *data, size_t length, int flags)
{
    // Only -1 is retried, when nothing was taken, so no byte goes out twice; a short count goes
    // back to the caller.
    return restarting([&] { return current().send(s, data, length, flags); });
}

ssize_t recv(int s, void *buffer, size_t length, int flags)
{
    return restarting([&] { return current().recv(s, buffer, length, flags); });
}

int shutdown(int s, int how)
{
    return restarting([&] { return current().shutdown(s, how); });
}

int setsockopt(int s, int level, int name, const void *value, socklen_t length)
{
    return restarting([&] { return current().setsockopt(s, level, name, value, length); });
}

int getsockopt(int s, int level, int name, void *value, socklen_t *length)
{
    const socklen_t room = *length;
    return restarting([&] {
        *length = room;
        return current().getsockopt(s, level, name, value, length);
    });
}

int close(int s)
{
    // Linux releases the descriptor even when close is interrupted; a
    // second close could hit a descriptor opened meanwhile.
    const int result = current().close(s);
    return result != 0 && errno == EINTR ? 0 : result;
}

} // namespace sockets::sys

namespace sockets {

int errnoToCode(int err)
{
    switch (err) {
    case EINTR: return WSAEINTR;
    case EBADF: return WSAENOTSOCK; // an invalid handle is "not a socket" to the service
    case EACCES: return WSAEACCES;
    case EPERM: return WSAEACCES;
    case EFAULT: return WSAEFAULT;
    case EINVAL: return WSAEINVAL;
    case EMFILE: return WSAEMFILE;
    case ENFILE: return WSAEMFILE;
    case EWOULDBLOCK: return WSAEWOULDBLOCK;
    case EINPROGRESS: return WSAEINPROGRESS;
    case EALREADY: return WSAEALREADY;
    case ENOTSOCK: return WSAENOTSOCK;
    case EDESTADDRREQ: return WSAEDESTADDRREQ;
    case EMSGSIZE: return WSAEMSGSIZE;
    case EPROTOTYPE: return WSAEPROTOTYPE;
    case ENOPROTOOPT: return WSAENOPROTOOPT;
    case EPROTONOSUPPORT: return WSAEPROTONOSUPPORT;
    case ESOCKTNOSUPPORT: return WSAESOCKTNOSUPPORT;
    case EOPNOTSUPP: return WSAEOPNOTSUPP;
    case EPFNOSUPPORT: return WSAEPFNOSUPPORT;
    case EAFNOSUPPORT: return WSAEAFNOSUPPORT;
    case EADDRINUSE: return WSAEADDRINUSE;
    case EADDRNOTAVAIL: return WSAEADDRNOTAVAIL;
    case ENETDOWN: return WSAENETDOWN;
    case ENETUNREACH: return WSAENETUNREACH;
    case ENETRESET: return WSAENETRESET;
    case ECONNABORTED: return WSAECONNABORTED;
    case ECONNRESET: return WSAECONNRESET;
    case ENOBUFS: return WSAENOBUFS;
    case ENOMEM: return WSAENOBUFS;
    case EISCONN: return WSAEISCONN;
    case ENOTCONN: return WSAENOTCONN;
    case ESHUTDOWN: return WSAESHUTDOWN;
    case ETOOMANYREFS: return WSAETOOMANYREFS;
    case ETIMEDOUT: return WSAETIMEDOUT;
    case ECONNREFUSED: return WSAECONNREFUSED;
    case ELOOP: return WSAELOOP;
    case ENAMETOOLONG: return WSAENAMETOOLONG;
    case EHOSTDOWN: return WSAEHOSTDOWN;
    case EHOSTUNREACH: return WSAEHOSTUNREACH;
    case ENOTEMPTY: return WSAENOTEMPTY;
    case EUSERS: return WSAEUSERS;
    case EDQUOT: return WSAEDQUOT;
    case ESTALE: return WSAESTALE;
    case EREMOTE: return WSAEREMOTE;
    // EPIPE lands here too and stays itself; SocketService::send() replaces it with the error that
    // broke the connection, or WSAESHUTDOWN.
    default:
        // An errno the service has no number for is reported as itself, so
        // the report says what really failed. No errno reaches 10000, and
        // none is 0: that would read as success.
        return err > 0 && err < kFirstErrorCode ? err : WSAENETDOWN;
    }
}

bool breaksConnection(int code)
{
    // Expects a code already mapped by errnoToCode(); a raw ECONNRESET would answer false.
    return code == WSAECONNABORTED || code == WSAECONNRESET || code == WSAETIMEDOUT;
}

} // namespace sockets
