#include "edge/socket_connection.h"

#include "core/game_core.h"
#include "edge/network_failure.h"
#include "seams/convert.h"
#include "sockets/socket_component.h"

namespace edge {

SocketConnection::SocketConnection(sockets::SocketComponent &sockets, GameCore &core) : m_sockets(sockets)
{
    // Each event runs inside guardHandler: a failed conversion ends it with
    // the standard box and the program goes on.
    using seams::guardHandler;
    sockets.onDataAvailable = [&core](int socket) { guardHandler([&] { core.dataArrived(socket); }); };
    sockets.onPeerClosed = [&core](int socket) { guardHandler([&] { core.connectionClosed(socket); }); };
    sockets.onJoinerWaiting = [&core](int socket) { guardHandler([&] { core.joinerWaiting(socket); }); };
    sockets.onConnected = [&core](int socket) { guardHandler([&] { core.connectedToHost(socket); }); };
    sockets.onError = [&core](int socket, int error, const QString &message) {
        guardHandler([&] { core.connectionFailed(socket, failureOf(error, message)); });
    };
    core.setConnection(this);
}

SocketConnection::~SocketConnection()
{
    m_sockets.onDataAvailable = nullptr;
    m_sockets.onPeerClosed = nullptr;
    m_sockets.onJoinerWaiting = nullptr;
    m_sockets.onConnected = nullptr;
    // The error handler stays assigned but does nothing: the component closes
    // its sockets after this, and a failure there must neither reach a core
    // that is going nor, with no handler at all, show the component's box
    // and end the program.
    m_sockets.onError = [](int, int, const QString &) {};
}

void SocketConnection::send(const QString &text) { m_sockets.send(text); }
QString SocketConnection::received() { return m_sockets.receive(); }
void SocketConnection::close() { m_sockets.abort(); }
int SocketConnection::openConnection() const { return m_sockets.connectedSocket(); }
bool SocketConnection::lastSendReplacedCharacters() const { return m_sockets.lastSendReplacedCharacters(); }
int SocketConnection::retransmitTimeoutMs() const { return m_sockets.retransmitTimeoutMs(); }

void SocketConnection::listen(const QString &port, core::Reach reach)
{
    m_sockets.port = port;
    m_sockets.loopbackOnly = reach == core::Reach::ThisMachine;
    m_sockets.listen();
}

void SocketConnection::stopListening() { m_sockets.stopListening(); }
quint16 SocketConnection::listeningPort() const { return m_sockets.listeningPort(); }

void SocketConnection::connectTo(const QString &host, const QString &port)
{
    m_sockets.host = host;
    m_sockets.port = port;
    m_sockets.connectToHost();
}

int SocketConnection::accept() { return m_sockets.accept(); }
void SocketConnection::turnAway() { m_sockets.turnAway(); }

} // namespace edge
