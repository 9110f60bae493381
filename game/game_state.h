#pragma once
// The game variables of one copy. Each form owns one, so that two copies can
// run side by side in one process (the tests do that).
#include <QString>

// The one connection a copy has: none, an attempt to reach a host under way,
// a peer this listening copy accepted, or a host this copy connected to.
enum class SessionLink { None, Connecting, Accepted, Connected };

// Whose move it is: this copy's, the peer's, or nobody's from the end of a
// game (a win or a draw) until the rematch. The column buttons show it.
enum class TurnPhase { OwnMove, PeerMove, GameOver };

struct GameState {
    // Board[column - 1][row - 1]: stored column by column, row 1 (top) first.
    // ' ' empty, '1' player 1, '2' player 2; any other byte counts as free.
    char Board[8][8] = {};

    QString PlayerNumber; // "1" or "2"
    QString ServerMode;   // "Y": this copy listens and is player 1
    QString SoundOn;      // sounds play unless "N"
    int MoveCount = 0;
    int LastGameMoves = 0;
    QString PeerQuit;
    QString NukeArmed;
    int BombChoice = 0;
    int NukedColumn = 0;
    QString UnlimitedBombs;
    int Player1Points = 0;
    int Player2Points = 0;
    int Player1Wins = 0;
    int Player2Wins = 0;
    int GamesPlayed = 0;
    int PeerCount = 0; // 1 while an accepted peer's session lasts, else 0
    char PeerVerified = '\0';
    int LogoPhase = 0;
    QString Received;
    QString ColumnText;
    QString RowText;
    int MoveColumn = 0;
    int MoveRow = 0;
    QString MoveRejected;
    int DropRow = 0;
    QString DropRowText;
    TurnPhase Phase = TurnPhase::OwnMove; // player 2 moves first

    // The phase a fresh game starts in: player 2 (the connecting copy) moves first.
    TurnPhase openingPhase() const
    {
        return ServerMode == QLatin1String("Y") ? TurnPhase::PeerMove : TurnPhase::OwnMove;
    }

    // The session: its link and the component's handle for its socket, so
    // that events of a connection already let go are told apart.
    SessionLink Link = SessionLink::None;
    int SessionSocket = -1;
    bool UnsentCharactersLogged = false; // once per session
    bool sessionLive() const { return Link == SessionLink::Accepted || Link == SessionLink::Connected; }

    char &cell(int column, int row) { return Board[column - 1][row - 1]; }
    char cell(int column, int row) const { return Board[column - 1][row - 1]; }
    void emptyBoard();

    // This copy's player as stored in the Board, '1' or '2', chosen by PlayerNumber.
    char ownPlayer() const { return PlayerNumber == QLatin1String("1") ? '1' : '2'; }
    // This player's points and the other player's, chosen by PlayerNumber.
    int &ownPoints() { return PlayerNumber == QLatin1String("1") ? Player1Points : Player2Points; }
    int &peerPoints() { return PlayerNumber == QLatin1String("1") ? Player2Points : Player1Points; }
};

// Counters are 32-bit and wrap around instead of overflowing (a peer can
// send "points" as often as it likes).
inline void addWrapping(int &counter, int amount)
{
    counter = int(unsigned(counter) + unsigned(amount));
}
