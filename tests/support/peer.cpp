#include "support/peer.h"

#include <QDeadlineTimer>
#include <QTest>

#include <functional>
#include <sys/socket.h>

ScriptedPeer::ScriptedPeer() = default;

ScriptedPeer::~ScriptedPeer()
{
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
    connect(socket, &QTcpSocket::readyRead, this, [this] { received += m_socket->readAll(); });
    connect(socket, &QTcpSocket::disconnected, this, [this] { m_disconnected = true; });
    connect(socket, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError error) {
        if (error == QAbstractSocket::RemoteHostClosedError || error == QAbstractSocket::NetworkError)
            m_disconnected = true;
        if (error != QAbstractSocket::RemoteHostClosedError)
            m_reset = true;
    });
}

static bool waitUntil(const std::function<bool()> &done, int ms)
{
    QDeadlineTimer deadline(ms);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QTest::qWait(5);
    }
    return true;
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
    if (m_socket)
        m_socket->disconnectFromHost();
}

void ScriptedPeer::abort()
{
    if (!m_socket)
        return;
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
