// Whose turn it is, in words beside the board.
#include "app/whose_turn.h"

#include "app/game_window.h"

Turn whoseTurn(const GameState &state)
{
    if (!state.sessionLive())
        return state.Listening ? Turn::Waiting : Turn::NoGame;
    switch (state.Phase) {
    case TurnPhase::OwnMove:
        return Turn::Yours;
    case TurnPhase::PeerMove:
        return Turn::Opponents;
    case TurnPhase::GameOver:
        break;
    }
    return Turn::Over;
}

QString turnText(Turn turn)
{
    switch (turn) {
    case Turn::NoGame:
        return {};
    case Turn::Waiting:
        return QStringLiteral("Waiting for a player");
    case Turn::Yours:
        return QStringLiteral("Your move");
    case Turn::Opponents:
        return QStringLiteral("The opponent's move");
    case Turn::Over:
        return QStringLiteral("Game over");
    }
    return {};
}

void GameWindow::ShowWhoseTurn()
{
    if (!TurnLabel) // still being built
        return;
    const QString text = turnText(whoseTurn(m_core->state()));
    TurnLabel->setText(text);
    TurnLabel->setAccessibleName(text.isEmpty() ? QStringLiteral("Whose turn") : text);
    // The host field takes this place while there is no game.
    TurnLabel->setVisible(!text.isEmpty() && !HostField->isVisibleTo(this));
}
