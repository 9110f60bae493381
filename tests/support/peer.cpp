#include "support/peer.h"

#include "support/wait.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

// QTcpSocket reports a reset just like a clean close. The kernel tells them
// apart: a second descriptor keeps the socket alive when Qt closes its own,
// and a reset leaves it CLOSED where a clean close leaves it in CLOSE_WAIT.
// The probe is let go as soon as the connection ends, and before this side
// closes or resets it itself, so it never holds back a FIN or a reset.

ScriptedPeer::ScriptedPeer() = default;

ScriptedPeer::~ScriptedPeer()
{
    releaseProbe();
    if (m_socket)
        m_socket->abort();
}

bool ScriptedPeer::listen(quint16 port)
{
    m_server = std::make_unique<QTcpServer>();
    connect(m_server.get(), &QTcpServer::newConnection, this, [this] {
        if (!m_socket)
            adopt(m_server->nextPendingConnection());
    });
    return m_server->listen(QHostAddress::LocalHost, port);
}

bool ScriptedPeer::connectTo(quint16 port)
{
    auto *socket = new QTcpSocket(this);
    adopt(socket);
    socket->connectToHost(QHostAddress::LocalHost, port);
    return socket->waitForConnected(5000);
}

void ScriptedPeer::adopt(QTcpSocket *socket)
{
    m_socket = socket;
    socket->setParent(this);
    connect(socket, &QTcpSocket::connected, this, [this] { holdProbe(); });
    connect(socket, &QTcpSocket::readyRead, this, [this] { received += m_socket->readAll(); });
    connect(socket, &QTcpSocket::disconnected, this, [this] {
        m_disconnected = true;
        releaseProbe();
    });
    connect(socket, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError error) {
        if (error == QAbstractSocket::RemoteHostClosedError || error == QAbstractSocket::NetworkError) {
            m_disconnected = true;
            releaseProbe();
        }
    });
    if (socket->state() == QAbstractSocket::ConnectedState)
        holdProbe();
}

void ScriptedPeer::holdProbe()
{
    const qintptr fd = m_socket->socketDescriptor();
    if (m_probe < 0 && fd >= 0)
        m_probe = ::dup(int(fd));
}

bool ScriptedPeer::probeSeesReset() const
{
    tcp_info info{};
    socklen_t length = sizeof info;
    return m_probe >= 0 && ::getsockopt(m_probe, IPPROTO_TCP, TCP_INFO, &info, &length) == 0
           && info.tcpi_state == TCP_CLOSE;
}

void ScriptedPeer::releaseProbe()
{
    if (m_probe < 0)
        return;
    m_reset = m_reset || probeSeesReset();
    ::close(m_probe);
    m_probe = -1;
}

bool ScriptedPeer::wasReset() const
{
    return m_reset || probeSeesReset();
}

bool ScriptedPeer::waitConnected(int ms)
{
    return waitUntil([this] { return connected(); }, ms);
}

bool ScriptedPeer::waitFor(const QByteArray &bytes, int ms)
{
    return waitUntil([&] { return received.contains(bytes); }, ms);
}

bool ScriptedPeer::waitForCount(int count, int ms)
{
    return waitUntil([&] { return received.size() >= count; }, ms);
}

bool ScriptedPeer::waitDisconnected(int ms)
{
    return waitUntil([this] { return m_disconnected; }, ms);
}

void ScriptedPeer::send(const QByteArray &bytes)
{
    m_socket->write(bytes);
    m_socket->flush();
}

void ScriptedPeer::close()
{
    releaseProbe();
    if (m_socket)
        m_socket->disconnectFromHost();
}

void ScriptedPeer::abort()
{
    if (!m_socket)
        return;
    releaseProbe();
    // An abortive close: SO_LINGER {1, 0} makes the kernel send a reset.
    const qintptr fd = m_socket->socketDescriptor();
    if (fd >= 0) {
        const linger option{1, 0};
        ::setsockopt(int(fd), SOL_SOCKET, SO_LINGER, &option, sizeof option);
    }
    m_socket->abort();
}

bool ScriptedPeer::connected() const
{
    return m_socket && m_socket->state() == QAbstractSocket::ConnectedState;
}
