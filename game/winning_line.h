#pragma once
// The discs of a won game, for marking them: every cell that lies in four
// of one player's discs in a straight line (down a column, along a row or
// along a diagonal). Both copies ask this of their own board, so they mark
// the same cells: the four, or more where the last disc made a longer line or
// closed two lines at once.
#include "game/rules_state.h"

#include <vector>

struct BoardCell {
    int column; // 1 to 8, from the left
    int row;    // 1 to 8, row 1 at the top
    bool operator==(const BoardCell &other) const { return column == other.column && row == other.row; }
};

// board[column - 1][row - 1]; player '1' or '2'. The cells column by column,
// each column top row first; none when the player has no four in a line.
std::vector<BoardCell> winningCells(const BoardCells &board, char player);
