#pragma once
// TSockets: one TCP connection at a time, connecting out or listening and
// accepting, with text sent and received as Windows-1252 bytes. Each SetText
// leaves whole and in order (what the kernel can't take at once waits in a
// bounded queue); each GetText is one receive. Socket readiness comes back
// as the six events below, raised on the GUI thread.
#include "sockets/address.h"

#include <QObject>
#include <QString>
#include <QtGlobal>
#include <functional>
#include <utility>

class QEvent;
class QTimer;

class TSockets : public QObject {
    Q_OBJECT
public:
    using TDataAvailable    = std::function<void(QObject *Sender, int Socket)>;
    using TDataNeeded       = std::function<void(QObject *Sender, int Socket)>;
    using TSessionClosed    = std::function<void(QObject *Sender, int Socket)>;
    using TSessionAvailable = std::function<void(QObject *Sender, int Socket)>;
    using TSessionConnected = std::function<void(QObject *Sender, int Socket)>;
    using TErrorOccurred    = std::function<void(QObject *Sender, int Socket, int Error, const QString &Msg)>;

    explicit TSockets(QObject *Owner = nullptr);   // Create
    ~TSockets() override;                          // Destroy

    // published properties with their defaults
    // The component's own default; the game sets the length its wire rules read with.
    static constexpr int kDefaultReceiveLength = 8192;
    int MaximumReceiveLength = kDefaultReceiveLength;
    QString IPAddr;
    QString Port;
    bool NonBlocking() const;          // true only when the stored value is 1
    void SetNonBlocking(bool value);   // stores 1 / 0
    int Timeout = 30;
    TDataAvailable OnDataAvailable;  TDataNeeded OnDataNeeded;  TSessionClosed OnSessionClosed;
    TSessionAvailable OnSessionAvailable;  TSessionConnected OnSessionConnected;  TErrorOccurred OnErrorOccurred;

    // Listen binds one dual-stack socket (IPv4 alone where there is no IPv6).
    // SConnect takes IPAddr as dotted IPv4, an IPv6 literal (bare or in
    // brackets) or a name, and first gives up a connect still pending.
    // SetText past the send queue's bound (1 MB waiting for a peer that
    // doesn't read) closes the connection abortively, so ConnectedSocket()
    // is -1 already, then reports 10055 "No buffer space available" for
    // "SetText (Send)".
    void Listen();  void CancelListen();  int Accept();  void SConnect();
    void SetText(const QString &Text);  QString GetText();  void Disconnect();

    // Takes the waiting joiner off the listening socket and closes it at once,
    // leaving the current connection alone; the joiner sees an ordinary close,
    // after Farewell when one is given (one send, as SetText makes it). False
    // when nobody was waiting, or the joiner could not be taken.
    bool TurnAway(const QString &Farewell = QString());
    // Ends the connection the ordinary way, unlike Disconnect's reset: what
    // the kernel holds of it still leaves, then the end of the stream.
    void Close();

    // Listen binds 127.0.0.1 alone: only programs on this machine can join,
    // over its loopback, as for a copy that serves its own player only.
    bool LoopbackOnly = false;
    // Joiners the kernel holds for Accept (the listen backlog); read by Listen.
    // A program that serves many at once needs more than the game's one peer.
    int Backlog = 5;
    // Takes over the connection From has just accepted, with its events, and
    // leaves From without one: a listener can hand each joiner to a component
    // of its own.
    void Adopt(TSockets &From);

    int ConnectedSocket() const;  int ListeningSocket() const;   // read-only views for tests/diagnostics
    // The port the listening socket is bound to, in host byte order (Port may
    // be 0, "any free one"); 0 while nothing listens.
    quint16 ListeningPort() const;
    static QString ErrorText(int code);
    // The connected socket's retransmission time-out as the kernel has
    // measured it on this path, in milliseconds; 0 when it can't tell.
    int RetransmitTimeoutMs() const;

    // True while the connected socket is a connect that SConnect started and
    // that has neither succeeded nor failed yet.
    bool Connecting() const;
    // True when the latest SetText had characters outside Windows-1252,
    // which left as "?".
    bool LastTextReplaced() const;

protected:
    bool event(QEvent *e) override;

private:
    void ReportError(int Socket, const QString &Function, int Error);
    void ReleaseFinishedConnection();
    void ReleasePendingConnect();
    int CloseAbortively(int Socket);
    int OpenListeningSocket(int Protocol);
    // Runs one wrapped call: in blocking mode bounded by the time-out timer.
    // Answers the call's result and the service's error right after it.
    template <typename Call>
    std::pair<int, int> Wrapped(Call call);
    void WMUser(int Socket, quint32 LParam);
    void WMTimer();
    void StartTimeout();
    void StopTimeout();
    quint16 LookupPort() const; // network byte order; throws EConvertError

    sockets::SocketAddress SocketAddress; // local for Listen, peer for SConnect and Accept
    int ConnectedSocket_ = -1;
    int ListeningSocket_ = -1;
    int NonBlocking_ = 1;
    QTimer *BlockingTimeout = nullptr;
    bool LastTextReplaced_ = false;
};
