/*
 * A TCP component with one listening and one connected handle, built on the shared SocketService.
 * In non-blocking mode Listen and SConnect register their handles for events; the service's
 * notifications reach event(), which drops stale ones, and WMUser turns the rest into the On...
 * callbacks, from which the owner can call Accept or GetText. In blocking mode Wrapped puts a
 * timer around a call, and WMTimer cancels the call when the time is up. Failures go to
 * ReportError, which returns once OnErrorOccurred has run, so the code after a ReportError call
 * still executes.
 */
#include "sockets/Sockets.h"

#include "seams/convert.h"
#include "seams/end_program.h"
#include "seams/message_box.h"
#include "sockets/address.h"
#include "sockets/error_codes.h"
#include "sockets/error_text.h"
#include "sockets/lookup.h"
#include "sockets/socket_service.h"
#include "sockets/windows1252.h"

#include <QtEndian>
#include "sockets/wire_trace.h"

#include <QTimer>

#include <arpa/inet.h>
#include <climits>
#include <cstring>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

namespace {
using sockets::SocketService;

// The events asked for on a listening socket and on an adopted connection.
constexpr int kReadWriteAcceptClose =
    sockets::FD_READ | sockets::FD_WRITE | sockets::FD_ACCEPT | sockets::FD_CLOSE; // 43
// The events asked for on a socket about to connect: FD_CONNECT takes the place of FD_ACCEPT.
constexpr int kReadWriteConnectClose =
    sockets::FD_READ | sockets::FD_WRITE | sockets::FD_CONNECT | sockets::FD_CLOSE; // 51

const QString kBoxTitle = QStringLiteral("WINSOCK ERROR");

SocketService &service()
{
    return SocketService::instance();
}

void showBox(const QString &text, const QString &title = kBoxTitle)
{
    seams::showMessage(text, title, seams::Buttons::OkCancel);
}

QString eventName(int event)
{
    switch (event) {
    case sockets::FD_READ: return QStringLiteral("FD_READ");
    case sockets::FD_WRITE: return QStringLiteral("FD_WRITE");
    case sockets::FD_ACCEPT: return QStringLiteral("FD_ACCEPT");
    case sockets::FD_CONNECT: return QStringLiteral("FD_CONNECT");
    case sockets::FD_CLOSE: return QStringLiteral("FD_CLOSE");
    default: return QString();
    }
}
} // namespace

TSockets::TSockets(QObject *Owner) : QObject(Owner)
{
    BlockingTimeout = new QTimer(this);
    // The guard keeps a ConversionError thrown by a user callback inside WMTimer from escaping
    // into Qt's event loop.
    connect(BlockingTimeout, &QTimer::timeout, this, [this] { seams::guardHandler([this] { WMTimer(); }); });
    if (const int error = service().startup(0x0101))
        ReportError(0, QStringLiteral("Constructor (WSAStartup)"), error);
}

TSockets::~TSockets()
{
    // Our sockets go with us, even while another instance keeps the service
    // running; nothing more may be posted to this object.
    service().forgetTarget(this);
    if (service().cleanup(this) < 0)
        ReportError(-1, QStringLiteral("Destructor (WSACleanup)"), service().lastError());
}

bool TSockets::Connecting() const
{
    return ConnectedSocket_ >= 0 && service().isConnecting(ConnectedSocket_);
}

bool TSockets::LastTextReplaced() const
{
    return LastTextReplaced_;
}

bool TSockets::NonBlocking() const
{
    return NonBlocking_ == 1;
}

void TSockets::SetNonBlocking(bool value)
{
    NonBlocking_ = value ? 1 : 0;
}

int TSockets::ConnectedSocket() const
{
    return ConnectedSocket_;
}

int TSockets::ListeningSocket() const
{
    return ListeningSocket_;
}

// Asks the system for the bound port and returns it in host byte order, so it also answers when
// Port holds a service name. 0 means there is no listening socket or the query failed.
quint16 TSockets::ListeningPort() const
{
    sockets::SocketAddress local;
    local.length = sizeof local.storage;
    if (ListeningSocket_ < 0 || ::getsockname(ListeningSocket_, local.data(), &local.length) != 0)
        return 0;
    return qFromBigEndian(local.port());
}

int TSockets::RetransmitTimeoutMs() const
{
    tcp_info info{};
    socklen_t length = sizeof info;
    if (ConnectedSocket_ < 0 || ::getsockopt(ConnectedSocket_, IPPROTO_TCP, TCP_INFO, &info, &length) != 0)
        return 0;
    // The kernel gives tcpi_rto in microseconds: 204000 becomes 204 ms.
    return int(info.tcpi_rto / 1000);
}

