// What the copy that received the winning move does: it tells the winner,
// books the win and ends the game on its side.
#include "core/game_core.h"

#include "game/points_line.h"
#include "game/win_test.h"
#include "net/wire.h"

void GameCore::endGameIfPeerWon(int column, int row)
{
    RulesState &s = m_rules;
    const WinResult win = findWin(s.board, column, row);
    if (!win)
        return;
    m_connection->send(wire::winLine(win.player));
    // This copy's player lost; it says so in the same words the winner's copy logs.
    log(wire::winText(win.player));
    creditWin(win.player);
    addWrapping(win.player == '1' ? s.player1Wins : s.player2Wins, 1);
    addWrapping(s.gamesPlayed, 1);
    setTurn(TurnPhase::GameOver);
    emit winningLineFound(win.player);
}

// Both copies end a won game this way: the one that found the win and the
// winner's on receipt of the win line. Both credit the winner, so that the
// two points lines agree.
void GameCore::creditWin(char winner)
{
    RulesState &s = m_rules;
    s.result = winner == '1' ? GameOutcome::Player1Won : GameOutcome::Player2Won;
    addWrapping(winner == '1' ? s.player1Points : s.player2Points, 10000);
    setPoints(pointsLineLong(s.player1Points, s.player2Points));
    if (!s.unlimitedBombs)
        refillBombs();
    showPlayAgain(true);
}

// A draw, found here or told by the peer, ends the game.
void GameCore::endInDraw(const QString &logLine)
{
    log(logLine);
    showPlayAgain(true);
    m_rules.result = GameOutcome::Drawn;
    setTurn(TurnPhase::GameOver); // as after a win: no disc and no bomb until the rematch
    emit gameDrawn();
}
