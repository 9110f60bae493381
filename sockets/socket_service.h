#pragma once
// A small asynchronous socket service on POSIX sockets, shaped after the old
// select-by-window-message service that TSockets was written against:
//
// * calls answer 0 / a handle, or -1 with the reason in lastError() as the
//   old service's error numbers (10004 ... 11004);
// * a socket registered with asyncSelect() gets its readiness as
//   Notification events posted to a QObject, each kind once and re-armed
//   only by the matching call (recv, accept, a send that would block);
// * a socket in blocking mode waits in a nested event loop, so the window's
//   messages and other sockets' notifications go on while it waits, and
//   cancelBlockingCall() can abandon the wait.
//
// Every descriptor is non-blocking at the OS level; "blocking" is this
// service's own per-socket mode. Only handles made by this service are
// accepted: anything else answers 10038, so a stale number (0 after
// CancelListen, -1 after Disconnect) never reaches a descriptor we don't own.
#include <QEvent>
#include <QPointer>
#include <QSocketNotifier>
#include <QtGlobal>

#include <map>
#include <memory>

class QObject;
class QEventLoop;

namespace sockets {

// Registration bits and notification events.
constexpr int FD_READ = 0x01;
constexpr int FD_WRITE = 0x02;
constexpr int FD_OOB = 0x04;
constexpr int FD_ACCEPT = 0x08;
constexpr int FD_CONNECT = 0x10;
constexpr int FD_CLOSE = 0x20;

// The old service's error numbers that this layer produces itself.
constexpr int WSAEINTR = 10004;
constexpr int WSAEINVAL = 10022;
constexpr int WSAEWOULDBLOCK = 10035;
constexpr int WSAEINPROGRESS = 10036;
constexpr int WSAEALREADY = 10037;
constexpr int WSAENOTSOCK = 10038;
constexpr int WSAENETDOWN = 10050;
constexpr int WSAECONNRESET = 10054;
constexpr int WSAEISCONN = 10056;
constexpr int WSAESHUTDOWN = 10058;
constexpr int WSAETIMEDOUT = 10060;
constexpr int WSAECONNREFUSED = 10061;
constexpr int WSAVERNOTSUPPORTED = 10092;
constexpr int WSANOTINITIALISED = 10093;

constexpr int SOCKET_ERROR = -1;
constexpr int INVALID_SOCKET = -1;

// errno -> the old service's number. Never answers 10000 or less, so a
// failure can't pass for success in a notification.
int errnoToCode(int err);

// The posted notification: socket handle, event and error code, like the old
// message's wParam and lParam (event in the low word, error in the high word).
class Notification : public QEvent {
public:
    Notification(int socket, int event, int error, quint64 generation);
    static QEvent::Type eventType();

    int socket() const { return socket_; }
    quint32 lParam() const { return lParam_; }
    int event() const { return int(lParam_ & 0xFFFF); }
    int error() const { return int(lParam_ >> 16); }
    // Which registration posted it; see SocketService::isCurrent().
    quint64 generation() const { return generation_; }

private:
    int socket_;
    quint32 lParam_;
    quint64 generation_;
};

// Network-order IPv4 address and port, as the component keeps them.
struct InetAddress {
    quint16 family = 0;
    quint16 port = 0;   // network byte order
    quint32 address = 0; // network byte order
};

class SocketService {
public:
    static SocketService &instance();

    // Reference-counted like the old start-up/clean-up pair. cleanup(owner)
    // releases the sockets that owner made (and those accepted on them), so
    // two components in one process end like two programs; the last
    // cleanup() releases every socket the service still holds.
    int startup(quint16 version);
    int cleanup(const void *owner = nullptr);
    int lastError() const { return lastError_; }

    int socket(int family, int type, int protocol, const void *owner = nullptr);
    int bind(int s, const InetAddress &address);
    int listen(int s, int backlog);
    int accept(int s, InetAddress *peer);
    int connect(int s, const InetAddress &address);
    int send(int s, const char *data, int length, int flags);
    int recv(int s, char *buffer, int length, int flags);
    int shutdown(int s, int how);
    int setLinger(int s, quint16 onOff, quint16 seconds);
    int ioctlFionbio(int s, unsigned long nonBlocking);
    int closesocket(int s);

    // Registers s for the events in mask, posted to target; mask 0 ends the
    // registration. Sockets accepted on a registered socket inherit it.
    int asyncSelect(int s, QObject *target, int mask);

    bool isBlocking() const;
    int cancelBlockingCall();

    // False for a notification posted by a registration that has since ended
    // (mask 0, closed socket, handle reused): such a one must be dropped.
    bool isCurrent(const Notification &n) const;

    // The target is going away: end every registration that posts to it.
    // True for a socket whose connection is over: its close was announced or
    // its connect failed. Nothing more can arrive on it.
    bool isFinished(int s) const;
    void forgetTarget(QObject *target);

    ~SocketService();

private:
    SocketService() = default;
    SocketService(const SocketService &) = delete;
    SocketService &operator=(const SocketService &) = delete;

    struct Registration {
        QPointer<QObject> target;
        int mask = 0;
        quint64 generation = 0;
        std::unique_ptr<QSocketNotifier> reader;
        std::unique_ptr<QSocketNotifier> writer;
    };

    struct State {
        const void *owner = nullptr;
        bool blocking = true; // the old service's default for a new socket
        bool bound = false;
        bool listening = false;
        bool connecting = false;
        bool connected = false;
        bool sendShut = false;
        bool receiveShut = false;
        // The error that broke the connection (a reset), kept for the close
        // notification and for later sends.
        int brokenBy = 0;
        // Once-and-re-armed bookkeeping.
        bool readArmed = true;
        bool acceptArmed = true;
        bool writeArmed = false;
        bool closeAnnounced = false;
        bool connectFailed = false;
        std::unique_ptr<Registration> registration;
    };

    struct Wait;

    State *find(int s);
    int fail(int code);
    void post(int s, State &st, int event, int error);
    void update(int s, State &st);
    void readReady(int s, quint64 generation);
    void writeReady(int s, quint64 generation);
    void announceClose(int s, State &st, int error);
    void rearmRead(int s);
    int waitFor(int s, QSocketNotifier::Type type);
    void release(int s, State &st);

    std::map<int, State> sockets_;
    int users_ = 0;
    int lastError_ = 0;
    quint64 nextGeneration_ = 1;
    Wait *wait_ = nullptr;
};

// Look-ups the component makes before it opens a socket.
bool servicePort(const QByteArray &name, quint16 *networkPort); // "tcp" services
int tcpProtocolNumber();                                         // 6 when unknown
quint32 inetAddr(const QByteArray &text);                        // INADDR_NONE when not dotted
bool hostAddress(const QByteArray &name, quint32 *networkAddress); // first IPv4 address

} // namespace sockets
