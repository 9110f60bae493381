/*
 * Looks for four in a row through one placed disc by laying fixed windows of four offsets over it.
 * findWin goes through the vertical, horizontal and diagonal groups in turn, and holds tests a
 * window's four cells for one player. The board is only read.
 */
#include "game/win_test.h"

#include <initializer_list>

namespace {

struct Offset {
    int column;
    int row; // positive: further down
};

struct Window {
    WinWindow name;
    Offset cells[4];
};

const Window kVertical = {WinWindow::V, {{0, 0}, {0, 1}, {0, 2}, {0, 3}}};

const Window kHorizontal[4] = {
    {WinWindow::H1, {{0, 0}, {1, 0}, {2, 0}, {3, 0}}},
    {WinWindow::H2, {{-1, 0}, {0, 0}, {1, 0}, {2, 0}}},
    {WinWindow::H3, {{-2, 0}, {-1, 0}, {0, 0}, {1, 0}}},
    {WinWindow::H4, {{-3, 0}, {-2, 0}, {-1, 0}, {0, 0}}},
};

// Odd names slope down to the right, even names up: D2 on a disc at (4, 5) covers (1, 8), (2, 7),
// (3, 6), (4, 5).
const Window kDiagonal[8] = {
    {WinWindow::D1, {{-3, -3}, {-2, -2}, {-1, -1}, {0, 0}}},
    {WinWindow::D2, {{-3, 3}, {-2, 2}, {-1, 1}, {0, 0}}},
    {WinWindow::D3, {{-2, -2}, {-1, -1}, {0, 0}, {1, 1}}},
    {WinWindow::D4, {{-2, 2}, {-1, 1}, {0, 0}, {1, -1}}},
    {WinWindow::D5, {{-1, -1}, {0, 0}, {1, 1}, {2, 2}}},
    {WinWindow::D6, {{-1, 1}, {0, 0}, {1, -1}, {2, -2}}},
    {WinWindow::D7, {{0, 0}, {1, 1}, {2, 2}, {3, 3}}},
    {WinWindow::D8, {{0, 0}, {1, -1}, {2, -2}, {3, -3}}},
};

bool holds(const BoardCells &board, int column, int row, const Window &window, char player)
{
    for (const Offset &offset : window.cells) {
        const int c = column + offset.column;
        const int r = row + offset.row;
        // Must precede the board read: H4 at column 2 starts at column -1.
        if (c < 1 || c > 8 || r < 1 || r > 8)
            return false;
        if (board[c - 1][r - 1] != cellOf(player))
            return false;
    }
    return true;
}

} // namespace

WinResult findWin(const BoardCells &board, int column, int row)
{
    // V for '1', V for '2', H1-H4 for '1', then for '2', D1-D8 for '1', then for '2'.
    struct Group {
        const Window *windows;
        int count;
    };
    const Group groups[] = {{&kVertical, 1}, {kHorizontal, 4}, {kDiagonal, 8}};
    // Each window includes {0, 0}, so only the owner of the placed cell can match; an empty cell
    // gives no win.
    for (const Group &group : groups)
        for (char player : {'1', '2'})
            for (int i = 0; i < group.count; ++i)
                if (holds(board, column, row, group.windows[i], player))
                    return {player, group.windows[i].name};
    return {};
}
