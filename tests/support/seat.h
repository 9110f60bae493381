#pragma once
// One copy of the game with the scripted peer on the other end of the wire.
#include "support/copies.h"
#include "support/peer.h"

namespace seams {
class ManualClock;
}

struct Seat {
    ScriptedPeer peer;                         // declared first, so the copy goes first
    std::unique_ptr<GameWindow> copy = makeCopy(); // and its goodbye reaches a live peer
    quint16 port = 0;                          // where the listening side listens

    // The copy listens as player 1; the peer connects and answers "VER" as a
    // copy would, and the copy marks it verified. Leaves peer.received empty.
    bool asListener();
    // The peer listens; the copy connects as player 2 and is online.
    // Leaves peer.received empty.
    bool asConnector();
    bool asPlayer(int player) { return player == 1 ? asListener() : asConnector(); }

    // Sends one chunk and waits until the copy has handled it. A chunk whose
    // end the copy holds for the rest of a message is handled once clock,
    // the test's hand-moved clock, has been moved past the hold.
    bool deliver(const QByteArray &chunk, seams::ManualClock *clock = nullptr);

    // Four of the copy's own discs along the board's bottom row, as its
    // winning move leaves them: the peer's win line for it is then a result.
    void ownFourOnTheBoard();
};
