// The points line with its two cheat codes, and the statistics block.
#include "app/game_window.h"
#include "game/points_line.h"
#include "net/wire.h"
#include "seams/message_box.h"
#include "sockets/Sockets.h"

void GameWindow::PointsLineKey(QObject *, char16_t &Key)
{
    if (Key != 13)
        return;
    const QString text = PointsLine->text();
    // The match is case-sensitive and may sit anywhere in the line; a text holding both codes gets
    // only this one.
    if (text.contains(QLatin1String("PLENTY"))) {
        // Added to whichever player this copy is: 2000 points become 12000. The line sent below
        // tells the peer.
        addWrapping(State.ownPoints(), 10000);
        seams::showMessage(QStringLiteral("Incremented Points"), QStringLiteral("Cheater!"));
        PointsLine->clear();
        Network->SetText(wire::pointsLine());
    } else if (text.contains(QLatin1String("FIZZ"))) {
        BombsLabel->setText(QStringLiteral("Bombs Left: -"));
        // From here on ArmBomb charges nothing, and CreditWin no longer refills the bombs after a
        // win.
        State.UnlimitedBombs = QStringLiteral("Y");
        seams::showMessage(QStringLiteral("You've got yerself unlimited bombs, foo"), QStringLiteral("Cheat up"));
        PointsLine->clear();
    }
    // Runs after every Enter, so whatever was typed gives way to the current points.
    PointsLine->setText(pointsLineLong(State.Player1Points, State.Player2Points));
}

void GameWindow::ShowStats(QObject *)
{
    const QString frame = QStringLiteral("************************");
    StatusLog(frame);
    StatusLog(QStringLiteral("*Player one:           *"));
    StatusLog(QStringLiteral("*Wins: %1 out of %2").arg(State.Player1Wins).arg(State.GamesPlayed));
    StatusLog(QStringLiteral("*Player two:           *"));
    StatusLog(QStringLiteral("*Wins: %1 out of %2").arg(State.Player2Wins).arg(State.GamesPlayed));
    StatusLog(frame);
    // Taken over from MoveCount when a rematch starts, so it stays 0 until the first one.
    StatusLog(QStringLiteral("*Last game won in: %1 moves").arg(State.LastGameMoves));
    StatusLog(QStringLiteral("*This game has gone: %1 moves").arg(State.MoveCount));
}
