#pragma once
// Everything one copy of the game decides, without a window: the rules'
// state and the view's beside it (the discs as painted), moves both ways
// and the win and draw tests, bombs, points, statistics and the cheats, the rematch, chat, the receive
// dispatcher and the session with its handshake check. The window shows
// what the core says and hands it the player's clicks and keys; the network
// reaches it through a core::Connection and the handlers below.
//
// The core tells its view what changed with the signals, each emitted at the
// moment the change happens, so that effects keep their order (the line
// sent, then the sound, then the disc painted). Boxes go through the box
// seam, after the chunk of data that caused them.
#include "core/connection.h"
#include "core/peer_session.h"
#include "core/receive_dispatcher.h"
#include "game/game_position.h"
#include "game/rules_state.h"
#include "game/view_state.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class GameCore : public QObject, private core::PeerMessageHandler {
    Q_OBJECT
public:
    static constexpr int kHandshakeCheckMs = core::PeerSession::kHandshakeCheckMs;

    explicit GameCore(QObject *parent = nullptr);
    ~GameCore() override;

    // The network the core talks through; set once, before anything happens.
    void setConnection(core::Connection *connection) { m_connection = connection; }
    // A copy without a player at its screen (the computer) shows no boxes:
    // what would have been boxed is left out, and the log lines stay.
    void setShowsBoxes(bool shows) { m_showsBoxes = shows; }

    // What the rules decide from, and what the view shows beside it.
    const RulesState &rules() const { return m_rules; }
    const ViewState &view() const { return m_view; }
    // A piece of a message waits for its rest.
    bool holdingPiece() const { return m_dispatcher.holdingPiece(); }
    // The statistics block's eight lines, as Stats writes them now.
    QStringList statisticsBlock() const;

    // Settings, from the command line and the options panel.
    void setPort(const QString &port) { m_port = port; }
    QString port() const { return m_port; }
    void setNickname(const QString &nickname) { m_nickname = nickname; }
    void setSoundOn(bool on);
    void setBombless(bool bombless);

    // The player's actions.
    void pressColumn(int column);       // a column button: a disc, or the armed bomb
    void playAgain();
    void chooseBomb(int disc);          // 1 to 3
    void armBomb();
    void cancelBomb();
    void sendChat(const QString &text);
    void enterPointsLine(const QString &typed); // Enter in the points line: the cheat codes
    void showStats();                   // the statistics block into the status log
    void setListening(bool listening);  // the "Server Mode" box
    // Listens as player 1 for a program on this machine alone (the computer
    // that the window started), on a free port, whatever the game's port is.
    // The port it listens on; 0 when it could not listen.
    quint16 listenOnThisMachine();
    void connectTo(const QString &host);
    void connectTo(const QString &host, const QString &port); // this attempt alone on that port
    void leaveSession();                // ends a session or an attempt without a word
    void quitSession();                 // ends a session saying "QUIT" to the peer first
    void shutDown();                    // the window closes

    // Goes on from a position, as a saved game or a test sets one up: its
    // board (the discs painted to match), its role without a listening
    // socket, whose move it is and the points. The session stays as it is.
    void takePosition(const GamePosition &position);

    // The room the chat input leaves for its text: the line with "Chat" and
    // the nickname stays within one receive.
    int chatRoom() const;
    // The chat input holds this many characters: the status log says once
    // when it reaches the room.
    void noteChatInputLength(int length);

    // A server that accepts and connects on its own hands the core each
    // connection it made: the core takes the role (listening, it asks for the
    // version and gives the peer three seconds) and begins the session.
    void serveAccepted(int socket);
    void serveConnected(int socket);

    // What the network reports.
    void dataArrived(int socket);
    void joinerWaiting(int socket);
    void connectedToHost(int socket);
    void connectionClosed(int socket);
    void connectionFailed(int socket, const core::NetworkFailure &failure);

