#pragma once
// A small asynchronous socket service on POSIX sockets, in the shape of a
// select-by-window-message service:
//
// * calls answer 0 / a handle, or -1 with the reason in lastError() as the
//   service's error numbers (10004 ... 11004);
// * a socket registered with asyncSelect() gets its readiness as
//   Notification events posted to a QObject, each kind once and re-armed
//   only by the matching call (recv, accept, a send that had to wait);
// * a socket in blocking mode waits in a nested event loop, so the window's
//   messages and other sockets' notifications go on while it waits, and
//   cancelBlockingCall() can abandon the wait.
//
// Every descriptor is non-blocking at the OS level; "blocking" is this
// service's own per-socket mode. Only handles made by this service are
// accepted: anything else answers 10038, so a stale number (0 after
// stopListening, -1 after abort) never reaches a descriptor we don't own.
//
// The member functions live by concern: registry.cpp (handles, start-up and
// clean-up), socket_service.cpp (the socket calls), readiness.cpp
// (notifications, re-arming and the send queue), blocking_wait.cpp.
#include "sockets/address.h"
#include "sockets/error_codes.h"
#include "sockets/system_calls.h"

#include <QByteArray>
#include <QEvent>
#include <QPointer>
#include <QSocketNotifier>
#include <QtGlobal>

#include <map>
#include <memory>

class QObject;

namespace sockets {

// Registration bits and notification events.
constexpr int FD_READ = 0x01;
constexpr int FD_WRITE = 0x02;
constexpr int FD_OOB = 0x04;
constexpr int FD_ACCEPT = 0x08;
constexpr int FD_CONNECT = 0x10;
constexpr int FD_CLOSE = 0x20;

constexpr int SOCKET_ERROR = -1;
constexpr int INVALID_SOCKET = -1;

// Most bytes a registered socket holds back for the kernel. A send that
// would queue more fails with WSAENOBUFS and queues none of its text; the
// connection can't carry that text whole any more, so its owner ends it.
constexpr qsizetype kSendQueueLimit = qsizetype(1) << 20;

// An accept that fails for want of a descriptor or of memory leaves the
// joiner waiting in the kernel, and the listener readable: the listener is
// watched again once one of the service's descriptors is closed, or after
// this many milliseconds, not at once.
constexpr int kAcceptRetryMs = 1000;

// The posted notification: socket handle, event and error code, like a
// window message's wParam and lParam (event in the low word, error in the
// high word).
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

class SocketService {
public:
    static SocketService &instance();

    // Reference-counted start-up/clean-up pair. cleanup(owner) releases the
    // sockets that owner made (and those accepted on them), so two
    // components in one process end like two programs; the last cleanup()
    // releases every socket the service still holds.
    int startup(quint16 version);
    int cleanup(const void *owner = nullptr);
    int lastError() const { return lastError_; }

    int socket(int family, int type, int protocol, const void *owner = nullptr);
    // An IPv6 socket is bound dual-stack: it takes IPv4 peers as well.
    int bind(int s, const SocketAddress &address);
    int listen(int s, int backlog);
    int accept(int s, SocketAddress *peer);
    int connect(int s, const SocketAddress &address);
    // On a registered socket every byte is taken, in order: what the kernel
    // can't take now waits in the socket's queue and leaves as the socket
    // becomes writable, and FD_WRITE follows once the queue is empty.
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

    // True for a socket whose connection is over: its close was announced or
    // its connect failed. Nothing more can arrive on it.
    bool isFinished(int s) const;
    // True while a connect started on s has no outcome yet.
    bool isConnecting(int s) const;
    // Bytes sent on s that still wait for the kernel.
    qsizetype queuedBytes(int s) const;
    // The target is going away: end every registration that posts to it.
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
        bool blocking = true; // the default for a new socket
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
        // No descriptor or memory for the last accept: not watched until
        // one is freed or the retry comes (the serial tells the retries apart).
        bool acceptPaused = false;
        quint64 acceptPause = 0;
        bool writeArmed = false;
        bool closeAnnounced = false;
        bool connectFailed = false;
        // Sent bytes the kernel hasn't taken yet, from unsentFrom on.
        QByteArray unsent;
        qsizetype unsentFrom = 0;
        std::unique_ptr<Registration> registration;
    };

    struct Wait;

    // Handle registry (registry.cpp).
    State *find(int s);
    const State *peek(int s) const;
    int fail(int code);
    void release(int s, State &st);

    // Readiness and re-arming (readiness.cpp).
    void post(int s, State &st, int event, int error);
    void update(int s, State &st);
    void readReady(int s, quint64 generation);
    void writeReady(int s, quint64 generation);
    void announceClose(int s, State &st, int error);
    void rearmRead(int s);
    void pauseAccepting(int s, State &st);
    void resumeAccepting(int s, State &st);
    void descriptorFreed();
    void drain(int s, State &st);

    // The nested wait of a blocking call (blocking_wait.cpp).
    int waitFor(int s, QSocketNotifier::Type type);
    bool waitingOn(int s) const;

    std::map<int, State> sockets_;
    int users_ = 0;
    int lastError_ = 0;
    quint64 nextGeneration_ = 1;
    quint64 nextAcceptPause_ = 1;
    int pausedListeners_ = 0;
    Wait *wait_ = nullptr;
};

} // namespace sockets