QString TSockets::ErrorText(int code)
{
    return sockets::errorText(code);
}

void TSockets::StartTimeout()
{
    if (Timeout > 0) {
        // Seconds beyond what the timer holds are as good as unbounded.
        const qint64 ms = qint64(Timeout) * 1000;
        // The product is taken in 64 bits and then capped, because QTimer takes an int: 30 seconds
        // gives 30000 ms, while 3000000 seconds would give 3000000000 and is cut to 2147483647.
        BlockingTimeout->start(int(qMin<qint64>(ms, INT_MAX)));
    }
}

void TSockets::StopTimeout()
{
    if (Timeout > 0)
        BlockingTimeout->stop();
}

// Runs one service call and returns its result together with the error read right after it, before
// any later service call can replace that error. In blocking mode the timeout runs for the length
// of the call. Accept, SConnect, SetText and GetText go through here.
template <typename Call>
std::pair<int, int> TSockets::Wrapped(Call call)
{
    // Read once, so that the timer started before the call is also stopped after it, even if a
    // callback switches the mode in between.
    const bool blocking = !NonBlocking();
    if (blocking)
        StartTimeout();
    const int result = call();
    const int error = service().lastError();
    if (blocking)
        StopTimeout();
    return {result, error};
}

// Resolves Port as a service name first and as a number second, and returns network byte order, as
// the socket addresses need it. A text that is neither ends in StrToInt's conversion failure, so
// callers look the port up before they open a socket.
quint16 TSockets::LookupPort() const
{
    quint16 port = 0;
    if (sockets::servicePort(Port.toLatin1(), &port))
        return port;
    return htons(quint16(StrToInt(Port)));
}

void TSockets::Listen()
{
    if (Port.isEmpty()) {
        showBox(QStringLiteral("No Port Specified"));
        return;
    }
    const quint16 port = LookupPort();
    const int protocol = sockets::tcpProtocolNumber();
    if (LoopbackOnly) {
        SocketAddress = sockets::SocketAddress::ipv4(htonl(INADDR_LOOPBACK), port);
        ListeningSocket_ = service().socket(AF_INET, SOCK_STREAM, protocol, this);
    } else {
        SocketAddress = sockets::SocketAddress::ipv6Any(port);
        ListeningSocket_ = OpenListeningSocket(protocol);
    }
    if (ListeningSocket_ < 0)
        ReportError(-1, QStringLiteral("socket"), service().lastError());
    if (service().bind(ListeningSocket_, SocketAddress) != 0)
        ReportError(ListeningSocket_, QStringLiteral("Bind"), service().lastError());
    if (service().listen(ListeningSocket_, Backlog) != 0)
        ReportError(ListeningSocket_, QStringLiteral("Listen"), service().lastError());
    if (NonBlocking()) {
        if (service().asyncSelect(ListeningSocket_, this, kReadWriteAcceptClose) != 0)
            ReportError(ListeningSocket_, QStringLiteral("WSAASyncSelect"), service().lastError());
    } else {
        // NonBlocking_ is 0 in this branch, so the call puts the socket in blocking mode.
        service().ioctlFionbio(ListeningSocket_, static_cast<unsigned long>(NonBlocking_));
    }
}

// One dual-stack socket takes joiners over IPv4 and IPv6 alike; a machine
// without IPv6 listens on IPv4 alone.
int TSockets::OpenListeningSocket(int Protocol)
{
    const int socket = service().socket(AF_INET6, SOCK_STREAM, Protocol, this);
    if (socket >= 0)
        return socket;
    const int error = service().lastError();
    // Only a missing IPv6 leads to the IPv4 attempt; any other error returns the negative handle,
    // and Listen reports it.
    if (error != sockets::WSAEAFNOSUPPORT && error != sockets::WSAEPFNOSUPPORT
        && error != sockets::WSAEPROTONOSUPPORT)
        return socket;
    // Listen binds to SocketAddress after this returns, so the address must change family along
    // with the socket. The port is carried over in the byte order it already has.
    SocketAddress = sockets::SocketAddress::ipv4(htonl(INADDR_ANY), SocketAddress.port());
    return service().socket(AF_INET, SOCK_STREAM, Protocol, this);
}

