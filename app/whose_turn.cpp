// Whose turn it is, in words beside the board, and the listening copy's word
// on where it waits.
#include "app/whose_turn.h"

#include "app/game_window.h"
#include "sockets/Sockets.h"

Turn whoseTurn(const GameWindow &form)
{
    const bool listening = form.State.ServerMode == QLatin1String("Y");
    if (!form.State.sessionLive())
        return listening ? Turn::Waiting : Turn::NoGame;
    switch (form.State.Phase) {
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
    const QString text = turnText(whoseTurn(*this));
    TurnLabel->setText(text);
    TurnLabel->setAccessibleName(text.isEmpty() ? QStringLiteral("Whose turn") : text);
    // The host field takes this place while there is no game.
    TurnLabel->setVisible(!text.isEmpty() && !HostField->isVisibleTo(this));
}

void GameWindow::WaitingForAPlayer()
{
    if (State.ServerMode != QLatin1String("Y") || State.sessionLive())
        return;
    const quint16 port = Network->ListeningPort();
    if (port != 0)
        StatusLog(QStringLiteral("Waiting for a player on port ") + QString::number(port));
    ShowWhoseTurn();
}