signals:
    void discsChanged();              // the painted discs; the marks of changed discs go
    void turnChanged();               // Phase, or the session that the turn words depend on
    void statusLine(const QString &line);
    void statusCleared();
    void chatLine(const QString &line);
    void chatSent();                  // the player's chat line left: the input empties
    void pointsChanged();             // PointsText
    void bombsChanged();              // the bomb discs, the label, OK and Cancel, the group
    void playAgainChanged();
    void connectionControlsChanged(); // chat, host, Connect, server mode and the player number
    void listeningFailed();           // server mode could not start: the box unticks
    void winningLineFound(char player);
    void peerDiscLanded(int column, int row);
    void soundSilenced();             // sound switched off: what plays stops
    void peerVerified();              // the accepted peer answered the version query
    void versionQueryAnswered();      // this copy answered the peer's
    void peerBombed(int column);      // the peer's bomb cleared a column
    void gameStarted();               // a rematch or a session: a fresh board
    void peerRefused();               // an illegal move or bomb: "Hackers not welcome."
    void handshakeFailed();           // the accepted peer did not answer in time
    void peerQuit();                  // the peer said "QUIT": its session ends next
    void gameDrawn();                 // a draw ended the game: the top row filled here, or "CATS" came

private:
    // Board and turn
    void setTurn(TurnPhase phase);
    void paintColumn(int column, DiscColour colour);
    void paintAllDiscsWhite();
    void dropDisc(int column);         // a disc into the column, or the box of a full one
    void endGameIfPeerWon(int column, int row); // after the peer's disc: the win line sent and booked
    void creditWin(char winner);
    void refusePeer();
    void playSound(const QString &fileName, bool logMissing);
    void log(const QString &line) override { emit statusLine(line); }
    void box(const QString &text, const QString &title);
    void conversionBox(const QString &message);
    void setPoints(const QString &text);
    void showPlayAgain(bool shown);
    // The ends of a game and of a session
    enum class Reset { Board, Rematch, SessionBegins, SessionEnds };
    void resetGame(Reset reset);
    // Bombs
    bool bombAtHand(int disc) const;
    void fireBomb(int column);
    void showFreshBombs();
    void refillBombs();
    // The peer's messages, as the receive dispatcher hands them over
    void messageCame(const QString &message) override;
    void handlePeerMessage(wire::Message kind, const QString &message) override;
    void peerHeldTooMany() override { refusePeer(); }
    int openConnection() const override { return m_connection->openConnection(); }
    void answerVersionQuery();
    void peerUsedPointsCheat();
    void peerAskedBombless();
    void peerAnsweredHandshake();
    void peerAskedRematch();
    void peerDrew();
    void endInDraw(const QString &logLine); // the game ends in a draw: Play Again, nobody moves
    void peerLeft();
    void peerAnnouncedWin(const QString &message);
    void peerChatted(const QString &message);
    void notePeerNickname(const QString &line);
    void peerMove(const QString &message);
    void peerBomb(const QString &message);
    void unreadableMessage(); // no copy sends it, or it changes nothing: the "error" box
    void unconvertible(const QString &text); // a number in the peer's message that is none
    void peerFlooded() override;
    void peerFault(std::function<void()> showBox);
    // The session
    void handshakeTimedOut();
    void beginSession(SessionLink link, int socket);
    void endSession(const QString &line);
    void afterPeerData() override;
    void noteUnsentCharacters();
    void showConnectionBox(const QString &text, bool fromPeer);
    void releaseLeftover(int socket);
    void setChatShown(bool shown);
    void waitingForAPlayer();
    void startListening(const QString &port, core::Reach reach);
    void stopListeningRole();

    RulesState m_rules;
    ViewState m_view;
    core::Connection *m_connection = nullptr;
    QString m_port = QStringLiteral("7531");
    QString m_nickname;
    bool m_chatFullTold = false;     // the chat input is at its room and the log said so
    core::ReceiveDispatcher m_dispatcher{*this, m_rules};
    core::PeerSession m_session{m_rules, m_dispatcher, this, [this] { handshakeTimedOut(); }};
    bool m_showsBoxes = true;
    bool m_closing = false;          // the window is going: the parting "QUIT" fails silently
    bool m_startingListen = false;   // the listen's own failures are collected, not shown
    QString m_listenError;
};
