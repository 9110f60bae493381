// A column button on this copy: a disc dropped, or the armed bomb fired.
#include "core/game_core.h"

#include "game/rules.h"
#include "net/wire.h"
#include "seams/convert.h"
#include "seams/message_box.h"

void GameCore::pressColumn(int column)
{
    // A disc or a bomb only on this copy's move in a session: never on the
    // peer's, never after a win or a draw until the rematch, and never before
    // a peer is there to see it.
    if (!m_state.sessionLive() || m_state.Phase != TurnPhase::OwnMove)
        return;
    if (m_state.BombArmed)
        fireBomb(column);
    else
        dropBranch(column);
}

void GameCore::dropBranch(int column)
{
    // A column is full as drawn: its top disc is coloured.
    if (m_state.drawn(column, 1) != DiscColour::White) {
        box(QStringLiteral("Ummmm, the row is full"), QStringLiteral("Movement Error"));
        return;
    }
    m_state.MoveEntry = QString::number(column);
    emit moveEntryChanged();
    makeMove();
}

bool GameCore::anyTopDiscWhite() const
{
    for (int c = 1; c <= 8; ++c)
        if (m_state.drawn(c, 1) == DiscColour::White)
            return true;
    return false;
}

void GameCore::makeMove()
{
    GameState &s = m_state;
    if (s.MoveEntry.isEmpty()) {
        box(QStringLiteral("its called brains, and you dont got em"), QStringLiteral("dumbass error"));
        return;
    }
    const int column = StrToInt(s.MoveEntry);
    if (column < 1 || column > 8) {
        box(QStringLiteral("must be between 1 and 8, like duh"), QStringLiteral("dumbass error"));
        return;
    }

    const int row = rules::landingRow(s.Board, column);
    if (row != 0) {
        s.cell(column, row) = s.ownPlayer();
        // The line leaves before the sound plays and before the disc is painted.
        m_connection->send(wire::moveLine(s.MoveEntry, QString::number(row), s.playerNumber()));
        playSound(QStringLiteral("drop.wav"), false);
        addWrapping(s.MoveCount, 1);
        s.drawn(column, row) = GameState::discOf(s.ownPlayer());
        emit discsChanged();
        s.MoveEntry.clear();
        emit moveEntryChanged();
    }
    // The draw test reads the discs: it can hold only once a disc landed in row 1.
    const bool drawn = !anyTopDiscWhite();
    if (drawn) {
        m_connection->send(wire::drawLine());
        log(QStringLiteral("Cats game!"));
        showPlayAgain(true);
        s.Result = GameOutcome::Drawn;
    }
    // A draw ends the game here as a win does: no disc and no bomb until the rematch.
    setTurn(drawn ? TurnPhase::GameOver : TurnPhase::PeerMove);
    if (drawn)
        emit gameDrawn();
}
