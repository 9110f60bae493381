#pragma once
// The three texts of the points line. They differ on purpose: the short form
// has 15 dashes, the long form 16, and the bomb form says "poins".
#include <QString>

inline QString pointsLineLong(int player1, int player2)
{
    return QStringLiteral("Player 1's points: %1 ---------------- Player 2's points: %2").arg(player1).arg(player2);
}

inline QString pointsLineShort(int player1, int player2)
{
    return QStringLiteral("Player 1's points: %1 --------------- Player 2's points: %2").arg(player1).arg(player2);
}

inline QString pointsLineBomb(int player1, int player2)
{
    return QStringLiteral("Player 1's poins: %1 --------------- Player 2's points: %2").arg(player1).arg(player2);
}
