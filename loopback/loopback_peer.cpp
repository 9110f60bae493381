/*
 * Keeps accepted and outgoing connections in one list, whose back entry is the one that sending,
 * closing and resetting act on. A half-closed descriptor moves to a second list, so that it is no
 * longer current but resetAll() still closes it. acceptPending() finds nothing until listen() has
 * succeeded, while connectTo() needs no listener.
 */
#include "loopback/loopback_peer.h"

#include "loopback/loopback_socket.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

using loopback::resetClose;

LoopbackPeer::~LoopbackPeer()
{
    resetAll();
    if (m_listener >= 0)
        ::close(m_listener);
    if (m_closed >= 0)
        ::close(m_closed);
}

quint16 LoopbackPeer::holdClosedPort()
{
    // Made on the first call and kept, so repeated calls name the same port. If boundSocket()
    // fails, m_closed stays -1, the result is 0 and the next call tries again.
    if (m_closed < 0)
        m_closed = loopback::boundSocket();
    return loopback::boundPort(m_closed);
}

bool LoopbackPeer::listen()
{
    m_listener = loopback::listenOn(&m_port, 64, SOCK_NONBLOCK);
    return m_listener >= 0;
}

void LoopbackPeer::connectTo(quint16 port)
{
    const int socket = loopback::connectTo(port, SOCK_NONBLOCK);
    if (socket < 0)
        return;
    // Loopback completes the handshake almost at once; a full backlog does not.
    pollfd writable{socket, POLLOUT, 0};
    ::poll(&writable, 1, 1);
    m_connections.push_back(socket);
}

void LoopbackPeer::acceptPending()
{
    if (m_listener < 0)
        return;
    // The listener is non-blocking, so accept4 fails once no connection is pending, and that ends
    // the loop.
    for (;;) {
        const int socket = ::accept4(m_listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (socket < 0)
            return;
        m_connections.push_back(socket);
    }
}

void LoopbackPeer::send(const QByteArray &bytes)
{
    if (m_connections.empty() || bytes.isEmpty())
        return;
    (void)::send(m_connections.back(), bytes.constData(), size_t(bytes.size()), MSG_NOSIGNAL | MSG_DONTWAIT);
}

void LoopbackPeer::drain()
{
    char buffer[16384];
    // Half-closed connections are not in this list, so nothing is read from them any more.
    for (const int socket : m_connections)
        while (::recv(socket, buffer, sizeof buffer, MSG_DONTWAIT) > 0) {
        }
}

void LoopbackPeer::closeCurrent()
{
    if (m_connections.empty())
        return;
    // The copy sees a clean close; the descriptor is reset with the others
    // later, so the peer's side never waits in TIME_WAIT either.
    ::shutdown(m_connections.back(), SHUT_WR);
    m_halfClosed.push_back(m_connections.back());
    m_connections.pop_back();
}

void LoopbackPeer::resetCurrent()
{
    if (m_connections.empty())
        return;
    resetClose(m_connections.back());
    m_connections.pop_back();
}

void LoopbackPeer::resetAll()
{
    while (!m_connections.empty())
        resetCurrent();
    for (const int socket : m_halfClosed)
        resetClose(socket);
    m_halfClosed.clear();
}
