/*
 * Plays the far end of TCP connections on the loopback address, either listening for them or
 * opening them itself. Sockets from acceptPending and connectTo go onto one stack, m_connections,
 * whose last entry is the current one: send, closeCurrent and resetCurrent act on it alone, while
 * drain reads from the whole stack. closeCurrent moves its socket to m_halfClosed, and resetAll
 * ends both lists with resets. acceptPending finds nothing until listen has succeeded.
 */
#include "fuzz/loopback_peer.h"

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

sockaddr_in loopback(quint16 port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

// SO_LINGER {on, 0}: the close sends a reset and leaves no TIME_WAIT behind,
// so thousands of runs never run out of ports.
void resetClose(int socket)
{
    const linger abortive{1, 0};
    ::setsockopt(socket, SOL_SOCKET, SO_LINGER, &abortive, sizeof abortive);
    ::close(socket);
}

} // namespace

quint16 boundPort(int socket)
{
    sockaddr_in address{};
    socklen_t length = sizeof address;
    // 0 stands for "no port": a negative descriptor, a failed query and a socket that is not bound
    // all give it.
    if (socket < 0 || ::getsockname(socket, reinterpret_cast<sockaddr *>(&address), &length) != 0)
        return 0;
    return ntohs(address.sin_port);
}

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
    // Bound but never listening, so a connect to this port is refused; holding the socket open
    // keeps the system from giving the port to another. Later calls return the same port.
    if (m_closed < 0) {
        m_closed = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const sockaddr_in address = loopback(0);
        if (m_closed >= 0)
            ::bind(m_closed, reinterpret_cast<const sockaddr *>(&address), sizeof address);
    }
    return boundPort(m_closed);
}

bool LoopbackPeer::listen()
{
    m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (m_listener < 0)
        return false;
    const sockaddr_in address = loopback(0);
    if (::bind(m_listener, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0
        || ::listen(m_listener, 64) != 0)
        return false;
    // Binding to port 0 lets the system choose, so the number is known only by asking afterwards.
    m_port = boundPort(m_listener);
    return m_port != 0;
}

void LoopbackPeer::connectTo(quint16 port)
{
    const int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (socket < 0)
        return;
    const sockaddr_in address = loopback(port);
    if (::connect(socket, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0) {
        if (errno != EINPROGRESS) {
            ::close(socket);
            return;
        }
        // Loopback completes the handshake almost at once; a full backlog does not.
        pollfd writable{socket, POLLOUT, 0};
        ::poll(&writable, 1, 1);
    }
    // Kept even if the handshake outlasts the 1 ms wait; the new socket becomes the current one.
    m_connections.push_back(socket);
}

void LoopbackPeer::acceptPending()
{
    if (m_listener < 0)
        return;
    // The listener does not block, so an empty queue makes accept4 fail and ends the loop.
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
    // Emptied so that a later call, the destructor's included, cannot close these descriptor
    // numbers twice.
    m_halfClosed.clear();
}
