#include "sockets/socket_service.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QObject>

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace sockets {

int errnoToCode(int err)
{
    switch (err) {
    case EINTR: return 10004;
    case EBADF: return 10038; // an invalid handle is "not a socket" to the old service
    case EACCES: return 10013;
    case EPERM: return 10013;
    case EFAULT: return 10014;
    case EINVAL: return 10022;
    case EMFILE: return 10024;
    case ENFILE: return 10024;
    case EWOULDBLOCK: return 10035;
    case EINPROGRESS: return 10036;
    case EALREADY: return 10037;
    case ENOTSOCK: return 10038;
    case EDESTADDRREQ: return 10039;
    case EMSGSIZE: return 10040;
    case EPROTOTYPE: return 10041;
    case ENOPROTOOPT: return 10042;
    case EPROTONOSUPPORT: return 10043;
    case ESOCKTNOSUPPORT: return 10044;
    case EOPNOTSUPP: return 10045;
    case EPFNOSUPPORT: return 10046;
    case EAFNOSUPPORT: return 10047;
    case EADDRINUSE: return 10048;
    case EADDRNOTAVAIL: return 10049;
    case ENETDOWN: return 10050;
    case ENETUNREACH: return 10051;
    case ENETRESET: return 10052;
    case ECONNABORTED: return 10053;
    case ECONNRESET: return 10054;
    case ENOBUFS: return 10055;
    case ENOMEM: return 10055;
    case EISCONN: return 10056;
    case ENOTCONN: return 10057;
    case ESHUTDOWN: return 10058;
    case ETOOMANYREFS: return 10059;
    case ETIMEDOUT: return 10060;
    case ECONNREFUSED: return 10061;
    case ELOOP: return 10062;
    case ENAMETOOLONG: return 10063;
    case EHOSTDOWN: return 10064;
    case EHOSTUNREACH: return 10065;
    case ENOTEMPTY: return 10066;
    case EUSERS: return 10068;
    case EDQUOT: return 10069;
    case ESTALE: return 10070;
    case EREMOTE: return 10071;
    default:
        // The old service's catch-all for "the network subsystem has failed".
        return WSAENETDOWN;
    }
}

Notification::Notification(int socket, int event, int error, quint64 generation)
    : QEvent(eventType()), socket_(socket),
      lParam_((quint32(error & 0xFFFF) << 16) | quint32(event & 0xFFFF)), generation_(generation)
{
}

QEvent::Type Notification::eventType()
{
    static const QEvent::Type type = QEvent::Type(QEvent::registerEventType());
    return type;
}

struct SocketService::Wait {
    int socket = -1;
    bool ready = false;
    bool cancelled = false;
    QEventLoop loop;
    std::unique_ptr<QSocketNotifier> notifier;
};

namespace {
sockaddr_in toSockaddr(const InetAddress &a)
{
    sockaddr_in sa;
    std::memset(&sa, 0, sizeof sa);
    sa.sin_family = sa_family_t(a.family);
    sa.sin_port = a.port;
    sa.sin_addr.s_addr = a.address;
    return sa;
}

// Keeps handles clear of 0..2: the component uses 0 and -1 as "no socket",
// so a socket must never sit where a stale 0 could reach it.
int aboveStdio(int fd)
{
    if (fd < 0 || fd > 2)
        return fd;
    const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
    const int saved = errno;
    ::close(fd);
    errno = saved;
    return moved;
}

bool isBreak(int code)
{
    return code == 10053 || code == 10054 || code == 10060;
}
} // namespace

SocketService &SocketService::instance()
{
    static SocketService service;
    return service;
}

SocketService::~SocketService()
{
    for (auto &[s, st] : sockets_) {
        st.registration.reset();
        ::close(s);
    }
}

int SocketService::fail(int code)
{
    lastError_ = code;
    return SOCKET_ERROR;
}

SocketService::State *SocketService::find(int s)
{
    if (users_ == 0) {
        lastError_ = WSANOTINITIALISED;
        return nullptr;
    }
    const auto it = sockets_.find(s);
    if (it == sockets_.end()) {
        lastError_ = WSAENOTSOCK;
        return nullptr;
    }
    return &it->second;
}

int SocketService::startup(quint16 version)
{
    if ((version & 0xFF) < 1)
        return WSAVERNOTSUPPORTED;
    ++users_;
    return 0;
}

int SocketService::cleanup(const void *owner)
{
    if (users_ == 0)
        return fail(WSANOTINITIALISED);
    const bool last = --users_ == 0;
    for (auto it = sockets_.begin(); it != sockets_.end();) {
        if (last || (owner && it->second.owner == owner)) {
            release(it->first, it->second);
            ::close(it->first);
            it = sockets_.erase(it);
        } else {
            ++it;
        }
    }
    return 0;
}

void SocketService::release(int s, State &st)
{
    if (wait_ && wait_->socket == s)
        cancelBlockingCall();
    st.registration.reset();
}

int SocketService::socket(int family, int type, int protocol, const void *owner)
{
    if (users_ == 0)
        return fail(WSANOTINITIALISED);
    const int fd = aboveStdio(::socket(family, type | SOCK_NONBLOCK | SOCK_CLOEXEC, protocol));
    if (fd < 0)
        return fail(errnoToCode(errno));
    State &added = sockets_[fd] = State{};
    added.owner = owner;
    return fd;
}

int SocketService::bind(int s, const InetAddress &address)
{
    State *st = find(s);
    if (!st)
        return SOCKET_ERROR;
    // The old service re-binds a port whose earlier connections still linger.
    const int on = 1;
    ::setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    const sockaddr_in sa = toSockaddr(address);
    if (::bind(s, reinterpret_cast<const sockaddr *>(&sa), sizeof sa) != 0)
        return fail(errnoToCode(errno));
    st->bound = true;
    return 0;
}

int SocketService::listen(int s, int backlog)
{
    State *st = find(s);
    if (!st)
        return SOCKET_ERROR;
    // Linux would quietly bind an unbound socket to a random port here.
    if (!st->bound)
        return fail(WSAEINVAL);
    if (::listen(s, backlog) != 0)
        return fail(errnoToCode(errno));
    st->listening = true;
    st->acceptArmed = true;
    update(s, *st);
    return 0;
}

int SocketService::accept(int s, InetAddress *peer)
{
    State *st = find(s);
    if (!st)
        return INVALID_SOCKET;
    if (!st->listening)
        return fail(WSAEINVAL);
    sockaddr_in sa;
    int fd;
    for (;;) {
        socklen_t length = sizeof sa;
        fd = ::accept4(s, reinterpret_cast<sockaddr *>(&sa), &length, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd >= 0 || errno != EWOULDBLOCK || !st->blocking)
            break;
        if (const int code = waitFor(s, QSocketNotifier::Read))
            return fail(code);
        if (!(st = find(s)))
            return INVALID_SOCKET;
    }
    const int code = fd < 0 ? errnoToCode(errno) : 0;
    st->acceptArmed = true; // accept re-arms FD_ACCEPT, successful or not
    update(s, *st);
    if (fd < 0)
        return fail(code);
    fd = aboveStdio(fd);
    if (fd < 0)
        return fail(errnoToCode(errno));
    if (peer) {
        peer->family = sa.sin_family;
        peer->port = sa.sin_port;
        peer->address = sa.sin_addr.s_addr;
    }
    State accepted;
    accepted.owner = st->owner;
    accepted.blocking = st->blocking;
    accepted.connected = true;
    const Registration *inherited = st->registration.get();
    QObject *target = inherited ? inherited->target.data() : nullptr;
    const int mask = inherited ? inherited->mask : 0;
    State &added = sockets_[fd] = std::move(accepted);
    if (inherited && target) {
        added.registration = std::make_unique<Registration>();
        added.registration->target = target;
        added.registration->mask = mask;
        added.registration->generation = nextGeneration_++;
        if (mask & FD_WRITE)
            post(fd, added, FD_WRITE, 0);
        update(fd, added);
    }
    return fd;
}

int SocketService::connect(int s, const InetAddress &address)
{
    State *st = find(s);
    if (!st)
        return SOCKET_ERROR;
    if (st->connected)
        return fail(WSAEISCONN);
    if (st->connecting)
        return fail(WSAEALREADY);
    if (st->listening)
        return fail(WSAEINVAL);
    const sockaddr_in sa = toSockaddr(address);
    if (::connect(s, reinterpret_cast<const sockaddr *>(&sa), sizeof sa) != 0 && errno != EINPROGRESS)
        return fail(errnoToCode(errno));
    st->connecting = true;
    if (st->registration) {
        // The outcome arrives as FD_CONNECT, even when it was immediate.
        update(s, *st);
        return fail(WSAEWOULDBLOCK);
    }
    if (!st->blocking) {
        // Unregistered and non-blocking: nobody listens for the outcome.
        return fail(WSAEWOULDBLOCK);
    }
    if (const int code = waitFor(s, QSocketNotifier::Write))
        return fail(code);
    if (!(st = find(s)))
        return SOCKET_ERROR;
    st->connecting = false;
    int error = 0;
    socklen_t length = sizeof error;
    ::getsockopt(s, SOL_SOCKET, SO_ERROR, &error, &length);
    if (error != 0)
        return fail(errnoToCode(error));
    st->connected = true;
    return 0;
}

int SocketService::send(int s, const char *data, int length, int flags)
{
    State *st = find(s);
    if (!st)
        return SOCKET_ERROR;
    if (st->sendShut)
        return fail(WSAESHUTDOWN);
    if (length < 0)
        return fail(WSAEINVAL);
    int sent = 0;
    for (;;) {
        // MSG_NOSIGNAL: a peer that reset must never end the program.
        const ssize_t n = ::send(s, data + sent, size_t(length - sent), flags | MSG_NOSIGNAL);
        if (n >= 0) {
            sent += int(n);
            if (!st->blocking || sent == length)
                return sent;
            continue;
        }
        if (errno == EWOULDBLOCK && st->blocking) {
            if (const int code = waitFor(s, QSocketNotifier::Write))
                return fail(code);
            if (!(st = find(s)))
                return SOCKET_ERROR;
            continue;
        }
        int code = errnoToCode(errno);
        if (errno == EPIPE)
            code = st->brokenBy ? st->brokenBy : WSAESHUTDOWN;
        if (isBreak(code))
            st->brokenBy = code;
        if (code == WSAEWOULDBLOCK) {
            // FD_WRITE again once there is room.
            st->writeArmed = true;
            update(s, *st);
        }
        return fail(code);
    }
}

int SocketService::recv(int s, char *buffer, int length, int flags)
{
    State *st = find(s);
    if (!st)
        return SOCKET_ERROR;
    if (length <= 0) {
        // The old service refuses an empty or negative stream receive.
        rearmRead(s);
        return fail(WSAEINVAL);
    }
    for (;;) {
        const ssize_t n = ::recv(s, buffer, size_t(length), flags | MSG_DONTWAIT);
        if (n >= 0) {
            rearmRead(s);
            return int(n);
        }
        if (errno == EWOULDBLOCK && st->blocking) {
            if (const int code = waitFor(s, QSocketNotifier::Read))
                return fail(code);
            if (!(st = find(s)))
                return SOCKET_ERROR;
            continue;
        }
        const int code = errnoToCode(errno);
        if (isBreak(code))
            st->brokenBy = code;
        rearmRead(s);
        return fail(code);
    }
}

void SocketService::rearmRead(int s)
{
    const auto it = sockets_.find(s);
    if (it == sockets_.end())
        return;
    it->second.readArmed = true;
    update(s, it->second);
}

int SocketService::shutdown(int s, int how)
{
    State *st = find(s);
    if (!st)
        return SOCKET_ERROR;
    int result = 0;
    switch (how) {
    case 0:
        result = ::shutdown(s, SHUT_RD);
        st->receiveShut = true;
        break;
    case 1:
        result = ::shutdown(s, SHUT_WR);
        st->sendShut = true;
        break;
    case 2:
        // Both ways, but the FIN is left to the close: an abortive close
        // that follows must reach the peer as a reset alone, not as a clean
        // end of stream that the reset then chases.
        result = ::shutdown(s, SHUT_RD);
        st->receiveShut = true;
        st->sendShut = true;
        break;
    default:
        return fail(WSAEINVAL);
    }
    update(s, *st);
    return result == 0 ? 0 : fail(errnoToCode(errno));
}

int SocketService::setLinger(int s, quint16 onOff, quint16 seconds)
{
    if (!find(s))
        return SOCKET_ERROR;
    const linger value{onOff, seconds};
    if (::setsockopt(s, SOL_SOCKET, SO_LINGER, &value, sizeof value) != 0)
        return fail(errnoToCode(errno));
    return 0;
}

int SocketService::ioctlFionbio(int s, unsigned long nonBlocking)
{
    State *st = find(s);
    if (!st)
        return SOCKET_ERROR;
    // As before: a registered socket can't be made blocking.
    if (nonBlocking == 0 && st->registration)
        return fail(WSAEINVAL);
    st->blocking = nonBlocking == 0;
    return 0;
}

int SocketService::closesocket(int s)
{
    State *st = find(s);
    if (!st)
        return SOCKET_ERROR;
    release(s, *st);
    sockets_.erase(s);
    // Linux releases the descriptor even when close reports an error.
    if (::close(s) != 0)
        return fail(errnoToCode(errno));
    return 0;
}

int SocketService::asyncSelect(int s, QObject *target, int mask)
{
    State *st = find(s);
    if (!st)
        return SOCKET_ERROR;
    st->registration.reset();
    if (mask == 0)
        return 0;
    if (!target)
        return fail(WSAEINVAL);
    st->blocking = false;
    st->registration = std::make_unique<Registration>();
    st->registration->target = target;
    st->registration->mask = mask;
    st->registration->generation = nextGeneration_++;
    st->readArmed = true;
    st->acceptArmed = true;
    if (st->connected && !st->closeAnnounced && (mask & FD_WRITE))
        post(s, *st, FD_WRITE, 0);
    update(s, *st);
    return 0;
}

bool SocketService::isCurrent(const Notification &n) const
{
    if (users_ == 0)
        return false;
    const auto it = sockets_.find(n.socket());
    return it != sockets_.end() && it->second.registration
           && it->second.registration->generation == n.generation();
}

bool SocketService::isFinished(int s) const
{
    const auto it = sockets_.find(s);
    return it != sockets_.end() && (it->second.closeAnnounced || it->second.connectFailed);
}

void SocketService::forgetTarget(QObject *target)
{
    for (auto &[s, st] : sockets_) {
        if (st.registration && (st.registration->target == target || !st.registration->target))
            st.registration.reset();
    }
}

void SocketService::post(int s, State &st, int event, int error)
{
    Registration *r = st.registration.get();
    if (r && r->target && (r->mask & event))
        QCoreApplication::postEvent(r->target, new Notification(s, event, error, r->generation));
}

void SocketService::announceClose(int s, State &st, int error)
{
    st.closeAnnounced = true;
    post(s, st, FD_CLOSE, error);
}

// Decides which readiness is worth watching now. Notifiers are level-triggered,
// so anything announced and not yet re-armed must be switched off.
void SocketService::update(int s, State &st)
{
    Registration *r = st.registration.get();
    if (!r)
        return;
    bool wantRead = false;
    bool wantWrite = false;
    if (r->target) {
        if (st.listening)
            wantRead = st.acceptArmed && (r->mask & FD_ACCEPT);
        else
            wantRead = st.connected && st.readArmed && !st.closeAnnounced && !st.receiveShut;
        wantWrite = st.connecting || (st.connected && st.writeArmed);
    }
    const quint64 generation = r->generation;
    if (wantRead && !r->reader) {
        r->reader = std::make_unique<QSocketNotifier>(s, QSocketNotifier::Read);
        QObject::connect(r->reader.get(), &QSocketNotifier::activated, r->reader.get(),
                         [this, s, generation] { readReady(s, generation); });
    }
    if (wantWrite && !r->writer) {
        r->writer = std::make_unique<QSocketNotifier>(s, QSocketNotifier::Write);
        QObject::connect(r->writer.get(), &QSocketNotifier::activated, r->writer.get(),
                         [this, s, generation] { writeReady(s, generation); });
    }
    if (r->reader)
        r->reader->setEnabled(wantRead);
    if (r->writer)
        r->writer->setEnabled(wantWrite);
}

void SocketService::readReady(int s, quint64 generation)
{
    const auto it = sockets_.find(s);
    if (it == sockets_.end() || !it->second.registration
        || it->second.registration->generation != generation)
        return;
    State &st = it->second;
    if (st.listening) {
        if (st.acceptArmed) {
            st.acceptArmed = false;
            post(s, st, FD_ACCEPT, 0);
        }
    } else if (st.connected && !st.closeAnnounced) {
        // Peek to tell data from end of stream from a broken connection;
        // a clean close is only announced once nothing is left to read.
        char byte;
        const ssize_t n = ::recv(s, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
        if (n > 0) {
            if (st.readArmed) {
                st.readArmed = false;
                post(s, st, FD_READ, 0);
            }
        } else if (n == 0) {
            announceClose(s, st, st.brokenBy);
        } else if (errno != EWOULDBLOCK && errno != EINTR) {
            st.brokenBy = errnoToCode(errno);
            announceClose(s, st, st.brokenBy);
        }
    }
    update(s, st);
}

void SocketService::writeReady(int s, quint64 generation)
{
    const auto it = sockets_.find(s);
    if (it == sockets_.end() || !it->second.registration
        || it->second.registration->generation != generation)
        return;
    State &st = it->second;
    if (st.connecting) {
        st.connecting = false;
        int error = 0;
        socklen_t length = sizeof error;
        ::getsockopt(s, SOL_SOCKET, SO_ERROR, &error, &length);
        if (error == 0) {
            st.connected = true;
            st.readArmed = true;
            post(s, st, FD_CONNECT, 0);
            post(s, st, FD_WRITE, 0);
        } else {
            st.connectFailed = true;
            post(s, st, FD_CONNECT, errnoToCode(error));
        }
    } else if (st.writeArmed) {
        st.writeArmed = false;
        post(s, st, FD_WRITE, 0);
    }
    update(s, st);
}

int SocketService::waitFor(int s, QSocketNotifier::Type type)
{
    // One blocking call at a time, as before.
    if (wait_)
        return WSAEINPROGRESS;
    Wait w;
    w.socket = s;
    w.notifier = std::make_unique<QSocketNotifier>(s, type);
    QObject::connect(w.notifier.get(), &QSocketNotifier::activated, &w.loop, [&w] {
        w.notifier->setEnabled(false);
        w.ready = true;
        w.loop.quit();
    });
    wait_ = &w;
    w.loop.exec();
    wait_ = nullptr;
    // A loop that returned for any other reason (the application is quitting)
    // counts as interrupted, so the caller never spins.
    return w.ready && !w.cancelled ? 0 : WSAEINTR;
}

bool SocketService::isBlocking() const
{
    return wait_ && !wait_->cancelled;
}

int SocketService::cancelBlockingCall()
{
    if (!isBlocking())
        return fail(WSAEINVAL);
    wait_->cancelled = true;
    // Off at once: the handle may be closed before the loop gets to return.
    wait_->notifier->setEnabled(false);
    wait_->loop.quit();
    return 0;
}

bool servicePort(const QByteArray &name, quint16 *networkPort)
{
    const servent *entry = ::getservbyname(name.constData(), "tcp");
    if (!entry)
        return false;
    *networkPort = quint16(entry->s_port);
    return true;
}

int tcpProtocolNumber()
{
    const protoent *entry = ::getprotobyname("tcp");
    return entry ? entry->p_proto : 6;
}

quint32 inetAddr(const QByteArray &text)
{
    return ::inet_addr(text.constData());
}

bool hostAddress(const QByteArray &name, quint32 *networkAddress)
{
    addrinfo hints;
    std::memset(&hints, 0, sizeof hints);
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo *found = nullptr;
    if (::getaddrinfo(name.constData(), nullptr, &hints, &found) != 0 || !found)
        return false;
    *networkAddress = reinterpret_cast<const sockaddr_in *>(found->ai_addr)->sin_addr.s_addr;
    ::freeaddrinfo(found);
    return true;
}

} // namespace sockets
