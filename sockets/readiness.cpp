// Readiness becomes notifications: each kind is posted once and again only
// after the matching call, whatever the level-triggered notifiers report in
// between. A registered socket's send queue drains here too.
#include "sockets/socket_service.h"

#include <QCoreApplication>
#include <QObject>
#include <QTimer>

#include <cerrno>

namespace sockets {
// Packs the error into the high 16 bits and the event into the low 16: error 10054 (0x2746) with
// event 32 (0x20) gives 0x27460020.
Notification::Notification(int socket, int event, int error, quint64 generation)
    : QEvent(eventType()), socket_(socket),
      lParam_((quint32(error & 0xFFFF) << 16) | quint32(event & 0xFFFF)), generation_(generation)
{
}

// registerEventType hands out a new number on each call, so the static keeps one type for all
// notifications.
QEvent::Type Notification::eventType()
{
    static const QEvent::Type type = QEvent::Type(QEvent::registerEventType());
    return type;
}

// Replaces any earlier registration. Its notifiers go with it, and notifications it still has in
// the event queue fail isCurrent because the new one gets another generation. A zero mask just
// unregisters.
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
    // Both start armed, so data or joiners that were already waiting are announced to the new
    // target as well.
    st->readArmed = true;
    st->acceptArmed = true;
    // A connection that is already up has no connect left to finish, so its first FD_WRITE is
    // posted here.
    if (st->connected && !st->closeAnnounced && (mask & FD_WRITE))
        post(s, *st, FD_WRITE, 0);
    update(s, *st);
    return 0;
}

// A posted notification can outlive its socket, and the kernel reuses descriptor numbers. If
// socket 7 closes with a generation 3 notification still queued and a new socket 7 registers as
// generation 4, the old notification is rejected here.
bool SocketService::isCurrent(const Notification &n) const
{
    if (users_ == 0)
        return false;
    const State *st = peek(n.socket());
    return st && st->registration && st->registration->generation == n.generation();
}

// Posting only queues the event, so no handler runs, and none can close the socket, while the
// caller still holds st. Qt owns the event afterwards.
void SocketService::post(int s, State &st, int event, int error)
{
    Registration *r = st.registration.get();
    if (r && r->target && (r->mask & event))
        QCoreApplication::postEvent(r->target, new Notification(s, event, error, r->generation));
}

// The flag is set even when the mask filters the event out, because update and isFinished depend
// on it.
void SocketService::announceClose(int s, State &st, int error)
{
    st.closeAnnounced = true;
    post(s, st, FD_CLOSE, error);
}

// Searches sockets_ directly instead of through find, so an unknown socket leaves lastError_ as it
// was.
void SocketService::rearmRead(int s)
{
    const auto it = sockets_.find(s);
    if (it == sockets_.end())
        return;
    it->second.readArmed = true;
    update(s, it->second);
}

void SocketService::pauseAccepting(int s, State &st)
{
    if (st.acceptPaused)
        return;
    st.acceptPaused = true;
    st.acceptPause = nextAcceptPause_++;
    ++pausedListeners_;
    Registration *r = st.registration.get();
    if (!r || !r->target)
        return; // nobody is told of joiners: the next accept call is the retry
    const quint64 pause = st.acceptPause;
    QTimer::singleShot(kAcceptRetryMs, r->target.data(), [this, s, pause] {
        const auto it = sockets_.find(s);
        if (it != sockets_.end() && it->second.acceptPaused && it->second.acceptPause == pause)
            resumeAccepting(s, it->second);
    });
}

void SocketService::resumeAccepting(int s, State &st)
{
    if (!st.acceptPaused)
        return;
    st.acceptPaused = false;
    --pausedListeners_;
    update(s, st);
}

// A descriptor of ours was closed: a listener that had none is worth a try.
void SocketService::descriptorFreed()
{
    if (pausedListeners_ == 0)
        return;
    for (auto &[s, st] : sockets_)
        resumeAccepting(s, st);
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
            wantRead = st.acceptArmed && !st.acceptPaused && (r->mask & FD_ACCEPT);
        else
            wantRead = st.connected && st.readArmed && !st.closeAnnounced && !st.receiveShut;
        const bool queued = st.unsent.size() > st.unsentFrom;
        wantWrite = st.connecting || (st.connected && (st.writeArmed || queued));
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
        // MSG_PEEK leaves the byte in place for the real receive.
        const ssize_t n = sys::recv(s, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
        if (n > 0) {
            if (st.readArmed) {
                st.readArmed = false;
                post(s, st, FD_READ, 0);
            }
        } else if (n == 0) {
            announceClose(s, st, st.brokenBy);
        } else if (errno != EWOULDBLOCK) {
            // A would-block result is a false alarm and changes nothing; any other error ends the
            // connection.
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
        // SO_ERROR holds the outcome of the connect, and reading it clears it, so it is fetched
        // once and kept.
        sys::getsockopt(s, SOL_SOCKET, SO_ERROR, &error, &length);
        if (error == 0) {
            st.connected = true;
            st.readArmed = true;
            // Events of equal priority are delivered in posting order, so the target hears of the
            // connection before it is asked for data.
            post(s, st, FD_CONNECT, 0);
            post(s, st, FD_WRITE, 0);
        } else {
            st.connectFailed = true;
            st.unsent.clear();
            st.unsentFrom = 0;
            post(s, st, FD_CONNECT, errnoToCode(error));
        }
    } else {
        drain(s, st);
        // FD_WRITE waits until the queue is empty, so the owner isn't asked for more while older
        // text is still leaving.
        if (st.writeArmed && st.unsent.isEmpty()) {
            st.writeArmed = false;
            post(s, st, FD_WRITE, 0);
        }
    }
    update(s, st);
}

// Hands the kernel as much of the queue as it takes now. A connection that
// breaks meanwhile drops the rest and is announced closed with its error,
// so the owner learns that its text did not leave.
void SocketService::drain(int s, State &st)
{
    while (st.unsentFrom < st.unsent.size()) {
        const ssize_t n = sys::send(s, st.unsent.constData() + st.unsentFrom,
                                    size_t(st.unsent.size() - st.unsentFrom), MSG_NOSIGNAL);
        if (n >= 0) {
            st.unsentFrom += n;
            continue;
        }
        if (errno == EWOULDBLOCK)
            break;
        // EPIPE says only that the connection is already gone. The cause recorded earlier is more
        // useful, and a reset stands in when there is none.
        int code = errno == EPIPE ? (st.brokenBy ? st.brokenBy : WSAECONNRESET) : errnoToCode(errno);
        if (breaksConnection(code))
            st.brokenBy = code;
        st.unsent.clear();
        st.unsentFrom = 0;
        st.writeArmed = false;
        if (!st.closeAnnounced)
            announceClose(s, st, code);
        return;
    }
    if (st.unsentFrom == st.unsent.size()) {
        st.unsent.clear();
        st.unsentFrom = 0;
    } else if (st.unsentFrom >= st.unsent.size() / 2) {
        // Sent bytes are cut off only once they make up half the buffer, which limits how often
        // the rest is moved. With 1000 bytes queued, 400 sent just leaves unsentFrom at 400; at
        // 600 they are removed and the remaining 400 start at 0.
        st.unsent.remove(0, st.unsentFrom);
        st.unsentFrom = 0;
    }
}

} // namespace sockets
