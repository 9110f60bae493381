#pragma once
// The socket component: one TCP connection at a time, connecting out or
// listening and accepting, with text sent and received as Windows-1252
// bytes. Each send leaves whole and in order (what the kernel can't take at
// once waits in a bounded queue); each receive is one receive. Socket
// readiness comes back as the six handlers below, called on the GUI thread.
#include "sockets/address.h"

#include <QObject>
#include <QString>
#include <QtGlobal>
#include <functional>
#include <utility>

class QEvent;
class QTimer;

namespace sockets {

class SocketComponent : public QObject {
    Q_OBJECT
public:
    // What each handler is told: the socket the event is about.
    using SocketHandler = std::function<void(int socket)>;
    // A failed call or asynchronous operation: the service's error number and its text.
    using ErrorHandler = std::function<void(int socket, int error, const QString &text)>;

    explicit SocketComponent(QObject *owner = nullptr);
    ~SocketComponent() override;

    // The component's own default; the game sets the length its wire rules read with.
    static constexpr int kDefaultReceiveLength = 8192;
    int maxReceiveLength = kDefaultReceiveLength; // most bytes one receive takes
    QString host;                                 // whom connectToHost connects to
    QString port;                                 // a service name or a number
    bool nonBlocking() const;          // true only when the stored value is 1
    void setNonBlocking(bool value);   // stores 1 / 0
    int timeoutSeconds = 30;           // how long a blocking call may wait; 0 or less: no bound

    SocketHandler onDataAvailable;  // data can be read
    SocketHandler onReadyToSend;    // the socket can take data
    SocketHandler onPeerClosed;     // the peer closed the connection cleanly
    SocketHandler onJoinerWaiting;  // a connection waits on the listening socket
    SocketHandler onConnected;      // a connection that connectToHost started is made
    ErrorHandler onError;           // without one, a failure shows its box and ends the program

    // listen binds one dual-stack socket (IPv4 alone where there is no IPv6).
    // connectToHost takes host as dotted IPv4, an IPv6 literal (bare or in
    // brackets) or a name, and first gives up a connect still pending.
    // A send past the send queue's bound (1 MB waiting for a peer that
    // doesn't read) closes the connection abortively, so connectedSocket()
    // is -1 already, then reports 10055 "No buffer space available" for
    // "SetText (Send)".
    void listen();
    void stopListening(); // closes the listening socket; an accepted connection stays
    int accept();         // the waiting joiner becomes the connection: its handle, or -1
    void connectToHost();
    void send(const QString &text); // one send; nothing is added or retried
    QString receive();              // one receive, up to the first zero byte
    // Closes the connection at once: what is not sent yet is dropped, and the
    // peer sees a reset.
    void abort();

    // Takes the waiting joiner off the listening socket and closes it at once,
    // leaving the current connection alone; the joiner sees an ordinary close,
    // after farewell when one is given (one send, as send makes it). False
    // when nobody was waiting, or the joiner could not be taken.
    bool turnAway(const QString &farewell = QString());
    // Ends the connection the ordinary way, unlike abort's reset: what
    // the kernel holds of it still leaves, then the end of the stream.
    void close();

    // listen binds 127.0.0.1 alone: only programs on this machine can join,
    // over its loopback, as for a copy that serves its own player only.
    bool loopbackOnly = false;
    // Joiners the kernel holds for accept (the listen backlog); read by listen.
    // A program that serves many at once needs more than the game's one peer.
    int backlog = 5;
    // Takes over the connection from has just accepted, with its events, and
    // leaves from without one: a listener can hand each joiner to a component
    // of its own.
    void adopt(SocketComponent &from);

    int connectedSocket() const;  int listeningSocket() const;   // read-only views for tests/diagnostics
    // The port the listening socket is bound to, in host byte order (port may
    // be 0, "any free one"); 0 while nothing listens.
    quint16 listeningPort() const;
    static QString errorText(int code);
    // The connected socket's retransmission time-out as the kernel has
    // measured it on this path, in milliseconds; 0 when it can't tell.
    int retransmitTimeoutMs() const;

    // True while the connected socket is a connect that connectToHost started
    // and that has neither succeeded nor failed yet.
    bool isConnecting() const;
    // True when the latest send had characters outside Windows-1252, which
    // left as "?".
    bool lastSendReplacedCharacters() const;

protected:
    bool event(QEvent *e) override;

private:
    void reportError(int socket, const QString &function, int error);
    void releaseFinishedConnection();
    void releasePendingConnect();
    int closeAbortively(int socket);
    int openListeningSocket(int protocol);
    // Runs one wrapped call: in blocking mode bounded by the time-out timer.
    // Answers the call's result and the service's error right after it.
    template <typename Call>
    std::pair<int, int> timedCall(Call call);
    // A notification of the service: which event, and its error (0: none).
    void notified(int socket, int event, int error);
    void blockingCallTimedOut();
    void startBlockingTimeout();
    void stopBlockingTimeout();
    // The port of a service name, else the number port holds, in network byte
    // order. A port that is neither fails as a text that should be a number
    // does: ConversionError ends the caller's handler.
    quint16 networkPort() const;

    SocketAddress m_address; // local for listen, peer for connectToHost and accept
    int m_connected = -1;
    int m_listening = -1;
    int m_nonBlocking = 1;
    QTimer *m_blockingTimeout = nullptr;
    bool m_lastSendReplaced = false;
};

} // namespace sockets
