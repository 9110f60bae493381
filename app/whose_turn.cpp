// Whose turn it is, in words beside the board, and the listening copy's word
// on where it waits.
#include "app/whose_turn.h"

#include "app/game_window.h"
#include "sockets/Sockets.h"

#include <netinet/in.h>
#include <sys/socket.h>

namespace {

// The port the listening socket is bound to (the setting may be 0, "any").
quint16 listeningPort(const TSockets &sockets)
{
    const int fd = sockets.ListeningSocket();
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (fd < 0 || ::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length) != 0)
        return 0;
    if (address.ss_family == AF_INET6)
        return ntohs(reinterpret_cast<const sockaddr_in6 *>(&address)->sin6_port);
    if (address.ss_family == AF_INET)
        return ntohs(reinterpret_cast<const sockaddr_in *>(&address)->sin_port);
    return 0;
}

} // namespace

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
    const quint16 port = listeningPort(*Network);
    if (port != 0)
        StatusLog(QStringLiteral("Waiting for a player on port ") + QString::number(port));
    ShowWhoseTurn();
}
