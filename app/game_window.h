#pragma once
// The game's one window. Every control is a member under its own name (also its
// objectName); every handler is a member function defined in the file of its
// subsystem: app/ (window, options panel), game/ (board, moves, wins, rematch,
// bombs, chat, points) and net/ (dispatcher, session).
#include "app/colors.h"
#include "app/controls.h"
#include "app/shape.h"
#include "game/game_state.h"
#include "net/message_joiner.h"
#include "seams/peer_boxes.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QWidget>
#include <array>
#include <functional>
#include <vector>

class TSockets;

class GameWindow : public QWidget {
    Q_OBJECT
public:
    explicit GameWindow(QWidget *parent = nullptr);
    ~GameWindow() override;

    GameState State;

    // Settings from the command line: the TCP port both roles use, and a host
    // to connect to once the player has pressed OK on the options panel.
    QString GamePort = QStringLiteral("7531");
    QString ConnectOnStart;

    // Points line and chat label
    TMemo *PointsLine = nullptr;
    QLabel *ChatLabel = nullptr;
    // Column buttons, columns 1 to 8
    TBitBtn *ColumnButton1 = nullptr, *ColumnButton2 = nullptr, *ColumnButton3 = nullptr, *ColumnButton4 = nullptr;
    TBitBtn *ColumnButton5 = nullptr, *ColumnButton6 = nullptr, *ColumnButton7 = nullptr, *ColumnButton8 = nullptr;
    // The player legend, the bomb discs and the options panel's figures (the
    // board discs are reached by their cell: Disc(column, row))
    TShape *Player2LegendDisc = nullptr, *Player1LegendDisc = nullptr, *BombDisc1 = nullptr, *BombDisc2 = nullptr;
    TShape *BombDisc3 = nullptr, *LogoDisc1 = nullptr, *LogoDisc2 = nullptr, *LogoDisc3 = nullptr;
    TShape *LogoDisc4 = nullptr, *LogoLine = nullptr;
    // Move machinery (never visible)
    TBitBtn *MoveButton = nullptr;
    QLineEdit *MoveColumnField = nullptr;
    QPushButton *BoardResetButton = nullptr;
    // Play Again
    TBitBtn *PlayAgainButton = nullptr;
    // Connect and chat
    TBitBtn *ConnectButton = nullptr;
    TMemo *ChatLog = nullptr;
    TMemo *ChatLine = nullptr;
    TSockets *Network = nullptr;
    // Bombs group
    QGroupBox *BombsGroup = nullptr;
    QLabel *BombsLabel = nullptr;
    TBitBtn *BombOkButton = nullptr, *BombCancelButton = nullptr;
    // Player legend
    QLabel *Player2LegendLabel = nullptr, *Player1LegendLabel = nullptr;
    // Status group
    QGroupBox *StatusGroup = nullptr;
    QLabel *HostLabel = nullptr, *PlayerNumberLabel = nullptr;
    TMemo *StatusLogView = nullptr;
    QCheckBox *ServerModeBox = nullptr;
    QLineEdit *HostField = nullptr;
    TBitBtn *StatsButton = nullptr;
    QCheckBox *SoundBox = nullptr;
    // Options panel
    TPanel *OptionsPanel = nullptr;
    QLabel *NicknameLabel = nullptr, *LogoLetterT = nullptr, *LogoLetterG = nullptr, *LogoLetterX = nullptr;
    QLineEdit *NicknameField = nullptr;
    TBitBtn *OptionsOkButton = nullptr;
    QCheckBox *BomblessBox = nullptr;
    TPanel *OptionsTitle = nullptr;
    // Timers
    QTimer *HandshakeTimer = nullptr;
    QTimer *LogoBlinkTimer = nullptr;
    // Whose turn it is, in words (app/whose_turn.cpp)
    QLabel *TurnLabel = nullptr;

    // The handlers, each defined in the file of its subsystem.
    // Start-up and end (app/game_window_lifecycle.cpp)
    void StartUp(QObject *Sender);
    void ShutDown(QObject *Sender);
    // Options panel and sound switch (app/options_panel.cpp)
    void BlinkLogo(QObject *Sender);
    void CloseOptions(QObject *Sender);
    void SoundToggled(QObject *Sender);
    void BomblessToggled(QObject *Sender);
    // Board (game/board.cpp)
    void ResetBoard(QObject *Sender);
    // Local move (game/local_move.cpp)
    void Column1Pressed(QObject *Sender);
    void Column2Pressed(QObject *Sender);
    void Column3Pressed(QObject *Sender);
    void Column4Pressed(QObject *Sender);
    void Column5Pressed(QObject *Sender);
    void Column6Pressed(QObject *Sender);
    void Column7Pressed(QObject *Sender);
    void Column8Pressed(QObject *Sender);
    void MakeMove(QObject *Sender);
    // Rematch (game/rematch.cpp)
    void PlayAgain(QObject *Sender);
    // Bombs (game/bombs.cpp)
    void BombDisc1Pressed(QObject *Sender);
    void BombDisc2Pressed(QObject *Sender);
    void BombDisc3Pressed(QObject *Sender);
    void ArmBomb(QObject *Sender);
    void CancelBomb(QObject *Sender);
    // Chat (game/chat.cpp)
    void ChatLineKey(QObject *Sender, char16_t &Key);
    // Points, statistics, cheats (game/scores.cpp)
    void PointsLineKey(QObject *Sender, char16_t &Key);
    void ShowStats(QObject *Sender);
    // Receive dispatcher (net/dispatcher.cpp)
    void PeerDataAvailable(QObject *Sender, int Socket);
    // Session and handshake (net/session.cpp)
    void ServerModeToggled(QObject *Sender);
    void ConnectPressed(QObject *Sender);
    void JoinerWaiting(QObject *Sender, int Socket);
    void ConnectedToHost(QObject *Sender, int Socket);
    void ConnectionClosed(QObject *Sender, int Socket);
    void ConnectionError(QObject *Sender, int Socket, int Error, const QString &Msg);
    void HandshakeTimedOut(QObject *Sender);

