/*
 * Makes IPv4 TCP sockets on the loopback address, with ports in host byte order at the interface.
 * A descriptor that is returned belongs to the caller; on failure it is closed here and -1 comes
 * back instead. Listening and merely bound sockets ask for port 0, and boundPort() reads back the
 * port the kernel chose.
 */
#include "loopback/loopback_socket.h"

#include <arpa/inet.h>
#include <cerrno>
#include <sys/socket.h>
#include <unistd.h>

namespace loopback {

sockaddr_in address(quint16 port)
{
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
}

quint16 boundPort(int fd)
{
    sockaddr_in a{};
    socklen_t length = sizeof a;
    if (fd < 0 || ::getsockname(fd, reinterpret_cast<sockaddr *>(&a), &length) != 0)
        return 0;
    return ntohs(a.sin_port);
}

int listenOn(quint16 *port, int backlog, int flags)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | flags, 0);
    if (fd < 0)
        return -1;
    const sockaddr_in a = address(0);
    // The order matters: the port can be read only once bind has replaced 0 with a real one.
    if (::bind(fd, reinterpret_cast<const sockaddr *>(&a), sizeof a) != 0 || ::listen(fd, backlog) != 0
        || (*port = boundPort(fd)) == 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

int connectTo(quint16 port, int flags)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | flags, 0);
    if (fd < 0)
        return -1;
    const sockaddr_in a = address(port);
    // EINPROGRESS counts as success only for a non-blocking socket, whose handshake goes on after
    // the return.
    if (::connect(fd, reinterpret_cast<const sockaddr *>(&a), sizeof a) != 0
        && !((flags & SOCK_NONBLOCK) && errno == EINPROGRESS)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

int boundSocket()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_in a = address(0);
    if (fd >= 0 && ::bind(fd, reinterpret_cast<const sockaddr *>(&a), sizeof a) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

quint16 unusedPort()
{
    const int fd = boundSocket();
    const quint16 port = boundPort(fd);
    // Once closed, the port can be taken by another socket before the caller uses it;
    // boundSocket() keeps it reserved.
    if (fd >= 0)
        ::close(fd);
    return port;
}

void resetClose(int fd)
{
    if (fd < 0)
        return;
    const linger abortive{1, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &abortive, sizeof abortive);
    ::close(fd);
}

} // namespace loopback
