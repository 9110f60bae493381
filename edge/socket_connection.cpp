#include "edge/socket_connection.h"

#include "core/game_core.h"
#include "edge/network_failure.h"
#include "seams/convert.h"
#include "sockets/Sockets.h"

namespace edge {

SocketConnection::SocketConnection(TSockets &sockets, GameCore &core) : m_sockets(sockets)
{
    // Each event runs inside guardHandler: a failed conversion ends it with
    // the standard box and the program goes on.
    using seams::guardHandler;
    sockets.OnDataAvailable = [&core](QObject *, int socket) { guardHandler([&] { core.dataArrived(socket); }); };
    sockets.OnSessionClosed = [&core](QObject *, int socket) { guardHandler([&] { core.connectionClosed(socket); }); };
    sockets.OnSessionAvailable = [&core](QObject *, int socket) { guardHandler([&] { core.joinerWaiting(socket); }); };
    sockets.OnSessionConnected = [&core](QObject *, int socket) { guardHandler([&] { core.connectedToHost(socket); }); };
    sockets.OnErrorOccurred = [&core](QObject *, int socket, int error, const QString &message) {
        guardHandler([&] { core.connectionFailed(socket, failureOf(error, message)); });
    };
    core.setConnection(this);
}

SocketConnection::~SocketConnection()
{
    m_sockets.OnDataAvailable = nullptr;
    m_sockets.OnSessionClosed = nullptr;
    m_sockets.OnSessionAvailable = nullptr;
    m_sockets.OnSessionConnected = nullptr;
    // The error handler stays assigned but does nothing: the component closes
    // its sockets after this, and a failure there must neither reach a core
    // that is going nor, with no handler at all, show the component's box
    // and end the program.
    m_sockets.OnErrorOccurred = [](QObject *, int, int, const QString &) {};
}

void SocketConnection::send(const QString &text) { m_sockets.SetText(text); }
QString SocketConnection::received() { return m_sockets.GetText(); }
void SocketConnection::close() { m_sockets.Disconnect(); }
int SocketConnection::openConnection() const { return m_sockets.ConnectedSocket(); }
bool SocketConnection::lastSendReplacedCharacters() const { return m_sockets.LastTextReplaced(); }
int SocketConnection::retransmitTimeoutMs() const { return m_sockets.RetransmitTimeoutMs(); }

void SocketConnection::listen(const QString &port, core::Reach reach)
{
    m_sockets.Port = port;
    m_sockets.LoopbackOnly = reach == core::Reach::ThisMachine;
    m_sockets.Listen();
}

void SocketConnection::stopListening() { m_sockets.CancelListen(); }
quint16 SocketConnection::listeningPort() const { return m_sockets.ListeningPort(); }

void SocketConnection::connectTo(const QString &host, const QString &port)
{
    m_sockets.IPAddr = host;
    m_sockets.Port = port;
    m_sockets.SConnect();
}

int SocketConnection::accept() { return m_sockets.Accept(); }
void SocketConnection::turnAway() { m_sockets.TurnAway(); }

} // namespace edge