    // One chunk as received, cut into messages and each handled, with no
    // piece held for later (net/dispatcher.cpp).
    void DispatchChunk(const QString &chunk);

    // The controls by board position (game/board.cpp).
    TShape *Disc(int column, int row) const;
    TShape *TopDisc(int column) const;
    TBitBtn *ColumnButton(int column) const;
    // Whose move it is, and the column buttons with it: shown only for this copy's move.
    void SetTurn(TurnPhase phase);

    // Ends a session or an attempt without a word, as choosing another game
    // does (app/computer_play.cpp).
    void LeaveSession();

    // What a player sees of the game's course (app/marks.cpp, app/whose_turn.cpp):
    // the discs of the winning line, the opponent's last disc, whose turn it is.
    void MarkWinningLine(char player);
    void MarkLastReceived(int column, int row);
    void ShowWhoseTurn();
    void WaitingForAPlayer(); // a listening copy with nobody says where it listens

    // The boxes from the peer's side: one at a time, one per flood, a few a minute.
    const seams::PeerBoxGate &PeerBoxes() const { return m_peerBoxes; }

private:
    void BuildControls();   // app/game_window_build.cpp
    void AddPlayAids();     // app/play_aids.cpp: turn words, board clicks, names for readers
    void ConnectHandlers(); // app/game_window_lifecycle.cpp
    // Status log (app/options_panel.cpp)
    void StatusLog(const QString &line);
    void ClearStatusLog();
    // Board, moves, wins (game/)
    void PaintAllDiscsWhite();
    void ColumnPressed(int column);
    void DropBranch(int column);
    void WinTest();
    void CreditWin(char winner); // '1' or '2'
    void RefusePeer();           // "Hackers not welcome." and the abortive close
    void PlaySoundFile(const QString &fileName, bool logMissing);
    // Rematch and the silent reset between sessions (game/rematch.cpp)
    void RematchOnReceipt();
    void ResetForNextSession();
    // Bombs (game/bombs.cpp)
    void FireBomb(int column);
    void ChooseBomb(int choice);
    void ShowFreshBombs(); // three discs and "Bombs left: 3"
    void RefillBombs();    // the same after a won game, with BombChoice 3
    // The room the chat input leaves: its line with the "Chat" prefix and the
    // nickname stays within wire::kChatLineMaxBytes. Text beyond it is taken
    // back as it is typed, and the status log says so once per reach
    // (game/chat.cpp).
    int ChatRoom() const;
    void KeepChatWithinOneReceive();
    // The messages of one connection's receive, and each one's handling (net/dispatcher.cpp)
    void DispatchMessages(const QStringList &messages);
    void PeerPieceTimedOut(const QString &piece);
    void DispatchMessage(const QString &message);
    void AnswerVersionQuery();
    void PeerUsedPointsCheat();
    void PeerAskedBombless();
    void PeerAnsweredHandshake();
    void PeerDrew();
    void PeerLeft();
    void PeerAnnouncedWin(const QString &message);
    void PeerChatted(const QString &message);
    void PeerMove(const QString &chunk);
    void PeerBomb(const QString &chunk);
    void PeerFault(std::function<void()> showBox);
    void ReportPeerFault(const std::function<void()> &showBox);
    // The session's start and end, whichever way it ends (net/session.cpp)
    void BeginSession(SessionLink link, int socket);
    void EndSession(const QString &line);
    void AfterPeerData();        // the dispatcher may have let the peer go
    void NoteUnsentCharacters(); // after the player's chat line went out
    void ShowConnectionBox(const QString &text, bool fromPeer);

    std::array<TShape *, 64> m_discs{}; // the board discs, column by column, row 1 (top) first
    seams::PeerBoxGate m_peerBoxes;
    std::vector<std::function<void()>> *m_faults = nullptr; // boxes the chunk in hand has caused
    bool m_chatFullTold = false;      // the chat input is at its room and the log said so
    // A message split over receives is joined; its start belongs to the session it came in.
    wire::MessageJoiner m_joiner{[this](const QString &piece) { PeerPieceTimedOut(piece); }};
    quint64 m_sessionSerial = 0;      // goes up as each session begins and ends
    bool m_closing = false;           // the window is going: the parting "QUIT" fails silently
    bool m_startingListen = false;    // Listen's own failures are collected, not shown
    QString m_listenError;
};

// The program's one window, set once at start-up.
extern GameWindow *mainWindow;
