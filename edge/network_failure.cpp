/*
 * Translates a socket error code into the core's own kind of failure and passes the text along
 * unchanged.
 */
#include "edge/network_failure.h"

#include "sockets/error_codes.h"

namespace edge {

core::NetworkFailure failureOf(int code, const QString &text)
{
    using core::FailureKind;
    // The lambda is called on the spot, so kind can be const although a switch chooses it.
    const FailureKind kind = [code] {
        switch (code) {
        case sockets::WSAECONNREFUSED: return FailureKind::Refused;
        case sockets::WSAECONNRESET: return FailureKind::Reset;
        case sockets::WSAECONNABORTED: return FailureKind::Aborted;
        case sockets::WSAETIMEDOUT: return FailureKind::TimedOut; // a blocking call's time-out too
        case sockets::WSAEWOULDBLOCK: return FailureKind::WouldBlock;
        case sockets::WSAENOBUFS: return FailureKind::NoBufferSpace;
        case sockets::WSAEMFILE: return FailureKind::NoDescriptor;
        // A code not listed above still yields a failure, told apart only by its text.
        default: return FailureKind::Other;
        }
    }();
    return {kind, text};
}

} // namespace edge
