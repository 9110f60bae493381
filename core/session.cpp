// Session set-up: which copy listens and which connects, one peer at a time,
// and what the listener does when the three-second check (core/peer_session.h)
// finds that the peer is no copy of this game.
// Every session starts on a fresh game and ends, whichever way, in one place
// that lets the peer go, resets the game and leaves the copy ready for the next.
#include "core/game_core.h"

#include "net/wire.h"
#include "seams/message_box.h"

void GameCore::setChatShown(bool shown)
{
    m_view.chatShown = shown;
    emit connectionControlsChanged();
}

// A connection whose session is over but that is still open: when it
// closes (or resets), its descriptor goes, quietly.
void GameCore::releaseLeftover(int socket)
{
    if (m_rules.link == SessionLink::None && socket >= 0 && socket == m_connection->openConnection())
        m_connection->close();
}

void GameCore::setListening(bool listening)
{
    RulesState &s = m_rules;
    if (listening == s.listening)
        return;
    if (!listening)
        return stopListeningRole();
    startListening(m_port, core::Reach::Network);
}

quint16 GameCore::listenOnThisMachine()
{
    if (m_rules.listening)
        stopListeningRole(); // the game's listener gives way
    startListening(QStringLiteral("0"), core::Reach::ThisMachine);
    return m_rules.listening ? m_connection->listeningPort() : 0;
}

void GameCore::startListening(const QString &port, core::Reach reach)
{
    RulesState &s = m_rules;
    endSession(QString()); // one connection at a time: an attempt under way ends here
    s.listening = true;
    m_startingListen = true;
    m_listenError.clear();
    m_connection->listen(port, reach);
    m_startingListen = false;
    m_view.hostShown = false;
    emit connectionControlsChanged();
    setTurn(TurnPhase::PeerMove); // player 2 moves first
    s.emptyBoard(); // the discs keep their colours
    if (!m_listenError.isEmpty()) {
        // Nobody could reach this copy: say why and go back to connecting.
        log(QStringLiteral("Could not listen on port ") + port + QStringLiteral(": ") + m_listenError);
        stopListeningRole();
        emit listeningFailed();
    }
    waitingForAPlayer();
}

void GameCore::stopListeningRole()
{
    RulesState &s = m_rules;
    m_connection->stopListening();
    s.listening = false;
    endSession(QString()); // the accepted peer goes with the role
    s.emptyBoard();
    m_view.hostShown = true;
    emit connectionControlsChanged();
    setTurn(TurnPhase::OwnMove);
}

void GameCore::connectTo(const QString &host)
{
    connectTo(host, m_port);
}

void GameCore::connectTo(const QString &host, const QString &port)
{
    RulesState &s = m_rules;
    if (host.isEmpty()) {
        box(QStringLiteral("You need an ip fool"), QStringLiteral("Error"));
        return;
    }
    if (s.sessionLive())
        return; // Connect is not on screen while a session lasts
    // The newest press wins: an attempt still under way is closed first, so a
    // stalled or mistyped host never holds the copy and no socket piles up.
    endSession(QString());
    m_session.attemptStarts();
    m_connection->connectTo(host, port);
    m_session.attemptGot(m_connection->openConnection());
    log(QStringLiteral("Attempting to connect to") + host);
}

void GameCore::leaveSession()
{
    endSession(QString());
}

void GameCore::quitSession()
{
    // The peer hears "QUIT", as from a connecting copy that closes, so its
    // player reads that this one left instead of a reset connection.
    if (m_rules.sessionLive())
        m_connection->send(wire::quitLine());
    endSession(QString());
}

void GameCore::shutDown()
{
    // Whatever the parting line meets (a reset, no connection) is no news any
    // more: no box may outlive the window or hold the program open.
    m_closing = true;
    m_session.stopAnswerCheck();
    // Only the connecting copy says goodbye; the listener leaves without a word.
    if (!m_rules.listening)
        m_connection->send(wire::quitLine());
}

void GameCore::joinerWaiting(int)
{
    afterPeerData();
    if (!m_session.acceptsJoiner()) {
        log(QStringLiteral("Incoming connection Discarded, too many players."));
        m_connection->turnAway();
        return;
    }
    // A departed peer's connection that is still open goes before the next
    // one takes its place, so that no descriptor is left behind.
    if (m_connection->openConnection() >= 0)
        m_connection->close();
    const int socket = m_connection->accept();
    if (socket < 0)
        return; // the error path has had its say; the next joiner is announced
    serveAccepted(socket);
}

void GameCore::serveAccepted(int socket)
{
    m_rules.listening = true;
    // Taken before the first send: whatever that send meets, this peer counts.
    beginSession(SessionLink::Accepted, socket);
    m_rules.peerVerified = false; // this peer must answer for itself
    log(QStringLiteral("Session Accepted, online."));
    setChatShown(true);
    m_session.startAnswerCheck(m_connection->retransmitTimeoutMs()); // counts from this acceptance
    m_connection->send(wire::versionQuery()); // a peer already gone ends the session here
}

void GameCore::serveConnected(int socket)
{
    m_rules.listening = false;
    m_session.attemptOn(socket);
    connectedToHost(socket);
}

