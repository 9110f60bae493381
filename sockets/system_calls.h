#pragma once
// The POSIX calls the service makes, each answering like the system does
// (-1 with errno) but with one rule for a signal that interrupts a call: the
// call is made again, so EINTR never reaches the service. Two calls can't be
// repeated and settle it by their own meaning: close has released the
// descriptor already, and an interrupted connect goes on in the background.
// errnoToCode() turns what remains into the service's error numbers.
#include <sys/socket.h>
#include <sys/types.h>

#include <functional>

namespace sockets::sys {

// The system calls beneath the wrappers below, one member each. A test puts
// its own in place to make the system fail in ways it can't be made to on
// demand (an interrupted call, a failed accept, a full send buffer); the
// wrappers' rules then apply to what it answers.
struct Calls {
    std::function<int(int family, int type, int protocol)> socket;
    std::function<int(int s, sockaddr *peer, socklen_t *length, int flags)> accept4;
    std::function<int(int s, const sockaddr *address, socklen_t length)> bind;
    std::function<int(int s, int backlog)> listen;
    std::function<int(int s, const sockaddr *address, socklen_t length)> connect;
    std::function<ssize_t(int s, const void *data, size_t length, int flags)> send;
    std::function<ssize_t(int s, void *buffer, size_t length, int flags)> recv;
    std::function<int(int s, int how)> shutdown;
    std::function<int(int s, int level, int name, const void *value, socklen_t length)> setsockopt;
    std::function<int(int s, int level, int name, void *value, socklen_t *length)> getsockopt;
    std::function<int(int s)> close;
};
// The system's own, which the wrappers use unless told otherwise.
Calls systemCalls();
// Makes the wrappers use calls from now on; answers the ones they used.
Calls setCalls(Calls calls);

int socket(int family, int type, int protocol);       // kept off descriptors 0..2
int accept(int s, sockaddr *peer, socklen_t *length); // likewise
int bind(int s, const sockaddr *address, socklen_t length);
int listen(int s, int backlog);
int connect(int s, const sockaddr *address, socklen_t length); // EINTR reads as EINPROGRESS
ssize_t send(int s, const void *data, size_t length, int flags);
ssize_t recv(int s, void *buffer, size_t length, int flags);
int shutdown(int s, int how);
int setsockopt(int s, int level, int name, const void *value, socklen_t length);
int getsockopt(int s, int level, int name, void *value, socklen_t *length);
int close(int s); // EINTR reads as success

} // namespace sockets::sys

namespace sockets {
// errno -> the service's error number; an errno the service has no number
// for stays itself. Never answers 0, so a failure can't pass for success.
int errnoToCode(int err);
// Codes that mean the connection is gone (aborted, reset, timed out).
bool breaksConnection(int code);
} // namespace sockets
