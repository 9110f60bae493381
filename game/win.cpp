// What the copy that received the winning move does: it tells the winner,
// books the win and ends the game on its side.
#include "app/game_window.h"
#include "game/points_line.h"
#include "game/win_test.h"
#include "net/wire.h"
#include "sockets/Sockets.h"

void GameWindow::WinTest()
{
    const WinResult win = findWin(State.Board, State.MoveColumn, State.MoveRow);
    if (!win)
        return;
    Network->SetText(wire::winLine(win.player));
    // This copy's player lost; it says so in the same words the winner's copy logs.
    StatusLog(wire::winText(win.player));
    CreditWin(win.player);
    addWrapping(win.player == '1' ? State.Player1Wins : State.Player2Wins, 1);
    addWrapping(State.GamesPlayed, 1);
    SetTurn(TurnPhase::GameOver);
    MarkWinningLine(win.player);
}

// Both copies end a won game this way: the one that found the win and the
// winner's on receipt of the win line. Both credit the winner, so that the
// two points lines agree.
void GameWindow::CreditWin(char winner)
{
    addWrapping(winner == '1' ? State.Player1Points : State.Player2Points, 10000);
    PointsLine->setText(pointsLineLong(State.Player1Points, State.Player2Points));
    if (State.UnlimitedBombs != QLatin1String("Y"))
        RefillBombs();
    PlayAgainButton->show();
}
