#pragma once
// Look-ups the component makes before it opens a socket: the port of a
// service name, the protocol number of "tcp" and the address of a host.
#include "sockets/address.h"

#include <QByteArray>

namespace sockets {

// The port of a "tcp" service from the service database, network order.
bool servicePort(const QByteArray &name, quint16 *networkPort);
// 6 when the protocol database doesn't know "tcp".
int tcpProtocolNumber();

// The address of a host given as dotted-decimal IPv4, as an IPv6 literal
// (bare or in brackets) or as a name. A name takes its first IPv4 address,
// and its first IPv6 address only when it has no IPv4 one, so a name that
// reaches a peer over IPv4 today still does. The port is left 0.
bool hostAddress(const QByteArray &host, SocketAddress *address);

} // namespace sockets
