/*
 * Gives tests plain sockets beneath Qt, for cases where the exact reads, writes and closes matter.
 * StalledListener keeps a port whose queue is filled and never accepted from, while RawPeer is a
 * client that gathers bytes whenever poll() runs. Its waits call poll() on each check, so nothing
 * is read between them.
 */
#include "support/raw_peer.h"

#include "loopback/loopback_socket.h"
#include "support/wait.h"

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace sockettest {

StalledListener::StalledListener()
{
    quint16 port = 0;
    m_fd = loopback::listenOn(&port, 0);
    if (m_fd < 0)
        return;
    // A queue of length 0 still holds a connection or two: fill it.
    for (int &filler : m_fillers)
        filler = loopback::connectTo(port, SOCK_NONBLOCK);
    // The fillers connect without blocking, since one that finds the queue full would otherwise
    // hold up the constructor.
    m_port = port;
}

StalledListener::~StalledListener()
{
    for (const int filler : m_fillers)
        rawClose(filler);
    rawClose(m_fd);
}

int rawConnect(quint16 port)
{
    return loopback::connectTo(port);
}

QByteArray rawRead(int fd, int timeoutMs)
{
    QByteArray got;
    pollfd p{fd, POLLIN, 0};
    // A timeout gives an empty result, just as a closed connection does below.
    if (::poll(&p, 1, timeoutMs) <= 0)
        return got;
    char buffer[65536];
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
    if (n > 0)
        got.append(buffer, n);
    return got;
}

bool rawSend(int fd, const QByteArray &bytes)
{
    // A partial write counts as failure. MSG_NOSIGNAL turns a write to a closed connection into an
    // error instead of a SIGPIPE that would end the test.
    return ::send(fd, bytes.constData(), size_t(bytes.size()), MSG_NOSIGNAL) == bytes.size();
}

void rawClose(int fd)
{
    if (fd >= 0)
        ::close(fd);
}

RawPeer::RawPeer(quint16 port) : m_fd(rawConnect(port))
{
    // Set after the blocking connect, so that poll() can read until nothing is left without
    // hanging.
    if (m_fd >= 0)
        ::fcntl(m_fd, F_SETFL, ::fcntl(m_fd, F_GETFL) | O_NONBLOCK);
}

RawPeer::~RawPeer()
{
    rawClose(m_fd);
}

void RawPeer::send(const QByteArray &bytes)
{
    if (m_fd >= 0)
        (void)::send(m_fd, bytes.constData(), size_t(bytes.size()), MSG_NOSIGNAL);
}

bool RawPeer::poll()
{
    // With no descriptor this reports closed, so waitClosed() succeeds at once after a failed
    // connect.
    if (m_fd < 0 || m_closed)
        return true;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::recv(m_fd, buffer, sizeof buffer, 0);
        if (n > 0) {
            received.append(buffer, int(n));
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        // An orderly close and errors such as a reset both end the connection here; having nothing
        // to read yet does not.
        if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK))
            m_closed = true;
        return m_closed;
    }
}

bool RawPeer::waitFor(const QByteArray &bytes, int ms)
{
    return waitUntil([&] {
        poll();
        return received.contains(bytes);
    }, ms);
}

bool RawPeer::waitClosed(int ms)
{
    return waitUntil([&] { return poll(); }, ms);
}

} // namespace sockettest
