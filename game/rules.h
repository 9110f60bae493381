#pragma once
// The decisions the handlers make, free of any window or socket, so that the
// window and the computer opponent decide alike and tests can table them.
#include "game/rules_state.h"

#include <QString>

namespace rules {

inline bool isFree(Cell cell)
{
    return cell == Cell::Empty;
}

// Row (8 at the bottom, 1 at the top) where a disc dropped into column lands
// by the board, or 0 when every cell of the column is taken.
int landingRow(const BoardCells &board, int column);

// The column and row digits of a received move message, as text: its first
// and third characters once the last character (the CR) is cut off; empty
// where the message is too short.
struct MoveFields {
    QString column;
    QString row;
};
MoveFields moveFields(const QString &message);

// The column digit of a bomb message: its sixth character, the one after
// "Bomb:" when the message starts with it; empty when too short.
QString bombColumn(const QString &message);

// Whether the peer may place a disc on (column, row), both 1 to 8: not on a
// taken cell, and not above a free one.
enum class Verdict { Legal, Occupied, Hanging };
Verdict peerMoveVerdict(const BoardCells &board, int column, int row);

// The bombs left after one more is armed (or, for the peer, fired); never
// fewer than none.
inline int bombsLeftAfterArming(int left)
{
    return left > 0 ? left - 1 : 0;
}

} // namespace rules
