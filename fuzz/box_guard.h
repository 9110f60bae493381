#pragma once
// Message boxes of a fuzzed copy, as a player would meet them: each box runs
// the event loop while it is open (the real box is modal and exec()s), so
// sockets and timers go on underneath it, and is then pressed away.
//
// The copy goes on working under any open box, but a box from the copy's
// events (socket, timer) that opens while another box is still open, the
// player's own included, is a finding: a peer is piling boxes on the player.
// The run aborts, naming both. The conversion-error box counts as a box too.

namespace boxguard {

// Installs the guard in front of the platform's boxes, for the whole process.
void install();

// Boxes shown so far in this run; cleared by startRun().
int shownThisRun();
void startRun();

// While one lives, a box opened outside any other is the player's own.
class PlayerAction {
public:
    PlayerAction();
    ~PlayerAction();
    PlayerAction(const PlayerAction &) = delete;
    PlayerAction &operator=(const PlayerAction &) = delete;

private:
    bool m_outer;
};

} // namespace boxguard
