/*
 * Resolves service, protocol and host names through the C library. hostAddress tries its text as
 * dotted decimal, then as an IPv6 literal and only then as a name, with firstOf doing the
 * getaddrinfo work for the last two. The calls are synchronous, so a slow name look-up holds up
 * the calling thread.
 */
#include "sockets/lookup.h"

#include <arpa/inet.h>
#include <cstring>
#include <netdb.h>
#include <netinet/in.h>

namespace sockets {
namespace {
// The address of host in family (AF_UNSPEC: either): its first IPv4 one,
// else its first IPv6 one.
bool firstOf(const char *host, int family, int flags, SocketAddress *address)
{
    addrinfo hints;
    std::memset(&hints, 0, sizeof hints);
    hints.ai_family = family;
    // Without a socket type getaddrinfo would list each address once per type.
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = flags;
    addrinfo *found = nullptr;
    if (::getaddrinfo(host, nullptr, &hints, &found) != 0 || !found)
        return false;
    const addrinfo *chosen = nullptr;
    for (const addrinfo *i = found; i && !chosen; i = i->ai_next)
        if (i->ai_family == AF_INET)
            chosen = i;
    for (const addrinfo *i = found; i && !chosen; i = i->ai_next)
        if (i->ai_family == AF_INET6)
            chosen = i;
    if (chosen && chosen->ai_addrlen <= sizeof address->storage) {
        *address = SocketAddress{};
        std::memcpy(&address->storage, chosen->ai_addr, chosen->ai_addrlen);
        address->length = chosen->ai_addrlen;
    }
    ::freeaddrinfo(found);
    return chosen != nullptr;
}
} // namespace

bool servicePort(const QByteArray &name, quint16 *networkPort)
{
    // The entry lives in the library's static storage and may be overwritten by the next look-up,
    // so the port is copied out at once.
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

bool hostAddress(const QByteArray &host, SocketAddress *address)
{
    // Dotted decimal first, with inet_addr's own forms ("127.1" included).
    const in_addr_t dotted = ::inet_addr(host.constData());
    if (dotted != INADDR_NONE) {
        *address = SocketAddress::ipv4(dotted, 0);
        return true;
    }
    // An IPv6 literal, as typed or in the brackets of a URL.
    QByteArray literal = host;
    // "[::1]" becomes "::1", because getaddrinfo doesn't accept the brackets.
    if (literal.size() > 2 && literal.startsWith('[') && literal.endsWith(']'))
        literal = literal.mid(1, literal.size() - 2);
    // A host name can't contain a colon, so this must be a literal; AI_NUMERICHOST keeps a
    // malformed one from starting a name look-up.
    if (literal.contains(':'))
        return firstOf(literal.constData(), AF_INET6, AI_NUMERICHOST, address);
    return firstOf(host.constData(), AF_UNSPEC, 0, address);
}

} // namespace sockets
