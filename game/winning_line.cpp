/*
 * Collects the cells of every four a player has anywhere on the board. Marking them in a grid
 * first means a cell shared by two fours is returned once, ordered by column, then row.
 */
#include "game/winning_line.h"

std::vector<BoardCell> winningCells(const BoardCells &board, char player)
{
    bool marked[8][8] = {};
    // Each line is found from its first cell, stepping right, down, down-right and up-right.
    static const int steps[4][2] = {{1, 0}, {0, 1}, {1, 1}, {1, -1}};
    for (int c = 1; c <= 8; ++c)
        for (int r = 1; r <= 8; ++r)
            for (const auto &step : steps) {
                const int lastColumn = c + 3 * step[0];
                const int lastRow = r + 3 * step[1];
                // Checking the last cell is enough, as the first is on the board and the line is
                // straight: stepping right from column 6 ends at 9, so it is skipped.
                if (lastColumn < 1 || lastColumn > 8 || lastRow < 1 || lastRow > 8)
                    continue;
                bool four = true;
                for (int i = 0; i < 4 && four; ++i)
                    four = board[c + i * step[0] - 1][r + i * step[1] - 1] == cellOf(player);
                if (four)
                    for (int i = 0; i < 4; ++i)
                        marked[c + i * step[0] - 1][r + i * step[1] - 1] = true;
            }
    std::vector<BoardCell> cells;
    for (int c = 1; c <= 8; ++c)
        for (int r = 1; r <= 8; ++r)
            if (marked[c - 1][r - 1])
                cells.push_back({c, r});
    return cells;
}
