#include "game/game_state.h"

void GameState::emptyBoard()
{
    for (auto &column : Board)
        for (char &c : column)
            c = ' ';
}
