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
    const RulesState &s = m_rules;
    return !s.bomblessGame && disc >= 1 && disc <= 3 && (s.unlimitedBombs || s.bombDiscInHand[disc - 1]);
}

void GameCore::chooseBomb(int disc)
{
    // Not once a game is over: a bomb armed then would take the first move
    // of the next game without the player knowing.
    if (!bombAtHand(disc) || m_rules.phase == TurnPhase::GameOver)
        return;
    m_rules.bombChoice = disc;
    m_view.bombConfirmShown = true;
    emit bombsChanged();
}

void GameCore::cancelBomb()
{
    m_rules.bombArmed = false;
    m_view.bombConfirmShown = false;
    emit bombsChanged();
    box(QStringLiteral("canceling nuke"), QStringLiteral("Canceled."));
}

void GameCore::armBomb()
{
    RulesState &s = m_rules;
    m_view.bombConfirmShown = false;
    emit bombsChanged();
    if (!bombAtHand(s.bombChoice))
        return; // no bomb disc chosen, or it is spent: three a game
    if (s.unlimitedBombs) {
        s.bombArmed = true;
        box(QStringLiteral("Bleh, free nuke, cheater!"), QStringLiteral("Cheater!"));
        m_view.bombsLabel = BombsLabelForm::Unlimited;
        emit bombsChanged();
        return;
    }
    s.bombDiscInHand[s.bombChoice - 1] = false;
    s.bombArmed = true;
    addWrapping(s.ownPoints(), -5000);
    setPoints(pointsLineLong(s.player1Points, s.player2Points));
    s.ownBombsLeft = rules::bombsLeftAfterArming(s.ownBombsLeft);
    m_view.bombsLabel = BombsLabelForm::Counting;
    emit bombsChanged();
    box(QStringLiteral("Click on the button of the row to nuke"), QStringLiteral("NUKE"));
}

void GameCore::fireBomb(int column)
{
    m_rules.bombArmed = false; // before the turn passes, so the turn words know
    // Column 1 sends its line before the sound, the others after it.
    if (column == 1)
        m_connection->send(wire::bombLine(column));
    playSound(QStringLiteral("missile.wav"), true);
    setTurn(TurnPhase::PeerMove);
    paintColumn(column, DiscColour::White);
    if (column != 1)
        m_connection->send(wire::bombLine(column));
    for (int row = 1; row <= 8; ++row)
        m_rules.cell(column, row) = Cell::Empty;
}

void GameCore::showFreshBombs()
{
    for (bool &inHand : m_rules.bombDiscInHand)
        inHand = true;
    m_rules.ownBombsLeft = RulesState::kBombsPerGame;
    m_view.bombsLabel = BombsLabelForm::Counting;
    emit bombsChanged();
}

void GameCore::refillBombs()
{
    showFreshBombs();
    m_rules.bombChoice = 3;
}
