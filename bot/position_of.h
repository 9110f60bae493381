#pragma once
// The game core's position as the engine takes it: the Board's discs, the
// bombs each side still has and the computer to move.
#include "bot/engine/position.h"
#include "game/game_state.h"

namespace bot {

// peerBombsFired: the bombs the peer has fired in this game, which the core
// does not count.
tg::Position positionOf(const GameState &state, int peerBombsFired);

} // namespace bot
