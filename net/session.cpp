// Session set-up: which copy listens and which connects, one peer at a time,
// and the listener's three-second check that the peer is a copy of this game.
// Every session starts on a fresh game and ends, whichever way, in one place
// that lets the peer go, resets the game and leaves the copy ready for the next.
#include "app/game_window.h"
#include "net/wire.h"
#include "seams/message_box.h"
#include "sockets/Sockets.h"
#include "sockets/error_codes.h"

namespace {

// The socket handle of an attempt while SConnect is still making it.
constexpr int kAttemptStarting = -2;

void setChatVisible(GameWindow &f, bool visible)
{
    f.ChatLog->setVisible(visible);
    f.ChatLabel->setVisible(visible);
    f.ChatLine->setVisible(visible);
}

// A connection whose session is over but that is still open: when it
// closes (or resets), its descriptor goes, quietly.
void releaseLeftover(GameWindow &f, int socket)
{
    if (f.State.Link == SessionLink::None && socket >= 0 && socket == f.Network->ConnectedSocket())
        f.Network->Disconnect();
}

} // namespace

void GameWindow::ServerModeToggled(QObject *)
{
    if (ServerModeBox->isChecked()) {
        EndSession(QString()); // one connection at a time: an attempt under way ends here
        State.ServerMode = QStringLiteral("Y");
        Network->Port = GamePort;
        m_startingListen = true;
        m_listenError.clear();
        Network->Listen();
        m_startingListen = false;
        ConnectButton->hide();
        SetTurn(TurnPhase::PeerMove); // player 2 moves first
        HostField->hide();
        State.PlayerNumber = QStringLiteral("1");
        PlayerNumberLabel->setText(QStringLiteral("You are player number: 1"));
        HostLabel->hide();
        State.emptyBoard(); // the discs keep their colours
        if (!m_listenError.isEmpty()) {
            // Nobody could reach this copy: say why and go back to connecting.
            StatusLog(QStringLiteral("Could not listen on port ") + GamePort + QStringLiteral(": ") + m_listenError);
            ServerModeBox->setChecked(false);
        }
        WaitingForAPlayer();
    } else {
        if (State.ServerMode == QLatin1String("Y"))
            Network->CancelListen();
        State.ServerMode = QStringLiteral("N");
        EndSession(QString()); // the accepted peer goes with the role
        State.emptyBoard();
        PlayerNumberLabel->setText(QStringLiteral("You are player number: 2"));
        State.PlayerNumber = QStringLiteral("2");
        HostField->show();
        SetTurn(TurnPhase::OwnMove);
        HostLabel->show();
        ConnectButton->show();
    }
}

void GameWindow::ConnectPressed(QObject *)
{
    if (HostField->text().isEmpty()) {
        seams::showMessage(QStringLiteral("You need an ip fool"), QStringLiteral("Error"));
        return;
    }
    if (State.sessionLive())
        return; // Connect is not on screen while a session lasts
    // The newest press wins: an attempt still under way is closed first, so a
    // stalled or mistyped host never holds the copy and no socket piles up.
    EndSession(QString());
    State.Link = SessionLink::Connecting;
    State.SessionSocket = kAttemptStarting;
    Network->IPAddr = HostField->text();
    Network->Port = GamePort;
    Network->SConnect();
    if (State.Link == SessionLink::Connecting) {
        State.SessionSocket = Network->ConnectedSocket();
        if (State.SessionSocket < 0)
            State.Link = SessionLink::None; // no socket: nothing to wait for
    }
    StatusLog(QStringLiteral("Attempting to connect to") + HostField->text());
}

void GameWindow::JoinerWaiting(QObject *, int)
{
    AfterPeerData();
    if (State.Link != SessionLink::None || State.PeerCount != 0) {
        StatusLog(QStringLiteral("Incoming connection Discarded, too many players."));
        Network->TurnAway();
        return;
    }
    // A departed peer's connection that is still open goes before the next
    // one takes its place, so that no descriptor is left behind.
    if (Network->ConnectedSocket() >= 0)
        Network->Disconnect();
    const int socket = Network->Accept();
    if (socket < 0)
        return; // the error path has had its say; the next joiner is announced
    // Taken before the first send: whatever that send meets, this peer counts.
    BeginSession(SessionLink::Accepted, socket);
    State.PeerVerified = '\0'; // this peer must answer for itself
    StatusLog(QStringLiteral("Session Accepted, online."));
    setChatVisible(*this, true);
    HandshakeTimer->start(); // counts from this acceptance
    Network->SetText(wire::versionQuery()); // a peer already gone ends the session here
}

void GameWindow::ConnectedToHost(QObject *, int Socket)
{
    if (State.Link != SessionLink::Connecting || Socket != State.SessionSocket)
        return; // an attempt already let go
    BeginSession(SessionLink::Connected, Socket);
    StatusLog(QStringLiteral("Online with host."));
    StatusLog(QStringLiteral("Its your move."));
    ServerModeBox->hide();
    setChatVisible(*this, true);
    HostField->hide();
    ConnectButton->hide();
    HostLabel->hide();
}

