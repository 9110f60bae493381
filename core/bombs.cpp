// Bombs: choose a bomb disc, confirm (arm and pay) or cancel, then fire it
// with a column button. A bomb clears the column on both boards.
#include "core/game_core.h"

#include "game/points_line.h"
#include "game/rules.h"
#include "net/wire.h"
#include "seams/message_box.h"

// A bomb disc the player could press: one in view, of a game with bombs.
bool GameCore::bombAtHand(int disc) const
{
    const GameState &s = m_state;
    return s.BombsShown && disc >= 1 && disc <= 3 && (s.UnlimitedBombs || s.BombDiscShown[disc - 1]);
}

void GameCore::chooseBomb(int disc)
{
    // Not once a game is over: a bomb armed then would take the first move
    // of the next game without the player knowing.
    if (!bombAtHand(disc) || m_state.Phase == TurnPhase::GameOver)
        return;
    m_state.BombChoice = disc;
    m_state.BombConfirmShown = true;
    emit bombsChanged();
}

void GameCore::cancelBomb()
{
    m_state.BombArmed = false;
    m_state.BombConfirmShown = false;
    emit bombsChanged();
    box(QStringLiteral("canceling nuke"), QStringLiteral("Canceled."));
}

void GameCore::armBomb()
{
    GameState &s = m_state;
    s.BombConfirmShown = false;
    emit bombsChanged();
    if (!bombAtHand(s.BombChoice))
        return; // no bomb disc chosen, or it is spent: three a game
    if (s.UnlimitedBombs) {
        s.BombArmed = true;
        box(QStringLiteral("Bleh, free nuke, cheater!"), QStringLiteral("Cheater!"));
        s.BombsLabel = BombsLabelForm::Unlimited;
        emit bombsChanged();
        return;
    }
    s.BombDiscShown[s.BombChoice - 1] = false;
    s.BombArmed = true;
    addWrapping(s.ownPoints(), -5000);
    setPoints(pointsLineLong(s.Player1Points, s.Player2Points));
    s.BombsLeft = rules::bombsLeftAfterArming(s.BombsLeft);
    s.BombsLabel = BombsLabelForm::Counting;
    emit bombsChanged();
    box(QStringLiteral("Click on the button of the row to nuke"), QStringLiteral("NUKE"));
}

void GameCore::fireBomb(int column)
{
    m_state.BombArmed = false; // before the turn passes, so the turn words know
    // Column 1 sends its line before the sound, the others after it.
    if (column == 1)
        m_connection->send(wire::bombLine(column));
    playSound(QStringLiteral("missile.wav"), true);
    setTurn(TurnPhase::PeerMove);
    paintColumn(column, DiscColour::White);
    if (column != 1)
        m_connection->send(wire::bombLine(column));
    for (int row = 1; row <= 8; ++row)
        m_state.cell(column, row) = ' ';
}

void GameCore::showFreshBombs()
{
    for (bool &shown : m_state.BombDiscShown)
        shown = true;
    m_state.BombsLeft = 3;
    m_state.BombsLabel = BombsLabelForm::Counting;
    emit bombsChanged();
}

void GameCore::refillBombs()
{
    showFreshBombs();
    m_state.BombChoice = 3;
}
