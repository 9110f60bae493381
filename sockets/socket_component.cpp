/*
 * Gives its owner one connection and one listener on top of the shared SocketService, which does
 * the system calls and keeps the state of each handle. In non-blocking mode a handle is registered
 * with asyncSelect(), and readiness comes back as posted Notification events that event() checks
 * and notified() turns into the owner's callbacks. In blocking mode accept, connect, send and
 * receive go through timedCall(), which runs a timer beside the service's nested wait. Failures
 * end in reportError(), which calls onError or, without one, shows a box and ends the program.
 * Since that nested wait lets other handlers run, methods copy m_connected before calling and work
 * on the copy.
 */
#include "sockets/socket_component.h"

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
#include <optional>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

namespace {
using sockets::SocketService;

// Serves both a listener and an adopted connection. FD_CONNECT is left out because neither has a
// connect outcome to wait for.
constexpr int kReadWriteAcceptClose =
    sockets::FD_READ | sockets::FD_WRITE | sockets::FD_ACCEPT | sockets::FD_CLOSE; // 43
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

// Names the event where reportError() expects a function name; an unknown event gives an empty
// name.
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

namespace sockets {

// Counts this object as a user of the service; the destructor's cleanup() is the other half. The
// timer's handler goes through guardHandler, as the notifications in event() do.
SocketComponent::SocketComponent(QObject *owner) : QObject(owner)
{
    m_blockingTimeout = new QTimer(this);
    connect(m_blockingTimeout, &QTimer::timeout, this, [this] { seams::guardHandler([this] { blockingCallTimedOut(); }); });
    if (const int error = service().startup(0x0101))
        reportError(0, QStringLiteral("Constructor (WSAStartup)"), error);
}

SocketComponent::~SocketComponent()
{
    // Our sockets go with us, even while another instance keeps the service
    // running; nothing more may be posted to this object.
    service().forgetTarget(this);
    if (service().cleanup(this) < 0)
        reportError(-1, QStringLiteral("Destructor (WSACleanup)"), service().lastError());
}

bool SocketComponent::isConnecting() const
{
    return m_connected >= 0 && service().isConnecting(m_connected);
}

bool SocketComponent::lastSendReplacedCharacters() const
{
    return m_lastSendReplaced;
}

bool SocketComponent::nonBlocking() const
{
    // A stored value other than 1 counts as blocking.
    return m_nonBlocking == 1;
}

void SocketComponent::setNonBlocking(bool value)
{
    m_nonBlocking = value ? 1 : 0;
}

int SocketComponent::connectedSocket() const
{
    return m_connected;
}

int SocketComponent::listeningSocket() const
{
    return m_listening;
}

// Asks the kernel instead of reading the port property, so a listener bound to port 0 gives the
// number it was actually assigned. The length must hold the buffer's size before the call, and the
// result is turned from network to host order.
quint16 SocketComponent::listeningPort() const
{
    sockets::SocketAddress local;
    local.length = sizeof local.storage;
    if (m_listening < 0 || ::getsockname(m_listening, local.data(), &local.length) != 0)
        return 0;
    return qFromBigEndian(local.port());
}

int SocketComponent::retransmitTimeoutMs() const
{
    tcp_info info{};
    socklen_t length = sizeof info;
    if (m_connected < 0 || ::getsockopt(m_connected, IPPROTO_TCP, TCP_INFO, &info, &length) != 0)
        return 0;
    // The kernel gives this in microseconds: 204000 becomes 204.
    return int(info.tcpi_rto / 1000);
}

QString SocketComponent::errorText(int code)
{
    return sockets::errorText(code);
}

void SocketComponent::startBlockingTimeout()
{
    // With 0 or less the timer never starts, so a blocking call has no limit of its own.
    if (timeoutSeconds > 0) {
        // Seconds beyond what the timer holds are as good as unbounded.
        const qint64 ms = qint64(timeoutSeconds) * 1000;
        // The product is made in 64 bits before it is capped: 30 seconds give 30000, while
        // 3,000,000 seconds would give 3,000,000,000 and are held at INT_MAX, 2,147,483,647.
        m_blockingTimeout->start(int(qMin<qint64>(ms, INT_MAX)));
    }
}

void SocketComponent::stopBlockingTimeout()
{
    if (timeoutSeconds > 0)
        m_blockingTimeout->stop();
}

template <typename Call>
std::pair<int, int> SocketComponent::timedCall(Call call)
{
    // Read once, so that starting and stopping the timer stay paired even if a handler run during
    // the nested wait changes the mode.
    const bool blocking = !nonBlocking();
    if (blocking)
        startBlockingTimeout();
    const int result = call();
    // Read before anything else can call the service and overwrite it. After a successful call it
    // may still hold an older error, so callers must look at the result first.
    const int error = service().lastError();
    if (blocking)
        stopBlockingTimeout();
    return {result, error};
}

// A service name is tried first, then the text is read as a number. Both callers use this before
// they open or release a socket, so the exception for text that is neither leaves their handles as
// they were.
quint16 SocketComponent::networkPort() const
{
    quint16 service = 0;
    if (sockets::servicePort(port.toLatin1(), &service))
        return service;
    const std::optional<int> number = parseInteger(port);
    if (!number)
        throw ConversionError(notAnIntegerText(port)); // ends the caller's handler, with the standard box
    return htons(quint16(*number));
}

void SocketComponent::listen()
{
    if (port.isEmpty()) {
        showBox(QStringLiteral("No Port Specified"));
        return;
    }
    // The steps below depend on their order: the address is settled before the socket is made,
    // bind comes before listen, and the registration comes last, when the socket can already take
    // joiners.
    const quint16 bound = networkPort();
    const int protocol = sockets::tcpProtocolNumber();
    if (loopbackOnly) {
        m_address = sockets::SocketAddress::ipv4(htonl(INADDR_LOOPBACK), bound);
        m_listening = service().socket(AF_INET, SOCK_STREAM, protocol, this);
    } else {
        // Set before the socket is opened, because openListeningSocket() takes the port from
        // m_address when it falls back to IPv4.
        m_address = sockets::SocketAddress::ipv6Any(bound);
        m_listening = openListeningSocket(protocol);
    }
    if (m_listening < 0)
        reportError(-1, QStringLiteral("socket"), service().lastError());
    if (service().bind(m_listening, m_address) != 0)
        reportError(m_listening, QStringLiteral("Bind"), service().lastError());
    if (service().listen(m_listening, backlog) != 0)
        reportError(m_listening, QStringLiteral("Listen"), service().lastError());
    // A registered listener announces joiners through FD_ACCEPT. In blocking mode there is no
    // registration, and the owner calls accept() to wait for one.
    if (nonBlocking()) {
        if (service().asyncSelect(m_listening, this, kReadWriteAcceptClose) != 0)
            reportError(m_listening, QStringLiteral("WSAASyncSelect"), service().lastError());
    } else {
        service().ioctlFionbio(m_listening, static_cast<unsigned long>(m_nonBlocking));
    }
}

// One dual-stack socket takes joiners over IPv4 and IPv6 alike; a machine
// without IPv6 listens on IPv4 alone.
int SocketComponent::openListeningSocket(int protocol)
{
    const int socket = service().socket(AF_INET6, SOCK_STREAM, protocol, this);
    if (socket >= 0)
        return socket;
    // Only errors that say the family or protocol isn't supported lead to IPv4. Another failure,
    // such as running out of descriptors, is returned as it is, with its code still in lastError()
    // for listen() to report.
    const int error = service().lastError();
    if (error != sockets::WSAEAFNOSUPPORT && error != sockets::WSAEPFNOSUPPORT
        && error != sockets::WSAEPROTONOSUPPORT)
        return socket;
    m_address = sockets::SocketAddress::ipv4(htonl(INADDR_ANY), m_address.port());
    return service().socket(AF_INET, SOCK_STREAM, protocol, this);
}

void SocketComponent::stopListening()
{
    const int socket = m_listening;
    // Removing the registration first also makes notifications already in the event queue stale,
    // so event() drops them.
    if (nonBlocking())
        service().asyncSelect(socket, this, 0);
    service().shutdown(socket, 2);
    if (service().closesocket(socket) != 0)
        reportError(socket, QStringLiteral("CancelListen (closesocket)"), service().lastError());
    m_listening = 0;
}

// An earlier connection that is over is closed first; one still alive is left open and merely
// loses its place in m_connected. The new handle is stored whether or not the call succeeded, so a
// failed accept leaves a negative value there.
int SocketComponent::accept()
{
    // Kept apart from m_address, so a failed accept doesn't disturb the address already stored.
    sockets::SocketAddress peer;
    releaseFinishedConnection();
    const auto [socket, error] = timedCall([&] { return service().accept(m_listening, &peer); });
    m_connected = socket;
    if (!nonBlocking())
        service().ioctlFionbio(m_connected, static_cast<unsigned long>(m_nonBlocking));
    if (m_connected < 0)
        reportError(m_connected, QStringLiteral("Accept"), error);
    else
        m_address = peer;
    return m_connected;
}

bool SocketComponent::turnAway(const QString &farewell)
{
    sockets::SocketAddress peer;
    // The joiner's handle and address stay in local variables, which is what keeps m_connected and
    // m_address out of this.
    const int socket = service().accept(m_listening, &peer);
    if (socket < 0)
        return false;
    if (!farewell.isEmpty()) {
        // No flag is passed, so lastSendReplacedCharacters() goes on describing the latest send().
        const QByteArray bytes = sockets::toWindows1252(farewell, nullptr);
        // A new connection's buffer takes a line at once; what it would not is lost with it.
        if (service().send(socket, bytes.constData(), int(bytes.size()), 0) >= 0)
            sockets::traceSent(socket, bytes);
    }
    service().closesocket(socket);
    return true;
}

// No linger is set, so the kernel goes on delivering what it has already accepted. Text still
// waiting in the service's own queue is dropped with the socket's state. Without a connection this
// does nothing.
void SocketComponent::close()
{
    const int socket = m_connected;
    if (socket < 0)
        return;
    if (nonBlocking())
        service().asyncSelect(socket, this, 0);
    service().closesocket(socket);
    m_connected = -1;
}

void SocketComponent::adopt(SocketComponent &from)
{
    const int socket = from.m_connected;
    // Cleared before this object takes the handle, so the two components never both hold it.
    from.m_connected = -1;
    releaseFinishedConnection();
    m_connected = socket;
    m_address = from.m_address;
    // Registering again gives the socket a new generation, so notifications still queued for the
    // former holder are ignored. It also arms reading afresh, so data that arrived before the
    // hand-over is announced to this object.
    if (socket >= 0 && nonBlocking())
        service().asyncSelect(socket, this, kReadWriteAcceptClose);
}

// Port and host are checked and looked up before an existing connection is touched, so bad input
// leaves m_connected and m_address unchanged.
void SocketComponent::connectToHost()
{
    if (port.isEmpty()) {
        showBox(QStringLiteral("No Port Specified"));
        return;
    }
    if (host.isEmpty()) {
        showBox(QStringLiteral("No IP Address Specified"));
        return;
    }
    const quint16 peerPort = networkPort();
    sockets::SocketAddress peer;
    if (!sockets::hostAddress(host.toLatin1(), &peer)) {
        showBox(QStringLiteral("Cannot convert host address"));
        return;
    }
    // hostAddress() leaves the port 0; setPort() expects network order, which networkPort()
    // already gives.
    peer.setPort(peerPort);
    m_address = peer;

    const int protocol = sockets::tcpProtocolNumber();
    // Together these close a connection that is over and one still being made. A live connection
    // passes both and is left open when its handle is replaced below.
    releaseFinishedConnection();
    releasePendingConnect();
    m_connected = service().socket(m_address.family(), SOCK_STREAM, protocol, this);
    const int socket = m_connected;
    if (socket < 0)
        reportError(-1, QStringLiteral("SConnect (socket)"), service().lastError());
    // The registration has to stand before connect() starts, so that the outcome has somewhere to
    // go.
    if (nonBlocking()) {
        if (service().asyncSelect(socket, this, kReadWriteConnectClose) != 0)
            reportError(socket, QStringLiteral("WSAAsyncSelect"), service().lastError());
    } else {
        service().ioctlFionbio(socket, static_cast<unsigned long>(m_nonBlocking));
    }
    const auto [result, error] = timedCall([&] { return service().connect(socket, m_address); });
    // WSAEWOULDBLOCK means the connect is under way; its outcome arrives later as FD_CONNECT, with
    // or without an error.
    if (result != 0 && error != sockets::WSAEWOULDBLOCK)
        reportError(socket, QStringLiteral("SConnect"), error);
}

// A connect that is still pending when the next one starts is given up:
// only the newest attempt is read, so an older one would hold a descriptor
// for nothing and could still connect to a peer nobody serves.
void SocketComponent::releasePendingConnect()
{
    const int socket = m_connected;
    if (socket < 0 || !service().isConnecting(socket))
        return;
    service().asyncSelect(socket, this, 0);
    service().closesocket(socket);
    m_connected = -1;
}

// A new connection replaces the handle of the old one without closing it, so
// that a live socket keeps working. One whose connection is already over is
// closed here instead: nothing can arrive on it any more, and keeping it
// would cost a descriptor for every peer that ever left.
void SocketComponent::releaseFinishedConnection()
{
    // Finished means that the close was announced or the connect failed. A connect still in
    // progress is neither, which is why connectToHost() also calls releasePendingConnect().
    const int socket = m_connected;
    if (socket < 0 || !service().isFinished(socket))
        return;
    service().asyncSelect(socket, this, 0);
    service().closesocket(socket);
    m_connected = -1;
}

void SocketComponent::send(const QString &text)
{
    // One byte per character, zero-terminated.
    const QByteArray copy = sockets::toWindows1252(text, &m_lastSendReplaced);
    const int socket = m_connected;
    const auto [sent, error] = timedCall([&] {
        return service().send(socket, copy.constData(), int(qMin<qsizetype>(copy.size(), INT_MAX)), 0);
    });
    if (sent >= 0) {
        sockets::traceSent(socket, copy);
        return;
    }
    // The second condition matters after a blocking wait: if a handler has put another connection
    // in m_connected meanwhile, that one must not be given up for this socket's error.
    if (error == sockets::WSAENOBUFS && socket == m_connected) {
        // The peer takes nothing and the queue is full: this text can't
        // leave whole, so the connection ends here rather than carry a cut
        // message into the next one.
        if (nonBlocking())
            service().asyncSelect(socket, this, 0);
        closeAbortively(socket);
        // Cleared before reportError(), so that a handler which connects again from onError keeps
        // its new handle.
        m_connected = -1;
    }
    reportError(socket, QStringLiteral("SetText (Send)"), error);
}

QString SocketComponent::receive()
{
    const int socket = m_connected;
    // Having no connection is not an error here: the result is an empty string and nothing is
    // reported.
    if (socket == -1)
        return QString();
    const int length = maxReceiveLength;
    // A length of 0 or less gets no buffer; the service refuses such a receive.
    QByteArray buffer(qMax(length, 0), Qt::Uninitialized);
    const auto [received, error] = timedCall([&] { return service().recv(socket, buffer.data(), length, 0); });
    if (received < 0) {
        reportError(socket, QStringLiteral("GetText (Recv)"), error);
        return QString();
    }
    buffer.truncate(received);
    // The trace gets all the received bytes, before the text is cut at a zero byte.
    sockets::traceReceived(socket, buffer);
    // Up to the first zero byte, never past what was received.
    const void *zero = std::memchr(buffer.constData(), 0, size_t(received));
    // Five bytes "AB", zero, "CD" give a count of 2 and the text "AB"; what follows the zero is
    // not returned. Without a zero the count is the number received, so the buffer needs no
    // terminator.
    const qsizetype count = zero ? static_cast<const char *>(zero) - buffer.constData() : received;
    return sockets::fromWindows1252(buffer.constData(), count);
}

void SocketComponent::abort()
{
    const int socket = m_connected;
    // Notifications go off first, so the owner isn't told of a close it asked for itself.
    if (nonBlocking())
        service().asyncSelect(socket, this, 0);
    // Ends the nested wait before the handle is closed; waitFor() then returns WSAEINTR to the
    // interrupted call.
    if (service().isBlocking())
        service().cancelBlockingCall();
    if (closeAbortively(socket) != 0)
        reportError(socket, QStringLiteral("Disconnect (closesocket)"), service().lastError());
    m_connected = -1;
}

// Closes at once: unsent data is dropped and the peer sees a reset.
int SocketComponent::closeAbortively(int socket)
{
    service().shutdown(socket, 2);
    // Linger switched on with zero seconds is what makes the close a reset. It has to be set
    // before closesocket(), which forgets the handle.
    service().setLinger(socket, 1, 0);
    return service().closesocket(socket);
}

// Code after a call to this goes on when onError is set. The handler gets the socket, code and
// text, while the function name appears only in the box, as in "Error 10055 in function SetText
// (Send)" with the error's text on the next line.
void SocketComponent::reportError(int socket, const QString &function, int error)
{
    const QString text = errorText(error);
    const QString message = QStringLiteral("Error ") + QString::number(error) + QStringLiteral(" in function ")
                            + function + QStringLiteral("\r\n") + text;
    if (onError) {
        onError(socket, error, text);
        return;
    }
    showBox(message.left(255));
    // Whichever button: the program ends, normally.
    seams::endProgram(0);
}

bool SocketComponent::event(QEvent *e)
{
    if (e->type() == sockets::Notification::eventType()) {
        // The cast relies on the event type, which is registered once for Notification.
        const auto *n = static_cast<const sockets::Notification *>(e);
        // Posted before its socket was closed, re-registered or its handle reused.
        if (service().isCurrent(*n)) {
            const int socket = n->socket();
            const int event = n->event();
            const int error = n->error();
            seams::guardHandler([&] { notified(socket, event, error); });
        }
        // Outdated notifications are consumed too, without reaching a callback.
        return true;
    }
    return QObject::event(e);
}

// A close or connect that carries an error goes to reportError() alone, so onPeerClosed and
// onConnected are not called for it. Callbacks that aren't set are skipped.
void SocketComponent::notified(int socket, int event, int error)
{
    // Any error at all, an unnamed errno included, is a failure.
    if (error == 0) {
        switch (event) {
        // Not posted again until a receive has re-armed it, so a handler that doesn't read hears
        // of no further data.
        case sockets::FD_READ:
            if (onDataAvailable)
                onDataAvailable(socket);
            break;
        case sockets::FD_WRITE:
            if (onReadyToSend)
                onReadyToSend(socket);
            break;
        case sockets::FD_ACCEPT:
            if (onJoinerWaiting)
                onJoinerWaiting(socket);
            break;
        case sockets::FD_CONNECT:
            if (onConnected)
                onConnected(socket);
            break;
        case sockets::FD_CLOSE:
            if (onPeerClosed)
                onPeerClosed(socket);
            break;
        default:
            break;
        }
    } else {
        reportError(socket, eventName(event), error);
    }
}

// Runs inside the nested loop of the blocked call. Cancelling only asks that loop to quit, so the
// call itself returns after this handler has finished.
void SocketComponent::blockingCallTimedOut()
{
    // The timer repeats by default and would fire again while a box is open.
    m_blockingTimeout->stop();
    if (!service().isBlocking())
        return; // the call finished in time
    service().cancelBlockingCall();
    if (onError) {
        onError(m_connected, sockets::WSAETIMEDOUT, QStringLiteral("Blocking call timed out"));
    } else {
        // Unlike reportError(), this doesn't end the program after the box.
        showBox(QStringLiteral("Error ") + QString::number(sockets::WSAETIMEDOUT) + QStringLiteral("\r\nBlocking call timed out"),
                QStringLiteral("WINSOCK CALL CANCELED"));
    }
}

} // namespace sockets
