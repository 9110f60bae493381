#pragma once
// What the game core needs of the network: one connection at a time, and the
// listening socket of a copy in server mode. The program's is the socket
// component (edge/socket_connection.h); a test may hand the core its own.
// What the network reports comes back as calls to the core's handlers.
#include <QString>
#include <QtGlobal>

namespace core {

// The failures of the network that the core, or the computer's server, tells
// apart; every other one is Other.
enum class FailureKind {
    Refused,       // nobody takes connections at that address and port
    Reset,         // the peer reset the connection
    Aborted,       // the connection was aborted on this machine
    TimedOut,      // the peer's machine stopped answering
    WouldBlock,    // the call would have had to wait; nothing is lost
    NoBufferSpace, // out of buffers: a send queue full, or no memory for a joiner
    NoDescriptor,  // this process, or the machine, has no descriptor left
    Other,
};

// A failure, with the network's own words for it: the log and the boxes
// quote them.
struct NetworkFailure {
    FailureKind kind = FailureKind::Other;
    QString text;
};

// Who can join a listening copy: anyone who reaches this machine, or only
// programs on it, over its loopback.
enum class Reach { Network, ThisMachine };

class Connection {
public:
    virtual ~Connection() = default;

    // Sends one message over the open connection; a failure comes back
    // through GameCore::connectionFailed.
    virtual void send(const QString &text) = 0;
    // What the last receive on the open connection returned.
    virtual QString received() = 0;
    // Closes the open connection abortively, at once.
    virtual void close() = 0;
    // The open connection's handle, or -1 for none.
    virtual int openConnection() const = 0;
    // Whether the last send had characters that could not go out as they were.
    virtual bool lastSendReplacedCharacters() const = 0;
    // How long the open connection's path takes to send a lost segment again,
    // in milliseconds; 0 when nobody can tell.
    virtual int retransmitTimeoutMs() const { return 0; }

    // Failures while it starts come back through GameCore::connectionFailed
    // before it returns.
    virtual void listen(const QString &port, Reach reach) = 0;
    virtual void stopListening() = 0;
    virtual quint16 listeningPort() const = 0; // 0 while not listening
    // Starts an attempt; its end comes back as connectedToHost or connectionFailed.
    virtual void connectTo(const QString &host, const QString &port) = 0;
    // Takes the joiner waiting on the listening socket: its handle, or -1.
    virtual int accept() = 0;
    // Accepts and closes the waiting joiner at once.
    virtual void turnAway() = 0;
};

// A connection made by someone else: a server that listens, accepts and
// connects on its own hands the core each connection made
// (GameCore::serveAccepted, serveConnected), so the core never asks for these.
class HandedConnection : public Connection {
public:
    void listen(const QString &, Reach) override {}
    void stopListening() override {}
    quint16 listeningPort() const override { return 0; }
    void connectTo(const QString &, const QString &) override {}
    int accept() override { return -1; }
    void turnAway() override {}
};

} // namespace core
