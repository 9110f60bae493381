#include "sockets/system_calls.h"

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
    std::swap(calls, current());
    return calls;
}

namespace {
template <typename Call>
auto restarting(Call call)
{
    for (;;) {
        const auto result = call();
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
    const int moved = restarting([fd] { return ::fcntl(fd, F_DUPFD_CLOEXEC, 3); });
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
    const int result = current().connect(s, address, length);
    if (result != 0 && errno == EINTR)
        errno = EINPROGRESS;
    return result;
}

ssize_t send(int s, const void *data, size_t length, int flags)
{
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
    case EINTR: return 10004;
    case EBADF: return 10038; // an invalid handle is "not a socket" to the service
    case EACCES: return 10013;
    case EPERM: return 10013;
    case EFAULT: return 10014;
    case EINVAL: return 10022;
    case EMFILE: return 10024;
    case ENFILE: return 10024;
    case EWOULDBLOCK: return 10035;
    case EINPROGRESS: return 10036;
    case EALREADY: return 10037;
    case ENOTSOCK: return 10038;
    case EDESTADDRREQ: return 10039;
    case EMSGSIZE: return 10040;
    case EPROTOTYPE: return 10041;
    case ENOPROTOOPT: return 10042;
    case EPROTONOSUPPORT: return 10043;
    case ESOCKTNOSUPPORT: return 10044;
    case EOPNOTSUPP: return 10045;
    case EPFNOSUPPORT: return 10046;
    case EAFNOSUPPORT: return 10047;
    case EADDRINUSE: return 10048;
    case EADDRNOTAVAIL: return 10049;
    case ENETDOWN: return 10050;
    case ENETUNREACH: return 10051;
    case ENETRESET: return 10052;
    case ECONNABORTED: return 10053;
    case ECONNRESET: return 10054;
    case ENOBUFS: return 10055;
    case ENOMEM: return 10055;
    case EISCONN: return 10056;
    case ENOTCONN: return 10057;
    case ESHUTDOWN: return 10058;
    case ETOOMANYREFS: return 10059;
    case ETIMEDOUT: return 10060;
    case ECONNREFUSED: return 10061;
    case ELOOP: return 10062;
    case ENAMETOOLONG: return 10063;
    case EHOSTDOWN: return 10064;
    case EHOSTUNREACH: return 10065;
    case ENOTEMPTY: return 10066;
    case EUSERS: return 10068;
    case EDQUOT: return 10069;
    case ESTALE: return 10070;
    case EREMOTE: return 10071;
    default:
        // The service's catch-all: "the network subsystem has failed".
        return 10050;
    }
}

bool breaksConnection(int code)
{
    return code == 10053 || code == 10054 || code == 10060;
}

} // namespace sockets
