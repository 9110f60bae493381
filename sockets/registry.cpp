// The handle registry: which sockets the service made, for whom, and their
// start-up and clean-up.
#include "sockets/socket_service.h"

#include <cerrno>

namespace sockets {

SocketService &SocketService::instance()
{
    static SocketService service;
    return service;
}

SocketService::~SocketService()
{
    for (auto &[s, st] : sockets_) {
        st.registration.reset();
        sys::close(s);
    }
}

// Keeps the code in lastError_ and hands back SOCKET_ERROR, so a failing path records and returns
// in one statement.
int SocketService::fail(int code)
{
    lastError_ = code;
    return SOCKET_ERROR;
}

// Unlike peek(), a miss here sets lastError_, so callers can return SOCKET_ERROR straight away.
// The const queries use peek() and leave the last error alone.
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

const SocketService::State *SocketService::peek(int s) const
{
    const auto it = sockets_.find(s);
    return it == sockets_.end() ? nullptr : &it->second;
}

// The low byte is the major version: 0x0101 passes, 0x0100 passes its check on nothing but that
// byte being there, and 0x0000 is refused. A refused caller isn't counted in users_, so it owes no
// cleanup().
int SocketService::startup(quint16 version)
{
    if ((version & 0xFF) < 1)
        return WSAVERNOTSUPPORTED;
    ++users_;
    return 0;
}

// Each successful startup() needs one cleanup(). With two users, the first cleanup closes just the
// sockets its owner made; the second brings users_ to 0 and closes whatever is left, whoever owns
// it.
int SocketService::cleanup(const void *owner)
{
    if (users_ == 0)
        return fail(WSANOTINITIALISED);
    const bool last = --users_ == 0;
    for (auto it = sockets_.begin(); it != sockets_.end();) {
        if (last || (owner && it->second.owner == owner)) {
            release(it->first, it->second);
            sys::close(it->first);
            it = sockets_.erase(it);
        } else {
            ++it;
        }
    }
    descriptorFreed();
    return 0;
}

// Leaves the descriptor open for the caller to close. The wait is cancelled first, and
// pausedListeners_ has to drop with the paused listener, or descriptorFreed() would go on looking
// for it.
void SocketService::release(int s, State &st)
{
    if (waitingOn(s))
        cancelBlockingCall();
    if (st.acceptPaused) {
        st.acceptPaused = false;
        --pausedListeners_;
    }
    st.registration.reset();
}

int SocketService::socket(int family, int type, int protocol, const void *owner)
{
    if (users_ == 0)
        return fail(WSANOTINITIALISED);
    // The descriptor is non-blocking in either mode; blocking mode is the nested loop in
    // waitFor().
    const int fd = sys::socket(family, type | SOCK_NONBLOCK | SOCK_CLOEXEC, protocol);
    if (fd < 0)
        return fail(errnoToCode(errno));
    State &added = sockets_[fd] = State{};
    added.owner = owner;
    return fd;
}

int SocketService::closesocket(int s)
{
    State *st = find(s);
    if (!st)
        return SOCKET_ERROR;
    release(s, *st);
    sockets_.erase(s);
    // Linux releases the descriptor even when close reports an error.
    const int closed = sys::close(s);
    // Saved at once, because descriptorFreed() can make calls that change errno.
    const int err = errno;
    descriptorFreed();
    if (closed != 0)
        return fail(errnoToCode(err));
    return 0;
}

bool SocketService::isFinished(int s) const
{
    const State *st = peek(s);
    return st && (st->closeAnnounced || st->connectFailed);
}

bool SocketService::isConnecting(int s) const
{
    const State *st = peek(s);
    return st && st->connecting;
}

qsizetype SocketService::queuedBytes(int s) const
{
    const State *st = peek(s);
    return st ? st->unsent.size() - st->unsentFrom : 0;
}

// Registrations whose target no longer exists are dropped along with those of this target. The
// sockets themselves stay open.
void SocketService::forgetTarget(QObject *target)
{
    for (auto &[s, st] : sockets_) {
        if (st.registration && (st.registration->target == target || !st.registration->target))
            st.registration.reset();
    }
}

} // namespace sockets
