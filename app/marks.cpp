// The marks on the board's discs: the winning line, on both copies until the
// board is reset, and the opponent's last disc, one at a time. A disc loses
// its marks when its colour changes (a reset, a bomb), so only the setting
// is done here.
#include "app/game_window.h"
#include "game/winning_line.h"

void GameWindow::MarkWinningLine(char player)
{
    for (const BoardCell &cell : winningCells(m_core->rules().board, player))
        Disc(cell.column, cell.row)->setWinMark(true);
}

void GameWindow::MarkLastReceived(int column, int row)
{
    for (int c = 1; c <= 8; ++c)
        for (int r = 1; r <= 8; ++r)
            Disc(c, r)->setLastMoveMark(c == column && r == row);
}
