/*
 * Turns a socket error number into fixed English text by binary search in a compile-time table.
 * Numbers the table lacks fall back to the system's own text or to one fixed sentence, so a caller
 * gets a string whatever it passes. The search relies on ascending codes in the table.
 */
#include "sockets/error_text.h"

#include "sockets/error_codes.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace sockets {
namespace {
// The text points to a string literal, so nobody owns or frees it.
struct Entry {
    int code;
    const char *text;
};

// Sorted by code; the gaps between entries are deliberate.
constexpr Entry kTexts[] = {
    {WSAEINTR, "Interrupted system call"},
    {WSAEBADF, "Bad file number"},
    {WSAEACCES, "Permission denied"},
    {WSAEFAULT, "Bad address"},
    {WSAEINVAL, "Invalid argument"},
    {WSAEMFILE, "Too many open files"},
    {WSAEWOULDBLOCK, "Operation would block"},
    {WSAEINPROGRESS, "Operation now in progress"},
    {WSAEALREADY, "Operation already in progress"},
    {WSAENOTSOCK, "Socket operation on non-socket"},
    {WSAEDESTADDRREQ, "Destination address required"},
    {WSAEMSGSIZE, "Message too long"},
    {WSAEPROTOTYPE, "Protocol wrong type for socket"},
    {WSAENOPROTOOPT, "Protocol not available"},
    {WSAEPROTONOSUPPORT, "Protocol not supported"},
    {WSAESOCKTNOSUPPORT, "Socket type not supported"},
    {WSAEOPNOTSUPP, "Operation not supported on socket"},
    {WSAEPFNOSUPPORT, "Protocol family not supported"},
    {WSAEAFNOSUPPORT, "Address family not supported by protocol family"},
    {WSAEADDRINUSE, "Address already in use"},
    {WSAEADDRNOTAVAIL, "Can't assign requested address"},
    {WSAENETDOWN, "Network is down"},
    {WSAENETUNREACH, "Network is unreachable"},
    {WSAENETRESET, "Network dropped connection on reset"},
    {WSAECONNABORTED, "Software caused connection abort"},
    {WSAECONNRESET, "Connection reset by peer"},
    {WSAENOBUFS, "No buffer space available"},
    {WSAEISCONN, "Socket is already connected"},
    {WSAENOTCONN, "Socket is not connected"},
    {WSAESHUTDOWN, "Can't send after socket shutdown"},
    {WSAETOOMANYREFS, "Too many references: can't splice"},
    {WSAETIMEDOUT, "Connection timed out"},
    {WSAECONNREFUSED, "Connection refused"},
    {WSAELOOP, "Too many levels of symbolic links"},
    {WSAENAMETOOLONG, "File name too long"},
    {WSAEHOSTDOWN, "Host is down"},
    {WSAEHOSTUNREACH, "No route to host"},
    {WSAENOTEMPTY, "Directory not empty"},
    {WSAEPROCLIM, "Too many processes"},
    {WSAEUSERS, "Too many users"},
    {WSAEDQUOT, "Disc quota exceeded"},
    {WSAESTALE, "Stale NFS file handle"},
    {WSAEREMOTE, "Too many levels of remote in path"},
    {WSASYSNOTREADY, "Network sub-system is unusable"},
    {WSAVERNOTSUPPORTED, "WinSock DLL cannot support this application"},
    {WSANOTINITIALISED, "WinSock not initialized"},
    {WSAHOST_NOT_FOUND, "Host not found"},
    {WSATRY_AGAIN, "Non-authoritative host not found"},
    {WSANO_RECOVERY, "Non-recoverable error"},
    {WSANO_DATA, "No Data"},
};
// Catches a row lost or added by accident, but not one out of order. A new code needs its place in
// the sequence and a new count here.
static_assert(std::size(kTexts) == 50);
} // namespace

QString errorText(int code)
{
    // Finds the first row whose code isn't below the one asked for, which may be the row after a
    // gap. 10005, for example, stops at WSAEBADF (10009), fails the equality test below and ends
    // as "Not a WinSock error".
    const auto it = std::lower_bound(std::begin(kTexts), std::end(kTexts), code,
                                     [](const Entry &e, int c) { return e.code < c; });
    // The end test has to come first: a code above the last row yields the end iterator, which
    // must not be dereferenced.
    if (it != std::end(kTexts) && it->code == code)
        return QString::fromLatin1(it->text);
    // Below the service's numbers: an errno it has no number for.
    if (code > 0 && code < kFirstErrorCode)
        return QString::fromLocal8Bit(std::strerror(code));
    // Zero and negative numbers end here too, since the test above lets only positive ones through
    // to strerror.
    return QStringLiteral("Not a WinSock error");
}

} // namespace sockets
