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

class TForm1 : public QWidget {
    Q_OBJECT
public:
    explicit TForm1(QWidget *parent = nullptr);
    ~TForm1() override;

    GameState State;

    // Settings from the command line: the TCP port both roles use, and a host
    // to connect to once the player has pressed OK on the options panel.
    QString GamePort = QStringLiteral("7531");
    QString ConnectOnStart;

    // Points line and chat label
    TMemo *Memo5 = nullptr;
    QLabel *Label2 = nullptr;
    // Column buttons, columns 1 to 8
    TBitBtn *BitBtn5 = nullptr, *BitBtn6 = nullptr, *BitBtn7 = nullptr, *BitBtn8 = nullptr;
    TBitBtn *BitBtn9 = nullptr, *BitBtn10 = nullptr, *BitBtn11 = nullptr, *BitBtn12 = nullptr;
    // Board discs, the player legend, the bomb discs and the options panel's figures
    TShape *Shape1 = nullptr, *Shape2 = nullptr, *Shape3 = nullptr, *Shape4 = nullptr;
    TShape *Shape5 = nullptr, *Shape6 = nullptr, *Shape7 = nullptr, *Shape8 = nullptr;
    TShape *Shape9 = nullptr, *Shape10 = nullptr, *Shape11 = nullptr, *Shape12 = nullptr;
    TShape *Shape13 = nullptr, *Shape14 = nullptr, *Shape15 = nullptr, *Shape16 = nullptr;
    TShape *Shape17 = nullptr, *Shape18 = nullptr, *Shape19 = nullptr, *Shape20 = nullptr;
    TShape *Shape21 = nullptr, *Shape22 = nullptr, *Shape23 = nullptr, *Shape24 = nullptr;
    TShape *Shape25 = nullptr, *Shape26 = nullptr, *Shape27 = nullptr, *Shape28 = nullptr;
    TShape *Shape29 = nullptr, *Shape30 = nullptr, *Shape31 = nullptr, *Shape32 = nullptr;
    TShape *Shape33 = nullptr, *Shape34 = nullptr, *Shape35 = nullptr, *Shape36 = nullptr;
    TShape *Shape37 = nullptr, *Shape38 = nullptr, *Shape39 = nullptr, *Shape40 = nullptr;
    TShape *Shape41 = nullptr, *Shape42 = nullptr, *Shape43 = nullptr, *Shape44 = nullptr;
    TShape *Shape45 = nullptr, *Shape46 = nullptr, *Shape47 = nullptr, *Shape48 = nullptr;
    TShape *Shape49 = nullptr, *Shape50 = nullptr, *Shape51 = nullptr, *Shape52 = nullptr;
    TShape *Shape53 = nullptr, *Shape54 = nullptr, *Shape55 = nullptr, *Shape56 = nullptr;
    TShape *Shape57 = nullptr, *Shape58 = nullptr, *Shape59 = nullptr, *Shape60 = nullptr;
    TShape *Shape61 = nullptr, *Shape62 = nullptr, *Shape63 = nullptr, *Shape64 = nullptr;
    TShape *Shape65 = nullptr, *Shape66 = nullptr, *Shape67 = nullptr, *Shape68 = nullptr;
    TShape *Shape69 = nullptr, *Shape70 = nullptr, *Shape71 = nullptr, *Shape72 = nullptr;
    TShape *Shape73 = nullptr, *Shape74 = nullptr;
    // Move machinery (never visible)
    TBitBtn *BitBtn1 = nullptr;
    QLineEdit *Edit2 = nullptr;
    QPushButton *Button1 = nullptr;
    // Play Again
    TBitBtn *BitBtn3 = nullptr;
    // Connect and chat
    TBitBtn *BitBtn2 = nullptr;
    TMemo *Memo3 = nullptr;
    TMemo *Memo4 = nullptr;
    TSockets *Sockets1 = nullptr;
    // Bombs group
    QGroupBox *GroupBox2 = nullptr;
    QLabel *Label4 = nullptr;
    TBitBtn *BitBtn13 = nullptr, *BitBtn14 = nullptr;
    // Player legend
    QLabel *Label5 = nullptr, *Label6 = nullptr;
    // Status group
    QGroupBox *GroupBox1 = nullptr;
    QLabel *Label1 = nullptr, *Label3 = nullptr;
    TMemo *Memo2 = nullptr;
    QCheckBox *CheckBox1 = nullptr;
    QLineEdit *Edit1 = nullptr;
    TBitBtn *BitBtn4 = nullptr;
    QCheckBox *CheckBox2 = nullptr;
    // Options panel
    TPanel *Panel1 = nullptr;
    QLabel *Label7 = nullptr, *Label8 = nullptr, *Label9 = nullptr, *Label10 = nullptr;
    QLineEdit *Edit3 = nullptr;
    TBitBtn *BitBtn15 = nullptr;
    QCheckBox *CheckBox3 = nullptr;
    TPanel *Panel2 = nullptr;
    // Timers
    QTimer *Timer1 = nullptr;
    QTimer *Timer2 = nullptr;
    // Whose turn it is, in words (app/whose_turn.cpp)
    QLabel *TurnLabel = nullptr;