void GameCore::connectedToHost(int socket)
{
    if (!m_session.isAttempt(socket))
        return; // an attempt already let go
    beginSession(SessionLink::Connected, socket);
    log(QStringLiteral("Online with host."));
    log(QStringLiteral("Its your move."));
    m_view.serverModeShown = false;
    m_view.chatShown = true;
    m_view.hostShown = false;
    emit connectionControlsChanged();
}

void GameCore::handshakeTimedOut()
{
    if (m_session.answerOverdue()) {
        log(QStringLiteral("Incoming player discarded: hacking"));
        // Let go before the parting line: its failure is no news about this peer.
        const int socket = m_session.letGoOfSocket();
        m_connection->send(wire::partingLine());
        if (socket >= 0 && m_connection->openConnection() == socket)
            m_connection->close();
        endSession(QString());
        emit handshakeFailed();
    }
    m_session.stopAnswerCheck();
}

void GameCore::connectionClosed(int socket)
{
    if (!m_session.owns(socket))
        return releaseLeftover(socket);
    switch (m_rules.link) {
    case SessionLink::Accepted:
        endSession(QStringLiteral("The opponent has left the game."));
        setChatShown(false);
        break;
    case SessionLink::Connected:
        endSession(QStringLiteral("The server has disconnected you."));
        break;
    default:
        endSession(QString());
        break;
    }
}

void GameCore::connectionFailed(int socket, const core::NetworkFailure &failure)
{
    using core::FailureKind;
    RulesState &s = m_rules;
    if (m_closing)
        return; // the window is going; nobody is left to tell
    if (m_startingListen) {
        if (m_listenError.isEmpty())
            m_listenError = failure.text;
        return;
    }
    const bool starting = m_session.attemptStarting(socket, m_connection->openConnection());
    if (s.link == SessionLink::None || socket < 0 || (!m_session.owns(socket) && !starting))
        return releaseLeftover(socket); // about a connection already let go
    if (failure.kind == FailureKind::WouldBlock)
        return; // nothing is lost, the connection stands
    const SessionLink link = s.link;
    // A peer that has not answered yet is no game to lose: a line, no box.
    const bool playing = link == SessionLink::Connected || (link == SessionLink::Accepted && s.peerVerified);
    const bool refused = failure.kind == FailureKind::Refused;
    if (link == SessionLink::Connecting) {
        endSession(QString());
        if (!refused)
            log(QStringLiteral("Could not connect: ") + failure.text + QStringLiteral("."));
    } else {
        endSession(QStringLiteral("Connection lost: ") + failure.text + QStringLiteral("."));
    }
    if (refused && link == SessionLink::Connecting)
        showConnectionBox(QStringLiteral("Connection refused."), false); // the answer to the player's Connect
    // A peer whose machine went away ends the game as a reset does.
    if (failure.kind == FailureKind::Reset && playing)
        showConnectionBox(QStringLiteral("Connection reset by peer."), true);
    else if (failure.kind == FailureKind::TimedOut && link != SessionLink::Connecting && playing)
        showConnectionBox(QStringLiteral("Connection timed out."), true);
}

void GameCore::showConnectionBox(const QString &text, bool fromPeer)
{
    // Events go on while a box is open; a box on top of another, or more than
    // the peer's few a minute, would only pile up, so then the log tells it.
    m_dispatcher.connectionBox([&] { box(text, QStringLiteral("Error in connection:")); },
                                 [&] { log(text); }, fromPeer);
}

void GameCore::beginSession(SessionLink link, int socket)
{
    m_session.begin(link, socket);
    resetGame(Reset::SessionBegins);
}

void GameCore::endSession(const QString &line)
{
    const core::PeerSession::Ended ended = m_session.end();
    const SessionLink link = ended.link;
    if (link == SessionLink::None)
        return;
    const int socket = ended.socket;
    const int open = m_connection->openConnection();
    if (open >= 0 && (open == socket || link == SessionLink::Connecting))
        m_connection->close();
    if (link == SessionLink::Connecting)
        return; // no game had started
    if (!line.isEmpty())
        log(line);
    resetGame(Reset::SessionEnds);
    // A listening copy goes on listening, its chat box in view; a connecting
    // one may connect or listen again, its Connect button where the chat was.
    if (!m_rules.listening)
        m_view.chatShown = false;
    m_view.hostShown = !m_rules.listening;
    m_view.serverModeShown = true;
    emit connectionControlsChanged();
    waitingForAPlayer(); // a listening copy says again where it waits
}

void GameCore::afterPeerData()
{
    // An illegal move closes the connection inside the dispatcher; the
    // session ends with it. peerCount follows the session alone:
    // the session's begin and end are the only places that set it.
    if (m_rules.sessionLive() && m_connection->openConnection() != m_rules.sessionSocket)
        endSession(QString());
}

void GameCore::noteUnsentCharacters()
{
    RulesState &s = m_rules;
    if (!s.sessionLive() || s.unsentCharactersLogged || !m_connection->lastSendReplacedCharacters())
        return;
    s.unsentCharactersLogged = true;
    log(QStringLiteral("Some typed characters could not be sent."));
}

void GameCore::waitingForAPlayer()
{
    if (!m_rules.listening || m_rules.sessionLive())
        return;
    const quint16 port = m_connection->listeningPort();
    if (port != 0)
        log(QStringLiteral("Waiting for a player on port ") + QString::number(port));
    emit turnChanged(); // the turn words say a listening copy waits
}
