#pragma once
// A trace of the wire for people debugging a network game: with
// TUMBLEGRID_TRACE=1 in the environment, every send and every receive is
// written to stderr as one line, its bytes escaped so that control
// characters and 8-bit bytes stay visible and one message stays one line.
#include <QByteArray>

namespace sockets {

// The bytes as C-style text: \r \n \t \\ \" and \xNN for anything else
// outside printable ASCII.
QByteArray escapedBytes(const QByteArray &bytes);

// Whether the trace is on; the environment is read once per process.
bool traceEnabled();
void traceSent(int socket, const QByteArray &bytes);
void traceReceived(int socket, const QByteArray &bytes);

} // namespace sockets