void TSockets::CancelListen()
{
    const int socket = ListeningSocket_;
    // Event mask 0 withdraws the registration before the handle goes away.
    if (NonBlocking())
        service().asyncSelect(socket, this, 0);
    service().shutdown(socket, 2);
    if (service().closesocket(socket) != 0)
        ReportError(socket, QStringLiteral("CancelListen (closesocket)"), service().lastError());
    ListeningSocket_ = 0;
}

int TSockets::Accept()
{
    sockets::SocketAddress peer;
    // Must come before the accept, which overwrites ConnectedSocket_: afterwards the finished
    // connection's handle would be lost and its descriptor never closed.
    ReleaseFinishedConnection();
    const auto [socket, error] = Wrapped([&] { return service().accept(ListeningSocket_, &peer); });
    ConnectedSocket_ = socket;
    if (!NonBlocking())
        service().ioctlFionbio(ConnectedSocket_, static_cast<unsigned long>(NonBlocking_));
    // Uses the error saved by Wrapped, since the ioctl above may have changed the service's last
    // error. SocketAddress takes the peer's address only on success.
    if (ConnectedSocket_ < 0)
        ReportError(ConnectedSocket_, QStringLiteral("Accept"), error);
    else
        SocketAddress = peer;
    return ConnectedSocket_;
}

// Takes one waiting connection off the queue, sends it the farewell if there is one, and closes
// it. ConnectedSocket_ and SocketAddress stay untouched, so a running connection is not disturbed.
// Returns false, without reporting an error, when nothing could be accepted.
bool TSockets::TurnAway(const QString &Farewell)
{
    sockets::SocketAddress peer;
    const int socket = service().accept(ListeningSocket_, &peer);
    if (socket < 0)
        return false;
    if (!Farewell.isEmpty()) {
        // The null pointer leaves LastTextReplaced_ as the last SetText set it.
        const QByteArray bytes = sockets::toWindows1252(Farewell, nullptr);
        // A new connection's buffer takes a line at once; what it would not is lost with it.
        if (service().send(socket, bytes.constData(), int(bytes.size()), 0) >= 0)
            sockets::traceSent(socket, bytes);
    }
    service().closesocket(socket);
    return true;
}

// Ends the connection without the forced reset of Disconnect, so queued data isn't deliberately
// dropped. Does nothing without a connection, and a failing closesocket is not reported.
void TSockets::Close()
{
    const int socket = ConnectedSocket_;
    if (socket < 0)
        return;
    if (NonBlocking())
        service().asyncSelect(socket, this, 0);
    service().closesocket(socket);
    ConnectedSocket_ = -1;
}

// Moves the connection and its peer address from another instance to this one. From gives up its
// handle first, so the two never both hold it, and a finished connection of our own is closed
// before its handle is replaced.
void TSockets::Adopt(TSockets &From)
{
    const int socket = From.ConnectedSocket_;
    From.ConnectedSocket_ = -1;
    ReleaseFinishedConnection();
    ConnectedSocket_ = socket;
    SocketAddress = From.SocketAddress;
    // Registering again with this object as the target sends further events here instead of to
    // From.
    if (socket >= 0 && NonBlocking())
        service().asyncSelect(socket, this, kReadWriteAcceptClose);
}

void TSockets::SConnect()
{
    if (Port.isEmpty()) {
        showBox(QStringLiteral("No Port Specified"));
        return;
    }
    if (IPAddr.isEmpty()) {
        showBox(QStringLiteral("No IP Address Specified"));
        return;
    }
    const quint16 port = LookupPort();
    sockets::SocketAddress peer;
    // The host is resolved before the old connection is touched, so an address that can't be
    // converted leaves ConnectedSocket_ as it was.
    if (!sockets::hostAddress(IPAddr.toLatin1(), &peer)) {
        showBox(QStringLiteral("Cannot convert host address"));
        return;
    }
    peer.setPort(port);
    SocketAddress = peer;

    const int protocol = sockets::tcpProtocolNumber();
    // Each of the two closes the old handle only in its own case, finished or still connecting,
    // and sets it to -1. A live connection passes both and is replaced without being closed.
    ReleaseFinishedConnection();
    ReleasePendingConnect();
    ConnectedSocket_ = service().socket(SocketAddress.family(), SOCK_STREAM, protocol, this);
    // The local copy keeps the following steps on this attempt's socket, even if a callback
    // changes ConnectedSocket_ meanwhile.
    const int socket = ConnectedSocket_;
    if (socket < 0)
        ReportError(-1, QStringLiteral("SConnect (socket)"), service().lastError());
    if (NonBlocking()) {
        if (service().asyncSelect(socket, this, kReadWriteConnectClose) != 0)
            ReportError(socket, QStringLiteral("WSAAsyncSelect"), service().lastError());
    } else {
        service().ioctlFionbio(socket, static_cast<unsigned long>(NonBlocking_));
    }
    const auto [result, error] = Wrapped([&] { return service().connect(socket, SocketAddress); });
    // WSAEWOULDBLOCK is the normal answer of a non-blocking connect: the outcome arrives later as
    // FD_CONNECT, with or without an error.
    if (result != 0 && error != sockets::WSAEWOULDBLOCK)
        ReportError(socket, QStringLiteral("SConnect"), error);
}

