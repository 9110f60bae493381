/*
 * Builds and reads socket addresses in place, viewing the same raw bytes as the IPv4 or IPv6
 * structure that the family field selects. The builders set the family, port and address along
 * with the matching length; the port accessors and the text form then branch on that family. Ports
 * stay in network byte order and are swapped only for printing.
 */
#include "sockets/address.h"

#include <arpa/inet.h>
#include <cstring>
#include <netinet/in.h>

namespace sockets {

SocketAddress SocketAddress::ipv4(quint32 networkAddress, quint16 networkPort)
{
    SocketAddress a;
    auto *in = reinterpret_cast<sockaddr_in *>(&a.storage);
    in->sin_family = AF_INET;
    in->sin_port = networkPort;
    in->sin_addr.s_addr = networkAddress;
    a.length = sizeof(sockaddr_in);
    return a;
}

SocketAddress SocketAddress::ipv6Any(quint16 networkPort)
{
    SocketAddress a;
    auto *in6 = reinterpret_cast<sockaddr_in6 *>(&a.storage);
    in6->sin6_family = AF_INET6;
    in6->sin6_port = networkPort;
    in6->sin6_addr = in6addr_any;
    a.length = sizeof(sockaddr_in6);
    return a;
}

quint16 SocketAddress::port() const
{
    switch (family()) {
    case AF_INET: return reinterpret_cast<const sockaddr_in *>(&storage)->sin_port;
    case AF_INET6: return reinterpret_cast<const sockaddr_in6 *>(&storage)->sin6_port;
    default: return 0;
    }
}

// On an empty address the family matches neither case, so the port is dropped without notice;
// build the address first.
void SocketAddress::setPort(quint16 networkPort)
{
    switch (family()) {
    case AF_INET: reinterpret_cast<sockaddr_in *>(&storage)->sin_port = networkPort; break;
    case AF_INET6: reinterpret_cast<sockaddr_in6 *>(&storage)->sin6_port = networkPort; break;
    default: break;
    }
}

QString SocketAddress::text() const
{
    char host[INET6_ADDRSTRLEN] = {};
    if (family() == AF_INET) {
        ::inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in *>(&storage)->sin_addr, host, sizeof host);
        return QString::fromLatin1(host) + QLatin1Char(':') + QString::number(ntohs(port()));
    }
    if (family() == AF_INET6) {
        const in6_addr &a = reinterpret_cast<const sockaddr_in6 *>(&storage)->sin6_addr;
        if (IN6_IS_ADDR_V4MAPPED(&a)) {
            ::inet_ntop(AF_INET, &a.s6_addr[12], host, sizeof host);
            return QString::fromLatin1(host) + QLatin1Char(':') + QString::number(ntohs(port()));
        }
        ::inet_ntop(AF_INET6, &a, host, sizeof host);
        // The brackets keep the port's colon apart from those of the address.
        return QLatin1Char('[') + QString::fromLatin1(host) + QStringLiteral("]:") + QString::number(ntohs(port()));
    }
    return QStringLiteral("unknown address");
}

} // namespace sockets
