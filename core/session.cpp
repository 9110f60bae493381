// Session set-up: which copy listens and which connects, one peer at a time,
// and the listener's three-second check that the peer is a copy of this game.
// Every session starts on a fresh game and ends, whichever way, in one place
// that lets the peer go, resets the game and leaves the copy ready for the next.
#include "core/game_core.h"

#include "net/wire.h"
#include "seams/message_box.h"
#include "sockets/error_codes.h"

namespace {
// The socket handle of an attempt while the connect is still being made.
constexpr int kAttemptStarting = -2;
// A path whose lost segments take this long to come again is a slow one.
constexpr int kSlowRetransmitMs = 1000;
} // namespace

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
    endSession(QString()); // one connection at a time: an attempt under way ends here
    s.listening = true;
    m_startingListen = true;
    m_listenError.clear();
    m_connection->listen(m_port);
    m_startingListen = false;
    m_view.hostShown = false;
    emit connectionControlsChanged();
    setTurn(TurnPhase::PeerMove); // player 2 moves first
    s.emptyBoard(); // the discs keep their colours
    if (!m_listenError.isEmpty()) {
        // Nobody could reach this copy: say why and go back to connecting.
        log(QStringLiteral("Could not listen on port ") + m_port + QStringLiteral(": ") + m_listenError);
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
    s.link = SessionLink::Connecting;
    s.sessionSocket = kAttemptStarting;
    m_connection->connectTo(host, m_port);
    if (s.link == SessionLink::Connecting) {
        s.sessionSocket = m_connection->openConnection();
        if (s.sessionSocket < 0)
            s.link = SessionLink::None; // no socket: nothing to wait for
    }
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
    m_handshakeCheck.stop();
    // Only the connecting copy says goodbye; the listener leaves without a word.
    if (!m_rules.listening)
        m_connection->send(wire::quitLine());
}

void GameCore::joinerWaiting(int)
{
    RulesState &s = m_rules;
    afterPeerData();
    if (s.link != SessionLink::None || s.peerCount != 0) {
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
    // Counts from this acceptance. On a slow path a lost "VER" or answer comes
    // again a retransmission time-out later: an honest peer gets that much
    // more (at most three seconds), and one that never answers is still let
    // go. Where a retransmission is quick (a LAN: 200 ms) it is three seconds.
    const int timeout = m_connection->retransmitTimeoutMs();
    const int allowance = timeout >= kSlowRetransmitMs ? qMin(timeout, kHandshakeCheckMs) : 0;
    m_handshakeCheck.setInterval(kHandshakeCheckMs + allowance);
    m_handshakeCheck.start();
    m_connection->send(wire::versionQuery()); // a peer already gone ends the session here
}

void GameCore::serveConnected(int socket)
{
    m_rules.listening = false;
    m_rules.link = SessionLink::Connecting;
    m_rules.sessionSocket = socket;
    connectedToHost(socket);
}

void GameCore::connectedToHost(int socket)
{
    RulesState &s = m_rules;
    if (s.link != SessionLink::Connecting || socket != s.sessionSocket)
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
    RulesState &s = m_rules;
    if (s.link == SessionLink::Accepted && !s.peerVerified) {
        log(QStringLiteral("Incoming player discarded: hacking"));
        // Let go before the parting line: its failure is no news about this peer.
        const int socket = s.sessionSocket;
        s.sessionSocket = -1;
        m_connection->send(wire::partingLine());
        if (socket >= 0 && m_connection->openConnection() == socket)
            m_connection->close();
        endSession(QString());
        emit handshakeFailed();
    }
    m_handshakeCheck.stop();
}

void GameCore::connectionClosed(int socket)
{
    RulesState &s = m_rules;
    if (s.link == SessionLink::None || socket != s.sessionSocket)
        return releaseLeftover(socket);
    switch (s.link) {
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

void GameCore::connectionFailed(int socket, int error, const QString &message)
{
    RulesState &s = m_rules;
    if (m_closing)
        return; // the window is going; nobody is left to tell
    if (m_startingListen) {
        if (m_listenError.isEmpty())
            m_listenError = message;
        return;
    }
    const bool starting = s.sessionSocket == kAttemptStarting && socket == m_connection->openConnection();
    if (s.link == SessionLink::None || socket < 0 || (socket != s.sessionSocket && !starting))
        return releaseLeftover(socket); // about a connection already let go
    if (error == sockets::WSAEWOULDBLOCK)
        return; // nothing is lost, the connection stands
    const SessionLink link = s.link;
    // A peer that has not answered yet is no game to lose: a line, no box.
    const bool playing = link == SessionLink::Connected || (link == SessionLink::Accepted && s.peerVerified);
    const bool refused = message.contains(QLatin1String("Connection refused"));
    if (link == SessionLink::Connecting) {
        endSession(QString());
        if (!refused)
            log(QStringLiteral("Could not connect: ") + message + QStringLiteral("."));
    } else {
        endSession(QStringLiteral("Connection lost: ") + message + QStringLiteral("."));
    }
    if (refused && link == SessionLink::Connecting)
        showConnectionBox(QStringLiteral("Connection refused."), false); // the answer to the player's Connect
    // A peer whose machine went away ends the game as a reset does.
    if (message.contains(QLatin1String("Connection reset by peer")) && playing)
        showConnectionBox(QStringLiteral("Connection reset by peer."), true);
    else if (error == sockets::WSAETIMEDOUT && link != SessionLink::Connecting && playing)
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
    RulesState &s = m_rules;
    m_dispatcher.sessionBegins();
    s.link = link;
    s.sessionSocket = socket;
    s.peerCount = link == SessionLink::Accepted ? 1 : 0;
    s.unsentCharactersLogged = false;
    s.peerMayAskBombless = true;
    s.peerNickname.clear();
    resetGame(Reset::SessionBegins);
}

void GameCore::endSession(const QString &line)
{
    RulesState &s = m_rules;
    const SessionLink link = s.link;
    if (link == SessionLink::None)
        return;
    const int socket = s.sessionSocket;
    // Over before anything else runs, so that what the close reports is
    // ignored and nothing the peer sent acts any more.
    m_dispatcher.sessionEnds();
    s.link = SessionLink::None;
    s.sessionSocket = -1;
    s.peerCount = 0;
    m_handshakeCheck.stop();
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
    if (!s.listening)
        m_view.chatShown = false;
    m_view.hostShown = !s.listening;
    m_view.serverModeShown = true;
    emit connectionControlsChanged();
    waitingForAPlayer(); // a listening copy says again where it waits
}

void GameCore::afterPeerData()
{
    // An illegal move closes the connection inside the dispatcher; the
    // session ends with it. PeerCount follows the session alone:
    // beginSession and endSession are the only places that set it.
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