// A connect that is still pending when the next one starts is given up:
// only the newest attempt is read, so an older one would hold a descriptor
// for nothing and could still connect to a peer nobody serves.
void TSockets::ReleasePendingConnect()
{
    const int socket = ConnectedSocket_;
    if (socket < 0 || !service().isConnecting(socket))
        return;
    service().asyncSelect(socket, this, 0);
    service().closesocket(socket);
    ConnectedSocket_ = -1;
}

// A new connection replaces the handle of the old one without closing it, so
// that a live socket keeps working. One whose connection is already over is
// closed here instead: nothing can arrive on it any more, and keeping it
// would cost a descriptor for every peer that ever left.
void TSockets::ReleaseFinishedConnection()
{
    const int socket = ConnectedSocket_;
    if (socket < 0 || !service().isFinished(socket))
        return;
    service().asyncSelect(socket, this, 0);
    service().closesocket(socket);
    ConnectedSocket_ = -1;
}

// Sends the text as Windows-1252 and records in LastTextReplaced_ what the conversion reported. A
// failed send is reported; a full queue also ends the connection first, so OnErrorOccurred then
// finds ConnectedSocket_ at -1.
void TSockets::SetText(const QString &Text)
{
    // One byte per character, zero-terminated.
    const QByteArray copy = sockets::toWindows1252(Text, &LastTextReplaced_);
    const int socket = ConnectedSocket_;
    const auto [sent, error] = Wrapped([&] {
        return service().send(socket, copy.constData(), int(qMin<qsizetype>(copy.size(), INT_MAX)), 0);
    });
    if (sent >= 0) {
        sockets::traceSent(socket, copy);
        return;
    }
    // The second test spares a newer connection: if ConnectedSocket_ changed during the send, the
    // handle that failed is no longer ours to close here.
    if (error == sockets::WSAENOBUFS && socket == ConnectedSocket_) {
        // The peer takes nothing and the queue is full: this text can't
        // leave whole, so the connection ends here rather than carry a cut
        // message into the next one.
        if (NonBlocking())
            service().asyncSelect(socket, this, 0);
        CloseAbortively(socket);
        ConnectedSocket_ = -1;
    }
    ReportError(socket, QStringLiteral("SetText (Send)"), error);
}

// Receives once, at most MaximumReceiveLength bytes, and returns them as text. An empty string can
// mean no connection, a failed receive, a peer that has closed, or data that starts with a zero
// byte.
QString TSockets::GetText()
{
    const int socket = ConnectedSocket_;
    if (socket == -1)
        return QString();
    // Read once, so that the buffer size and the length given to recv can't differ.
    const int length = MaximumReceiveLength;
    // A length of 0 or less gets no buffer; the service refuses such a receive.
    QByteArray buffer(qMax(length, 0), Qt::Uninitialized);
    const auto [received, error] = Wrapped([&] { return service().recv(socket, buffer.data(), length, 0); });
    if (received < 0) {
        ReportError(socket, QStringLiteral("GetText (Recv)"), error);
        return QString();
    }
    buffer.truncate(received);
    sockets::traceReceived(socket, buffer);
    // Up to the first zero byte, never past what was received.
    const void *zero = std::memchr(buffer.constData(), 0, size_t(received));
    // For the five bytes "AB", zero, "CD" the count is 2 and the text "AB"; what follows the zero
    // is dropped, though the trace above has all five.
    const qsizetype count = zero ? static_cast<const char *>(zero) - buffer.constData() : received;
    return sockets::fromWindows1252(buffer.constData(), count);
}

