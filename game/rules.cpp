/*
 * Works from the board or the message text alone and changes neither; column and row are not
 * range-checked here.
 */
#include "game/rules.h"

namespace rules {

int landingRow(const BoardCells &board, int column)
{
    for (int row = 8; row >= 1; --row)
        if (isFree(board[column - 1][row - 1]))
            return row;
    return 0;
}

MoveFields moveFields(const QString &message)
{
    const QString body = message.left(message.size() - 1);
    return {body.mid(0, 1), body.mid(2, 1)};
}

QString bombColumn(const QString &message)
{
    return message.mid(5, 1);
}

Verdict peerMoveVerdict(const BoardCells &board, int column, int row)
{
    if (!isFree(board[column - 1][row - 1]))
        return Verdict::Occupied;
    // Index row is the cell just below; testing row 8 first keeps index 8 from being read.
    if (row != 8 && isFree(board[column - 1][row]))
        return Verdict::Hanging;
    return Verdict::Legal;
}

} // namespace rules
