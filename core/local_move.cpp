// A column button on this copy: a disc dropped, or the armed bomb fired.
#include "core/game_core.h"

#include "game/rules.h"
#include "net/wire.h"
#include "seams/message_box.h"

void GameCore::pressColumn(int column)
{
    // A disc or a bomb only on this copy's move in a session: never on the
    // peer's, never after a win or a draw until the rematch, and never before
    // a peer is there to see it.
    if (column < 1 || column > 8 || !m_rules.sessionLive() || m_rules.phase != TurnPhase::OwnMove)
        return;
    if (m_rules.bombArmed)
        fireBomb(column);
    else
        dropDisc(column);
}

void GameCore::dropDisc(int column)
{
    RulesState &s = m_rules;
    // A column is full once its top cell is taken: the turn stays.
    if (!rules::isFree(s.cell(column, 1))) {
        box(QStringLiteral("Ummmm, the row is full"), QStringLiteral("Movement Error"));
        return;
    }
    const int row = rules::landingRow(s.board, column); // row 1 at the highest: the top cell is free
    s.cell(column, row) = cellOf(s.ownPlayer());
    // The line leaves before the sound plays and before the disc is painted.
    m_connection->send(wire::moveLine(QString::number(column), QString::number(row), s.playerNumber()));
    playSound(QStringLiteral("drop.wav"), false);
    addWrapping(s.moveCount, 1);
    m_view.painted(column, row) = ViewState::discOf(s.ownPlayer());
    emit discsChanged();
    // The board is full once the top row is: only a disc that landed in row 1 can make it so.
    if (s.topRowFull()) {
        m_connection->send(wire::drawLine());
        endInDraw(QStringLiteral("Cats game!"));
        return;
    }
    setTurn(TurnPhase::PeerMove);
}
