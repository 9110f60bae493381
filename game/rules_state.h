#pragma once
// What the rules of one copy decide from: the board, whose move it is, the
// bombs each player has left, points and statistics, the session and the
// result. Each game core owns one, so that two copies can run side by side in
// one process (the tests do that). What the window shows is the view's state
// (game/view_state.h), kept beside it.
#include <QString>

// The one connection a copy has: none, an attempt to reach a host under way,
// a peer this listening copy accepted, or a host this copy connected to.
enum class SessionLink { None, Connecting, Accepted, Connected };

// Whose move it is: this copy's, the peer's, or nobody's from the end of a
// game (a win or a draw) until the rematch. The column buttons show it.
enum class TurnPhase { OwnMove, PeerMove, GameOver };

// How the game in hand ended, once it has: a win for either player or a draw.
enum class GameOutcome { Open, Player1Won, Player2Won, Drawn };

// A cell of the board. The values are the bytes the game has always kept
// for them, so a cell reads as ' ', '1' or '2' where a test draws a board.
enum class Cell : char { Empty = ' ', Player1 = '1', Player2 = '2' };

// The cell of a player's disc, '1' or '2'.
inline Cell cellOf(char player)
{
    return player == '1' ? Cell::Player1 : Cell::Player2;
}

// board[column - 1][row - 1]: stored column by column, row 1 (top) first.
using BoardCells = Cell[8][8];

struct RulesState {
    static constexpr int kBombsPerGame = 3;

    BoardCells board = {};

    bool listening = false; // this copy listens and is player 1
    bool soundOn = true;
    bool asksBombless = false; // this copy asks every peer for a game without bombs
    bool bomblessGame = false; // this game has no bombs: this copy or its peer asked
    int moveCount = 0;
    int lastGameMoves = 0;
    bool peerQuit = false;  // the peer said "QUIT": the rematch that follows is silent
    bool bombArmed = false; // the next column button fires a bomb
    int bombChoice = 0;     // the bomb disc last chosen, 1 to 3
    // The bomb discs not yet spent in this game (the window shows these).
    bool bombDiscInHand[3] = {true, true, true};
    bool unlimitedBombs = false;
    // Bombs left in this game: this copy's are spent as they are armed; the
    // peer's as they land here, whatever more it fires.
    int ownBombsLeft = kBombsPerGame;
    int peerBombsLeft = kBombsPerGame;
    int player1Points = 0;
    int player2Points = 0;
    int player1Wins = 0;
    int player2Wins = 0;
    int gamesPlayed = 0;
    int peerCount = 0; // 1 while an accepted peer's session lasts, else 0
    bool peerVerified = false; // the accepted peer answered the version query
    // What an honest peer may still send in this game and session.
    bool rematchAsked = false;      // this copy sent "AGAIN" for the game in play, and none has come since
    bool peerMayAskBombless = true; // no "BOMBLESS" and no move or bomb from the peer yet this session
    QString received; // the message handled last, as it came
    quint64 messagesHandled = 0;
    TurnPhase phase = TurnPhase::OwnMove;   // player 2 moves first
    GameOutcome result = GameOutcome::Open; // set as a game ends, open again at every reset
    // The name the peer's chat lines go under, once they have shown it;
    // empty until the peer chats in this session.
    QString peerNickname;

    // The session: its link and the component's handle for its socket, so
    // that events of a connection already let go are told apart.
    SessionLink link = SessionLink::None;
    int sessionSocket = -1;
    bool unsentCharactersLogged = false; // once per session

    RulesState() { emptyBoard(); }

    // The phase a fresh game starts in: player 2 (the connecting copy) moves first.
    TurnPhase openingPhase() const { return listening ? TurnPhase::PeerMove : TurnPhase::OwnMove; }
    bool sessionLive() const { return link == SessionLink::Accepted || link == SessionLink::Connected; }
    // This copy has taken a role: it listens, or connects or is connected.
    bool roleChosen() const { return listening || link != SessionLink::None; }

    Cell &cell(int column, int row) { return board[column - 1][row - 1]; }
    Cell cell(int column, int row) const { return board[column - 1][row - 1]; }
    void emptyBoard();
    // Every cell of the top row is taken: the game is drawn.
    bool topRowFull() const;

    // This copy's player: '1' when listening, else '2'.
    char ownPlayer() const { return listening ? '1' : '2'; }
    char peerPlayer() const { return listening ? '2' : '1'; }
    // The player whose win is booked for this game, '1' or '2'; 0 for none.
    char winner() const { return result == GameOutcome::Player1Won ? '1' : result == GameOutcome::Player2Won ? '2' : 0; }
    // Whether this copy's player won the game just ended.
    bool ownWin() const { return result == (listening ? GameOutcome::Player1Won : GameOutcome::Player2Won); }
    QString playerNumber() const { return QString(QLatin1Char(ownPlayer())); }
    // This player's points and the other player's.
    int &ownPoints() { return listening ? player1Points : player2Points; }
    int &peerPoints() { return listening ? player2Points : player1Points; }
    int ownPoints() const { return listening ? player1Points : player2Points; }
    int peerPoints() const { return listening ? player2Points : player1Points; }
};

// Counters are 32-bit and wrap around instead of overflowing (a peer can
// send "points" as often as it likes).
inline void addWrapping(int &counter, int amount)
{
    counter = int(unsigned(counter) + unsigned(amount));
}