// Breaks the connection off: withdraws its events, cancels a blocking call still in progress, then
// closes with a reset. Unlike Close, it doesn't check first for a connection, and it reports a
// failing closesocket.
void TSockets::Disconnect()
{
    const int socket = ConnectedSocket_;
    if (NonBlocking())
        service().asyncSelect(socket, this, 0);
    if (service().isBlocking())
        service().cancelBlockingCall();
    if (CloseAbortively(socket) != 0)
        ReportError(socket, QStringLiteral("Disconnect (closesocket)"), service().lastError());
    ConnectedSocket_ = -1;
}

// Closes at once: unsent data is dropped and the peer sees a reset.
int TSockets::CloseAbortively(int Socket)
{
    service().shutdown(Socket, 2);
    // Linger switched on with a time of zero is what makes the following close a reset, so it has
    // to be set before closesocket.
    service().setLinger(Socket, 1, 0);
    return service().closesocket(Socket);
}

// The single exit for socket errors. With OnErrorOccurred set, the callback gets the code and text
// and control returns to the caller. Without it, the user sees a box and the program is asked to
// end; endProgram itself returns when no handler is installed.
void TSockets::ReportError(int Socket, const QString &Function, int Error)
{
    const QString Msg = ErrorText(Error);
    const QString Message = QStringLiteral("Error ") + QString::number(Error) + QStringLiteral(" in function ")
                            + Function + QStringLiteral("\r\n") + Msg;
    if (OnErrorOccurred) {
        OnErrorOccurred(this, Socket, Error, Msg);
        return;
    }
    // The box text is cut to 255 characters; the callback above gets the error text uncut.
    showBox(Message.left(255));
    // Whichever button: the program ends, normally.
    seams::endProgram(0);
}

// Receives the service's posted notifications. Stale ones are swallowed as well: they return true
// without reaching WMUser. The guard ends a callback that fails on a conversion, such as a bad
// port, and shows the box.
bool TSockets::event(QEvent *e)
{
    if (e->type() == sockets::Notification::eventType()) {
        const auto *n = static_cast<const sockets::Notification *>(e);
        // Posted before its socket was closed, re-registered or its handle reused.
        if (service().isCurrent(*n)) {
            const int socket = n->socket();
            const quint32 lParam = n->lParam();
            seams::guardHandler([&] { WMUser(socket, lParam); });
        }
        return true;
    }
    return QObject::event(e);
}

void TSockets::WMUser(int Socket, quint32 LParam)
{
    // The error is in the upper 16 bits and the event in the lower: 0x27460020 is error 10054
    // (connection reset) with event 32, FD_CLOSE.
    const int error = int(LParam >> 16);
    const int event = int(LParam & 0xFFFF);
    // Any error at all, an unnamed errno included, is a failure.
    if (error == 0) {
        switch (event) {
        case sockets::FD_READ:
            if (OnDataAvailable)
                OnDataAvailable(this, Socket);
            break;
        case sockets::FD_WRITE:
            if (OnDataNeeded)
                OnDataNeeded(this, Socket);
            break;
        case sockets::FD_ACCEPT:
            if (OnSessionAvailable)
                OnSessionAvailable(this, Socket);
            break;
        case sockets::FD_CONNECT:
            if (OnSessionConnected)
                OnSessionConnected(this, Socket);
            break;
        case sockets::FD_CLOSE:
            if (OnSessionClosed)
                OnSessionClosed(this, Socket);
            break;
        default:
            break;
        }
    } else {
        // A failed event goes to ReportError in place of its own callback, so a connection that
        // ends in a reset runs OnErrorOccurred and not OnSessionClosed.
        ReportError(Socket, eventName(event), error);
    }
}

// Runs when a blocking call has used up its Timeout: cancels the call and tells the owner. Without
// OnErrorOccurred it shows a box, but unlike ReportError it doesn't end the program.
void TSockets::WMTimer()
{
    // The QTimer repeats by default, so without this stop it would fire again while the callback
    // or the box below is still running.
    BlockingTimeout->stop();
    if (!service().isBlocking())
        return; // the call finished in time
    service().cancelBlockingCall();
    if (OnErrorOccurred) {
        OnErrorOccurred(this, ConnectedSocket_, sockets::WSAETIMEDOUT, QStringLiteral("Blocking call timed out"));
    } else {
        showBox(QStringLiteral("Error ") + QString::number(sockets::WSAETIMEDOUT) + QStringLiteral("\r\nBlocking call timed out"),
                QStringLiteral("WINSOCK CALL CANCELED"));
    }
}
