// The rematch: "&Play Again" on this copy, and the same reset when the peer's
// "AGAIN" arrives. The first press decides for both copies; when both players
// press before the other's line arrives, the two lines cross and each is the
// answer to the other, so both boards start the one game.
#include "core/game_core.h"

#include "net/wire.h"

void GameCore::playAgain()
{
    resetGame(Reset::Rematch);
    // After the peer has quit the reset is silent and keeps the log in view.
    const bool peerLeft = m_rules.peerQuit;
    if (!peerLeft) {
        emit statusCleared();
        log(QStringLiteral("Playing Again, get ready!"));
        m_connection->send(wire::rematchLine());
        m_rules.rematchAsked = true;
    }
    m_rules.peerQuit = false;
    // The dispatcher has logged the leaving; whatever the peer sends after
    // "QUIT" is not read, so its connection closes here.
    if (peerLeft)
        endSession(QString());
}

void GameCore::peerAskedRematch()
{
    RulesState &s = m_rules;
    if (s.phase != TurnPhase::GameOver) {
        // The peer pressed too before this copy's line reached it: its line
        // comes before anything it plays in the new game, and changes nothing.
        if (s.rematchAsked) {
            s.rematchAsked = false;
            return;
        }
        // In a game still in play no copy asks: a losing peer would end it at will.
        return refusePeer();
    }
    resetGame(Reset::Rematch);
    emit statusCleared();
    log(QStringLiteral("Playing Again, get ready!"));
}
