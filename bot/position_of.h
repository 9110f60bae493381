#pragma once
// Between the game core and the engine: the core's position as the engine
// takes it (the Board's discs, the bombs each side still has and the
// computer to move), and an engine move made through the core's actions.
#include "bot/engine/position.h"
#include "game/game_state.h"

class GameCore;

namespace bot {

// peerBombsFired: the bombs the peer has fired in this game, which the core
// does not count.
tg::Position positionOf(const GameState &state, int peerBombsFired);

// Plays a move of the engine's numbering as a player makes it: a bomb is the
// first bomb disc still shown, armed, then the column.
void playOnCore(GameCore &core, int move);

} // namespace bot
