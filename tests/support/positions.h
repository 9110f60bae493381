#pragma once
// One change to the position a copy is in, made by handing the core the
// whole position with that change (GameCore::takePosition): a cell and its
// disc, whose move it is, the role, the points.
#include "core/game_core.h"

inline void changePosition(GameCore &core, const std::function<void(GamePosition &)> &change)
{
    GamePosition position = GamePosition::of(core.rules());
    change(position);
    core.takePosition(position);
}

// player '1' or '2'; any other character empties the cell.
inline void placeCell(GameCore &core, int column, int row, char player)
{
    changePosition(core, [&](GamePosition &p) {
        p.cell(column, row) = player == '1' || player == '2' ? cellOf(player) : Cell::Empty;
    });
}

inline void giveTurn(GameCore &core, TurnPhase phase)
{
    changePosition(core, [&](GamePosition &p) { p.phase = phase; });
}

inline void takeRole(GameCore &core, bool listening)
{
    changePosition(core, [&](GamePosition &p) { p.listening = listening; });
}

inline void setPoints(GameCore &core, int player1, int player2)
{
    changePosition(core, [&](GamePosition &p) {
        p.player1Points = player1;
        p.player2Points = player2;
    });
}
