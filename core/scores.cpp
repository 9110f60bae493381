// The points line with its two cheat codes, and the statistics block.
#include "core/game_core.h"

#include "game/points_line.h"
#include "net/wire.h"
#include "seams/message_box.h"

void GameCore::enterPointsLine(const QString &typed)
{
    GameState &s = m_state;
    if (typed.contains(QLatin1String("PLENTY"))) {
        addWrapping(s.ownPoints(), 10000);
        box(QStringLiteral("Incremented Points"), QStringLiteral("Cheater!"));
        m_connection->send(wire::pointsLine());
    } else if (typed.contains(QLatin1String("FIZZ"))) {
        s.BombsLabel = BombsLabelForm::Unlimited;
        emit bombsChanged();
        s.UnlimitedBombs = true;
        box(QStringLiteral("You've got yerself unlimited bombs, foo"), QStringLiteral("Cheat up"));
    }
    setPoints(pointsLineLong(s.Player1Points, s.Player2Points));
}

QStringList GameCore::statisticsBlock() const
{
    const GameState &s = m_state;
    const QString frame = QStringLiteral("************************");
    return {frame,
            QStringLiteral("*Player one:           *"),
            QStringLiteral("*Wins: %1 out of %2").arg(s.Player1Wins).arg(s.GamesPlayed),
            QStringLiteral("*Player two:           *"),
            QStringLiteral("*Wins: %1 out of %2").arg(s.Player2Wins).arg(s.GamesPlayed),
            frame,
            QStringLiteral("*Last game won in: %1 moves").arg(s.LastGameMoves),
            QStringLiteral("*This game has gone: %1 moves").arg(s.MoveCount)};
}

void GameCore::showStats()
{
    for (const QString &line : statisticsBlock())
        log(line);
}
