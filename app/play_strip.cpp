// The play strip above the board and the bomb discs: the column buttons show
// on this copy's move and press only in a session; Play Again stands in
// their place once a game is over, when the bomb discs can't be chosen. The keyboard's focus never falls from a column button that
// goes onto a bomb disc, where a habitual Space would choose a bomb: it
// waits, and comes back to the columns with the next move.
#include "app/game_window.h"

void GameWindow::ShowPlayStrip()
{
    const RulesState &s = m_core->rules();
    const bool own = s.phase == TurnPhase::OwnMove;
    const bool live = s.sessionLive();
    const bool columnsLive = own && live;

    QWidget *focus = focusWidget();
    int focusColumn = 0;
    for (int c = 1; c <= 8; ++c)
        if (focus && focus == ColumnButton(c))
            focusColumn = c;
    const bool leaving = (focusColumn != 0 && !columnsLive) || (focus && focus == PlayAgainButton && !m_core->view().playAgainShown);
    if (leaving) {
        m_focusColumn = focusColumn != 0 ? focusColumn : 1;
        focus->clearFocus(); // before the control goes, so Qt hands the focus on to nothing
    }
    for (int c = 1; c <= 8; ++c) {
        ColumnButton(c)->setVisible(own);
        ColumnButton(c)->setEnabled(live);
    }
    PlayAgainButton->setVisible(m_core->view().playAgainShown);
    for (ShapeWidget *bomb : {BombDisc1, BombDisc2, BombDisc3})
        bomb->setEnabled(s.phase != TurnPhase::GameOver);
    if (m_focusColumn != 0 && columnsLive) {
        // Unless the player has put the focus elsewhere meanwhile.
        if (!focusWidget())
            ColumnButton(m_focusColumn)->setFocus(Qt::OtherFocusReason);
        m_focusColumn = 0;
    }
}

void GameWindow::ShowPlayerNumber()
{
    // Before a role is chosen the copy is neither player yet.
    const RulesState &s = m_core->rules();
    PlayerNumberLabel->setText(s.roleChosen() ? QStringLiteral("You are player number: ") + s.playerNumber()
                                              : QStringLiteral("No player number yet"));
}
