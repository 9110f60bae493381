#pragma once
// Helpers for the socket component's tests: an event log that records every
// event the component raises, and the raw POSIX peer (support/raw_peer.h) for
// the cases the component can't play itself (a clean close, a backlog of
// unaccepted connections).
#include "loopback/loopback_socket.h"
#include "sockets/socket_component.h"
#include "support/raw_peer.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

namespace sockettest {

struct SocketEvent {
    QString kind; // "DataAvailable", "DataNeeded", "SessionClosed", "SessionAvailable", "SessionConnected", "Error"
    int socket = 0;
    int error = 0;
    QString msg;
};

// Assigns all six handlers of a component and records what they see.
// `react` (optional) runs after each event is recorded, e.g. to accept.
class EventLog {
public:
    void attach(sockets::SocketComponent &sockets);
    QList<SocketEvent> events;
    std::function<void(const SocketEvent &)> react;

    int count(const QString &kind) const;
    QList<SocketEvent> ofKind(const QString &kind) const;
    QStringList kinds() const; // e.g. {"SessionConnected", "DataNeeded"}
    QList<int> errors() const;
};

// The local port a socket is bound to (host byte order), 0 if none, and a
// loopback port on which nothing listens right now.
using loopback::boundPort;
using loopback::unusedPort;

// Runs the event loop until nothing more is ready: an absence check is only
// meaningful once the kernel already holds what would trigger the event.
void settle();
// Descriptors this process holds open right now.
int openDescriptors();
// Bytes waiting unread in a socket's receive queue.
int pendingBytes(int fd);

// Logs every event of sockets, accepts every joiner and listens on an
// ephemeral port; answers that port, 0 when it does not listen.
quint16 listenAccepting(EventLog &log, sockets::SocketComponent &sockets);

// A listening component on an ephemeral port with its events logged, and a
// connected component talking to it: the pair most tests start from.
struct Pair {
    EventLog serverLog; // before the components: they may report while going away
    EventLog clientLog;
    sockets::SocketComponent server;
    sockets::SocketComponent client;
    int accepted = -1;
    quint16 port = 0;
    // Listens, connects, accepts on onJoinerWaiting and waits until both
    // sides have their first onReadyToSend. False if that didn't happen in time.
    bool connect();
};

} // namespace sockettest
