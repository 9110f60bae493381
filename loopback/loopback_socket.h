#pragma once
// Plain POSIX sockets on 127.0.0.1, outside the game's socket service: the
// building blocks of every scripted peer the tests, the fuzz targets and the
// benchmarks put on the other end of a copy's connection.
#include <QtGlobal>

#include <netinet/in.h>

namespace loopback {

// 127.0.0.1 at port (host byte order).
sockaddr_in address(quint16 port);
// The port a socket is bound to (host byte order), 0 when it has none.
quint16 boundPort(int fd);
// A socket listening on an ephemeral port, which goes to *port; -1 on
// failure. flags go to socket() beside SOCK_CLOEXEC (SOCK_NONBLOCK).
int listenOn(quint16 *port, int backlog, int flags = 0);
// A connected socket, blocking unless flags say SOCK_NONBLOCK (then the
// connect may still be under way); -1 on failure.
int connectTo(quint16 port, int flags = 0);
// A socket bound to an ephemeral port and not listening: while it is held,
// a connect to its port is refused and nothing else can take the port.
int boundSocket();
// A port on which nothing listens right now (bound, then let go).
quint16 unusedPort();
// Closes with a reset (SO_LINGER {on, 0}): no TIME_WAIT stays behind.
void resetClose(int fd);

} // namespace loopback
