#include "support/seat.h"

#include "net/wire.h"
#include "support/controls_of.h"

bool Seat::asListener()
{
    port = becomeListener(*copy);
    if (port == 0 || !peer.connectTo(port) || !peer.waitFor("VER\r"))
        return false;
    peer.send(wire::handshakeAnswer().toLatin1());
    const bool verified = waitUntil([&] { return copy->core().state().PeerVerified; });
    peer.received.clear();
    return verified;
}

bool Seat::asConnector()
{
    if (!peer.listen(0))
        return false;
    port = peer.port();
    connectTo(*copy, port);
    const bool online = peer.waitConnected()
                        && waitUntil([&] { return control<TMemo>(*copy, "StatusLogView")->toPlainText().contains("Online with host."); });
    peer.received.clear();
    return online;
}

bool Seat::deliver(const QByteArray &chunk)
{
    const quint64 handled = copy->core().state().MessagesHandled;
    peer.send(chunk);
    return waitUntil([&] { return copy->core().state().MessagesHandled != handled; });
}

void Seat::ownFourOnTheBoard()
{
    GameCore &core = copy->core();
    for (int column = 1; column <= 4; ++column)
        core.setUpCell(column, 8, core.state().ownPlayer());
}