void GameWindow::HandshakeTimedOut(QObject *)
{
    if (State.Link == SessionLink::Accepted && State.PeerVerified != 'Y') {
        StatusLog(QStringLiteral("Incoming player discarded: hacking"));
        // Let go before the parting line: its failure is no news about this peer.
        const int socket = State.SessionSocket;
        State.SessionSocket = -1;
        Network->SetText(wire::partingLine());
        if (socket >= 0 && Network->ConnectedSocket() == socket)
            Network->Disconnect();
        EndSession(QString());
    }
    HandshakeTimer->stop();
}

void GameWindow::ConnectionClosed(QObject *, int Socket)
{
    if (State.Link == SessionLink::None || Socket != State.SessionSocket) {
        releaseLeftover(*this, Socket);
        return;
    }
    switch (State.Link) {
    case SessionLink::Accepted:
        EndSession(QStringLiteral("The opponent has left the game."));
        setChatVisible(*this, false);
        break;
    case SessionLink::Connected:
        EndSession(QStringLiteral("The server has disconnected you."));
        break;
    default:
        EndSession(QString());
        break;
    }
}

void GameWindow::ConnectionError(QObject *, int Socket, int Error, const QString &Msg)
{
    if (m_closing)
        return; // the window is going; nobody is left to tell
    if (m_startingListen) {
        if (m_listenError.isEmpty())
            m_listenError = Msg;
        return;
    }
    const bool starting = State.SessionSocket == kAttemptStarting && Socket == Network->ConnectedSocket();
    if (State.Link == SessionLink::None || Socket < 0 || (Socket != State.SessionSocket && !starting)) {
        releaseLeftover(*this, Socket);
        return; // about a connection already let go
    }
    if (Error == sockets::WSAEWOULDBLOCK)
        return; // nothing is lost, the connection stands
    const SessionLink link = State.Link;
    // A peer that has not answered yet is no game to lose: a line, no box.
    const bool playing = link == SessionLink::Connected
                         || (link == SessionLink::Accepted && State.PeerVerified == 'Y');
    const bool refused = Msg.contains(QLatin1String("Connection refused"));
    if (link == SessionLink::Connecting) {
        EndSession(QString());
        if (!refused)
            StatusLog(QStringLiteral("Could not connect: ") + Msg + QStringLiteral("."));
    } else {
        EndSession(QStringLiteral("Connection lost: ") + Msg + QStringLiteral("."));
    }
    if (refused && link == SessionLink::Connecting)
        ShowConnectionBox(QStringLiteral("Connection refused."), false); // the answer to the player's Connect
    if (Msg.contains(QLatin1String("Connection reset by peer")) && playing)
        ShowConnectionBox(QStringLiteral("Connection reset by peer."), true);
}

void GameWindow::ShowConnectionBox(const QString &text, bool fromPeer)
{
    // Events go on while a box is open; a box on top of another, or more than
    // the peer's few a minute, would only pile up, so then the log tells it.
    m_peerBoxes.reportConnection([&] { seams::showMessage(text, QStringLiteral("Error in connection:")); },
                                 [&] { StatusLog(text); }, fromPeer);
}

void GameWindow::BeginSession(SessionLink link, int socket)
{
    ++m_sessionSerial;
    m_joiner.drop();
    State.Link = link;
    State.SessionSocket = socket;
    State.PeerCount = link == SessionLink::Accepted ? 1 : 0;
    State.UnsentCharactersLogged = false;
    // The moves of a game left unfinished count as the last game from here.
    if (State.MoveCount != 0) {
        State.LastGameMoves = State.MoveCount;
        State.MoveCount = 0;
    }
    ResetForNextSession();
}

void GameWindow::EndSession(const QString &line)
{
    const SessionLink link = State.Link;
    if (link == SessionLink::None)
        return;
    const int socket = State.SessionSocket;
    // Over before anything else runs, so that what the close reports is
    // ignored and nothing the peer sent acts any more.
    ++m_sessionSerial;
    m_joiner.drop();
    State.Link = SessionLink::None;
    State.SessionSocket = -1;
    State.PeerCount = 0;
    HandshakeTimer->stop();
    const int open = Network->ConnectedSocket();
    if (open >= 0 && (open == socket || link == SessionLink::Connecting))
        Network->Disconnect();
    if (link == SessionLink::Connecting)
        return; // no game had started
    if (!line.isEmpty())
        StatusLog(line);
    ResetForNextSession();
    // A listening copy goes on listening, its chat box in view; a connecting
    // one may connect or listen again, its Connect button where the chat was.
    const bool listening = State.ServerMode == QLatin1String("Y");
    if (!listening)
        setChatVisible(*this, false);
    HostField->setVisible(!listening);
    HostLabel->setVisible(!listening);
    ConnectButton->setVisible(!listening);
    ServerModeBox->show();
    WaitingForAPlayer(); // a listening copy says again where it waits
}

void GameWindow::AfterPeerData()
{
    // An illegal move closes the connection inside the dispatcher, which
    // logs it; the session ends with it. PeerCount follows the session alone:
    // BeginSession and EndSession are the only places that set it.
    if (State.sessionLive() && Network->ConnectedSocket() != State.SessionSocket)
        EndSession(QString());
}

void GameWindow::NoteUnsentCharacters()
{
    if (!State.sessionLive() || State.UnsentCharactersLogged || !Network->LastTextReplaced())
        return;
    State.UnsentCharactersLogged = true;
    StatusLog(QStringLiteral("Some typed characters could not be sent."));
}
