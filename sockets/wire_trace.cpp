/*
 * Writes socket traffic to stderr as escaped text when an environment switch is on. Both
 * directions share one helper, which checks the switch before escaping, so a disabled trace builds
 * no text.
 */
#include "sockets/wire_trace.h"

#include <QString>
#include <QtGlobal>

#include <cstdio>

namespace sockets {

QByteArray escapedBytes(const QByteArray &bytes)
{
    static const char hex[] = "0123456789abcdef";
    QByteArray out;
    out.reserve(bytes.size());
    for (const char ch : bytes) {
        // Unsigned, so that a byte such as 0xE9 gives the digits hex[14] and hex[9], \xe9, where a
        // negative char would index before the table.
        const auto b = static_cast<unsigned char>(ch);
        switch (b) {
        case '\r': out += "\\r"; break;
        case '\n': out += "\\n"; break;
        case '\t': out += "\\t"; break;
        case '\\': out += "\\\\"; break;
        case '"': out += "\\\""; break;
        default:
            if (b >= 0x20 && b < 0x7F) {
                out += ch;
            } else {
                out += "\\x";
                out += hex[b >> 4];
                out += hex[b & 0xF];
            }
        }
    }
    return out;
}

bool traceEnabled()
{
    // Only the exact value 1 turns the trace on.
    static const bool enabled = qEnvironmentVariable("TUMBLEGRID_TRACE") == QLatin1String("1");
    return enabled;
}

namespace {
void trace(const char *direction, int socket, const QByteArray &bytes)
{
    if (!traceEnabled())
        return;
    // A zero byte is already \x00 here, so %s can't stop early.
    std::fprintf(stderr, "tumblegrid: %s %d: \"%s\"\n", direction, socket, escapedBytes(bytes).constData());
}
} // namespace

void traceSent(int socket, const QByteArray &bytes)
{
    trace("sent on", socket, bytes);
}

void traceReceived(int socket, const QByteArray &bytes)
{
    trace("received on", socket, bytes);
}

} // namespace sockets
