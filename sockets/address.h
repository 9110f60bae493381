#pragma once
// One socket address for both families: the local address of a listener, the
// peer of a connect, the peer an accept reports. It keeps the system's own
// sockaddr bytes, so nothing is copied field by field between layers.
#include <QString>
#include <QtGlobal>

#include <sys/socket.h>

namespace sockets {

struct SocketAddress {
    sockaddr_storage storage{};
    socklen_t length = 0;

    // Port and address arguments are in network byte order.
    static SocketAddress ipv4(quint32 networkAddress, quint16 networkPort);
    static SocketAddress ipv6Any(quint16 networkPort);

    int family() const { return storage.ss_family; }
    quint16 port() const; // network byte order, 0 for an empty address
    void setPort(quint16 networkPort);
    // "127.0.0.1:7531" or "[::1]:7531"; an IPv4 peer of a dual-stack listener
    // shows as the IPv4 address it is.
    QString text() const;

    const sockaddr *data() const { return reinterpret_cast<const sockaddr *>(&storage); }
    sockaddr *data() { return reinterpret_cast<sockaddr *>(&storage); }
};

} // namespace sockets
