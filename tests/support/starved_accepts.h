#pragma once
// The socket layer's accept failing as on a machine with no descriptor free:
// while `starved`, every accept4 fails with the error given; each call is
// counted. The real calls come back when the object goes.
#include "sockets/system_calls.h"
#include "support/scoped_seam.h"

#include <cerrno>

struct StarvedAccepts {
    explicit StarvedAccepts(int error) : m_seam(sockets::sys::setCalls, starvedCalls(error)) {}

    bool starved = true;
    int calls = 0;

private:
    sockets::sys::Calls starvedCalls(int error)
    {
        sockets::sys::Calls calls = sockets::sys::systemCalls();
        const auto realAccept = calls.accept4;
        calls.accept4 = [this, error, realAccept](int s, sockaddr *peer, socklen_t *length, int flags) {
            ++this->calls;
            if (starved) {
                errno = error;
                return -1;
            }
            return realAccept(s, peer, length, flags);
        };
        return calls;
    }

    ScopedSeam<sockets::sys::Calls> m_seam;
};
