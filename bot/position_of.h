#pragma once
// Between the game core and the engine: the rules' position as the engine
// takes it (the board's discs, the bombs each side still has and the
// computer to move), and an engine move made through the core's actions.
#include "bot/engine/position.h"
#include "game/rules_state.h"

class GameCore;

namespace bot {

tg::Position positionOf(const RulesState &state);

// Plays a move of the engine's numbering as a player makes it: a bomb is the
// first bomb disc still in hand, armed, then the column.
void playOnCore(GameCore &core, int move);

} // namespace bot
