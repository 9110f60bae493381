/*
 * Brings one game window and a scripted peer into a session in either role, then feeds the window
 * wire data and waits for its rules to take it in. Both set-up calls keep the port in use and,
 * once past their early exits, empty the peer's buffer, so later checks see just what follows.
 */
#include "support/seat.h"

#include "net/message_joiner.h"
#include "net/wire.h"
#include "seams/clock.h"
#include "sockets/socket_component.h"
#include "support/controls_of.h"
#include "support/positions.h"

#include <sys/ioctl.h>

bool Seat::asListener()
{
    port = becomeListener(*copy);
    if (port == 0 || !peer.connectTo(port) || !peer.waitFor("VER\r"))
        return false;
    peer.send(wire::handshakeAnswer().toLatin1());
    const bool verified = waitUntil([&] { return copy->core().rules().peerVerified; });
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
                        && waitUntil([&] { return control<TextBox>(*copy, "StatusLogView")->toPlainText().contains("Online with host."); });
    peer.received.clear();
    return online;
}

bool Seat::deliver(const QByteArray &chunk, seams::ManualClock *clock)
{
    const GameCore &core = copy->core();
    // Taken before sending, so a message handled early in the wait still shows as a change.
    const quint64 handled = core.rules().messagesHandled;
    peer.send(chunk);
    // Bytes still in the kernel's queue mean that a held piece may yet grow; moving the clock then
    // would end the hold too soon.
    const auto unread = [&] {
        int pending = 0;
        const int socket = control<sockets::SocketComponent>(*copy, "Network")->connectedSocket();
        return socket >= 0 && ::ioctl(socket, FIONREAD, &pending) == 0 && pending > 0;
    };
    // Held: once the whole chunk is in, the hold passes on the test's clock.
    if (clock && waitUntil([&] { return core.rules().messagesHandled != handled || (core.holdingPiece() && !unread()); })
        && core.rules().messagesHandled == handled)
        clock->advance(wire::MessageJoiner::kHoldMs);
    return waitUntil([&] { return core.rules().messagesHandled != handled; });
}

void Seat::ownFourOnTheBoard()
{
    GameCore &core = copy->core();
    for (int column = 1; column <= 4; ++column)
        placeCell(core, column, 8, core.rules().ownPlayer());
}
