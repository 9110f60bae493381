#pragma once
// Boards drawn in a test as eight rows, top row first, columns 1 to 8 from
// the left: '.' empty, '1' and '2' discs, and one letter per player for a
// disc of that player the test points at (the disc just placed, a disc that
// must be marked). Header only, so tests of the rules alone can use it.
#include "game/rules_state.h"

#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

struct DrawnBoard {
    BoardCells board; // [column - 1][row - 1]
    std::vector<std::pair<int, int>> pointedAt; // (column, row), column by column
};

inline DrawnBoard readBoard(const QStringList &rows, char player1Letter, char player2Letter)
{
    DrawnBoard d{};
    for (int c = 1; c <= 8; ++c)
        for (int r = 1; r <= 8; ++r) {
            char cell = rows.at(r - 1).at(c - 1).toLatin1();
            if (cell == player1Letter || cell == player2Letter) {
                d.pointedAt.emplace_back(c, r);
                cell = cell == player1Letter ? '1' : '2';
            }
            d.board[c - 1][r - 1] = cell == '1' || cell == '2' ? cellOf(cell) : Cell::Empty;
        }
    return d;
}

// The same position with the players' discs (and letters) swapped.
inline QStringList swapPlayers(QStringList rows, char player1Letter, char player2Letter)
{
    const QString from = QStringLiteral("12") + QLatin1Char(player1Letter) + QLatin1Char(player2Letter);
    const QString to = QStringLiteral("21") + QLatin1Char(player2Letter) + QLatin1Char(player1Letter);
    for (QString &line : rows)
        for (QChar &cell : line) {
            const qsizetype i = from.indexOf(cell);
            if (i >= 0)
                cell = to.at(i);
        }
    return rows;
}
