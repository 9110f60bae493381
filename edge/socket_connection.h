#pragma once
// The program's network for a game core: the socket component, whose
// events go to the core's handlers for as long as this lives. The window
// and the computer sit above both; the core knows only core::Connection.
#include "core/connection.h"

class GameCore;
namespace sockets {
class SocketComponent;
} // namespace sockets

namespace edge {

class SocketConnection : public core::Connection {
public:
    SocketConnection(sockets::SocketComponent &component, GameCore &core);
    ~SocketConnection() override;
    SocketConnection(const SocketConnection &) = delete;
    SocketConnection &operator=(const SocketConnection &) = delete;

    void send(const QString &text) override;
    QString received() override;
    void close() override;
    int openConnection() const override;
    bool lastSendReplacedCharacters() const override;
    int retransmitTimeoutMs() const override;
    void listen(const QString &port, core::Reach reach) override;
    void stopListening() override;
    quint16 listeningPort() const override;
    void connectTo(const QString &host, const QString &port) override;
    int accept() override;
    void turnAway() override;

private:
    sockets::SocketComponent &m_component;
};

} // namespace edge
