// The rematch: "&Play Again" on this copy, and the same reset when the peer's
// "AGAIN" arrives. The first press decides for both copies.
#include "core/game_core.h"

#include "net/wire.h"

void GameCore::playAgain()
{
    resetGame(Reset::Rematch);
    // After the peer has quit the reset is silent and keeps the log in view.
    const bool peerLeft = m_state.PeerQuit;
    if (!peerLeft) {
        emit statusCleared();
        log(QStringLiteral("Playing Again, get ready!"));
        m_connection->send(wire::rematchLine());
    }
    m_state.PeerQuit = false;
    // The dispatcher has logged the leaving; whatever the peer sends after
    // "QUIT" is not read, so its connection closes here.
    if (peerLeft)
        endSession(QString());
}
