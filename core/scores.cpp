// The points line with its two cheat codes, and the statistics block.
#include "core/game_core.h"

#include "game/points_line.h"
#include "net/wire.h"
#include "seams/message_box.h"

// Typed text is only searched for a code, and the line is then rebuilt from the stored scores, so
// typing digits changes no score. The statistics are read afresh from the rules' state at each
// call and logged line by line.
void GameCore::enterPointsLine(const QString &typed)
{
    RulesState &s = m_rules;
    // The match is case-sensitive and may sit anywhere in the text; with both codes typed, this
    // one wins.
    if (typed.contains(QLatin1String("PLENTY"))) {
        addWrapping(s.ownPoints(), 10000);
        box(QStringLiteral("Incremented Points"), QStringLiteral("Cheater!"));
        m_connection->send(wire::pointsLine());
    } else if (typed.contains(QLatin1String("FIZZ"))) {
        // Unlike the points code, this one sends the peer nothing here.
        m_view.bombsLabel = BombsLabelForm::Unlimited;
        emit bombsChanged();
        s.unlimitedBombs = true;
        box(QStringLiteral("You've got yerself unlimited bombs, foo"), QStringLiteral("Cheat up"));
    }
    setPoints(pointsLineLong(s.player1Points, s.player2Points));
}

QStringList GameCore::statisticsBlock() const
{
    const RulesState &s = m_rules;
    const QString frame = QStringLiteral("************************");
    // Both players' wins share one total: 3 wins in 5 games reads "3 out of 5".
    return {frame,
            QStringLiteral("*Player one:           *"),
            QStringLiteral("*Wins: %1 out of %2").arg(s.player1Wins).arg(s.gamesPlayed),
            QStringLiteral("*Player two:           *"),
            QStringLiteral("*Wins: %1 out of %2").arg(s.player2Wins).arg(s.gamesPlayed),
            frame,
            QStringLiteral("*Last game won in: %1 moves").arg(s.lastGameMoves),
            QStringLiteral("*This game has gone: %1 moves").arg(s.moveCount)};
}

void GameCore::showStats()
{
    for (const QString &line : statisticsBlock())
        log(line);
}
