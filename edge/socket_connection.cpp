#include "edge/socket_connection.h"

#include "core/game_core.h"
#include "edge/network_failure.h"
#include "seams/convert.h"
#include "sockets/socket_component.h"

namespace edge {

SocketConnection::SocketConnection(sockets::SocketComponent &component, GameCore &core) : m_component(component)
{
    // Each event runs inside guardHandler: a failed conversion ends it with
    // the standard box and the program goes on.
    using seams::guardHandler;
    component.onDataAvailable = [&core](int socket) { guardHandler([&] { core.dataArrived(socket); }); };
    component.onPeerClosed = [&core](int socket) { guardHandler([&] { core.connectionClosed(socket); }); };
    component.onJoinerWaiting = [&core](int socket) { guardHandler([&] { core.joinerWaiting(socket); }); };
    component.onConnected = [&core](int socket) { guardHandler([&] { core.connectedToHost(socket); }); };
    component.onError = [&core](int socket, int error, const QString &message) {
        guardHandler([&] { core.connectionFailed(socket, failureOf(error, message)); });
    };
    core.setConnection(this);
}

SocketConnection::~SocketConnection()
{
    m_component.onDataAvailable = nullptr;
    m_component.onPeerClosed = nullptr;
    m_component.onJoinerWaiting = nullptr;
    m_component.onConnected = nullptr;
    // The error handler stays assigned but does nothing: the component closes
    // its sockets after this, and a failure there must neither reach a core
    // that is going nor, with no handler at all, show the component's box
    // and end the program.
    m_component.onError = [](int, int, const QString &) {};
}

void SocketConnection::send(const QString &text) { m_component.send(text); }
QString SocketConnection::received() { return m_component.receive(); }
void SocketConnection::close() { m_component.abort(); }
int SocketConnection::openConnection() const { return m_component.connectedSocket(); }
bool SocketConnection::lastSendReplacedCharacters() const { return m_component.lastSendReplacedCharacters(); }
int SocketConnection::retransmitTimeoutMs() const { return m_component.retransmitTimeoutMs(); }

void SocketConnection::listen(const QString &port, core::Reach reach)
{
    m_component.port = port;
    m_component.loopbackOnly = reach == core::Reach::ThisMachine;
    m_component.listen();
}

void SocketConnection::stopListening() { m_component.stopListening(); }
quint16 SocketConnection::listeningPort() const { return m_component.listeningPort(); }

void SocketConnection::connectTo(const QString &host, const QString &port)
{
    m_component.host = host;
    m_component.port = port;
    m_component.connectToHost();
}

int SocketConnection::accept() { return m_component.accept(); }
void SocketConnection::turnAway() { m_component.turnAway(); }

} // namespace edge
