#pragma once
// The four-in-a-row test around one placed disc: 13 windows per player (the
// three vertical windows reaching above a just-landed disc are left out),
// tried for player '1' and '2' in a fixed order, first hit decides.

#include "game/rules_state.h"

enum class WinWindow { V, H1, H2, H3, H4, D1, D2, D3, D4, D5, D6, D7, D8 };

struct WinResult {
    char player = 0; // '1' or '2'; 0 when no window holds
    WinWindow window = WinWindow::V;
    explicit operator bool() const { return player != 0; }
};

// board[column - 1][row - 1]; column and row of the placed disc, 1 to 8.
// Never reads a cell off the board.
WinResult findWin(const BoardCells &board, int column, int row);