    // The handlers, each defined in the file of its subsystem.
    // Start-up and end (app/form1_lifecycle.cpp)
    void FormCreate(QObject *Sender);
    void FormDestroy(QObject *Sender);
    // Options panel and sound switch (app/options_panel.cpp)
    void Timer2Timer(QObject *Sender);
    void BitBtn15Click(QObject *Sender);
    void CheckBox2Click(QObject *Sender);
    void CheckBox3Click(QObject *Sender);
    // Board (game/board.cpp)
    void Button1Click(QObject *Sender);
    // Local move (game/local_move.cpp)
    void BitBtn5Click(QObject *Sender);
    void BitBtn6Click(QObject *Sender);
    void BitBtn7Click(QObject *Sender);
    void BitBtn8Click(QObject *Sender);
    void BitBtn9Click(QObject *Sender);
    void BitBtn10Click(QObject *Sender);
    void BitBtn11Click(QObject *Sender);
    void BitBtn12Click(QObject *Sender);
    void BitBtn1Click(QObject *Sender);
    // Rematch (game/rematch.cpp)
    void BitBtn3Click(QObject *Sender);
    // Bombs (game/bombs.cpp)
    void Shape67MouseDown(QObject *Sender);
    void Shape68MouseDown(QObject *Sender);
    void Shape69MouseDown(QObject *Sender);
    void BitBtn13Click(QObject *Sender);
    void BitBtn14Click(QObject *Sender);
    // Chat (game/chat.cpp)
    void Memo4KeyPress(QObject *Sender, char16_t &Key);
    // Points, statistics, cheats (game/scores.cpp)
    void Memo5KeyPress(QObject *Sender, char16_t &Key);
    void BitBtn4Click(QObject *Sender);
    // Receive dispatcher (net/dispatcher.cpp)
    void Sockets1DataAvailable(QObject *Sender, int Socket);
    // Session and handshake (net/session.cpp)
    void CheckBox1Click(QObject *Sender);
    void BitBtn2Click(QObject *Sender);
    void Sockets1SessionAvailable(QObject *Sender, int Socket);
    void Sockets1SessionConnected(QObject *Sender, int Socket);
    void Sockets1SessionClosed(QObject *Sender, int Socket);
    void Sockets1ErrorOccurred(QObject *Sender, int Socket, int Error, const QString &Msg);
    void Timer1Timer(QObject *Sender);

    // One chunk as received, cut into messages and each handled, with no
    // piece held for later (net/dispatcher.cpp).
    void DispatchChunk(const QString &chunk);

    // The controls by board position (game/board.cpp).
    TShape *ShapeByNumber(int number) const { return m_shapes.at(std::size_t(number - 1)); } // Shape1 ... Shape74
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
    void BuildControls();   // app/form1_build.cpp
    void AddPlayAids();     // app/play_aids.cpp: turn words, board clicks, names for readers
    void ConnectHandlers(); // app/form1_lifecycle.cpp
    // Status log (app/options_panel.cpp)
    void StatusLog(const QString &line);
    void ClearStatusLog();
    // Board, moves, wins (game/)
    void PaintAllDiscsWhite();
    void ColumnButtonClick(int column);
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

    std::array<TShape *, 74> m_shapes{};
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
extern TForm1 *Form1;
