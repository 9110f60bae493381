#pragma once
// The game variables of one copy. Each game core owns one, so that two copies
// can run side by side in one process (the tests do that).
#include <QString>

// The one connection a copy has: none, an attempt to reach a host under way,
// a peer this listening copy accepted, or a host this copy connected to.
enum class SessionLink { None, Connecting, Accepted, Connected };

// Whose move it is: this copy's, the peer's, or nobody's from the end of a
// game (a win or a draw) until the rematch. The column buttons show it.
enum class TurnPhase { OwnMove, PeerMove, GameOver };

// A board disc as drawn. Player 1's discs are black, player 2's red, on
// either copy. The drawing is kept apart from the Board: the two may differ
// (a role change empties the Board and leaves the discs as they are).
enum class DiscColour { White, Black, Red };

// How the bombs label reads: as the window was built ("Bombs Left: 3"),
// counting ("Bombs left: N") or after the unlimited-bombs cheat ("Bombs Left: -").
enum class BombsLabelForm { AsBuilt, Counting, Unlimited };

// How the game in hand ended, once it has: a win for either player or a draw.
enum class GameOutcome { Open, Player1Won, Player2Won, Drawn };

struct GameState {
    // Board[column - 1][row - 1]: stored column by column, row 1 (top) first.
    // ' ' empty, '1' player 1, '2' player 2; any other byte counts as free.
    char Board[8][8] = {};
    DiscColour Drawn[8][8] = {}; // the same cells as drawn

    bool Listening = false; // this copy listens and is player 1
    bool SoundOn = true;
    bool Bombless = false;  // this copy asks every peer for a game without bombs
    int MoveCount = 0;
    int LastGameMoves = 0;
    bool PeerQuit = false;   // the peer said "QUIT": the rematch that follows is silent
    bool BombArmed = false;  // the next column button fires a bomb
    int BombChoice = 0;      // the bomb disc last chosen, 1 to 3
    bool UnlimitedBombs = false;
    int Player1Points = 0;
    int Player2Points = 0;
    int Player1Wins = 0;
    int Player2Wins = 0;
    int GamesPlayed = 0;
    int PeerCount = 0; // 1 while an accepted peer's session lasts, else 0
    bool PeerVerified = false; // the accepted peer answered the version query
    // What an honest peer may still send in this game and session.
    bool RematchAsked = false;      // this copy sent "AGAIN" for the game in play, and none has come since
    bool PeerMayAskBombless = true; // no "BOMBLESS" and no move or bomb from the peer yet this session
    QString Received;  // the message handled last, as it came
    quint64 MessagesHandled = 0;
    TurnPhase Phase = TurnPhase::OwnMove; // player 2 moves first
    GameOutcome Result = GameOutcome::Open; // set as a game ends, open again at every reset
    // The name the peer's chat lines go under, once they have shown it;
    // empty until the peer chats in this session.
    QString PeerNickname;

    // What the copy shows of the game besides the board.
    int BombsLeft = 3;
    BombsLabelForm BombsLabel = BombsLabelForm::AsBuilt;
    bool BombDiscShown[3] = {true, true, true};
    bool BombConfirmShown = false; // OK and Cancel under the bomb discs
    bool BombsShown = true;        // the bombs group: hidden in a bombless game
    bool PlayAgainShown = false;
    bool ChatShown = false;
    bool HostShown = true;         // the host field, its label and Connect
    bool ServerModeShown = true;
    QString MoveEntry;             // the column the move routine takes next
    QString PointsText;            // the points line as last written

    // The phase a fresh game starts in: player 2 (the connecting copy) moves first.
    TurnPhase openingPhase() const { return Listening ? TurnPhase::PeerMove : TurnPhase::OwnMove; }

    // The session: its link and the component's handle for its socket, so
    // that events of a connection already let go are told apart.
    SessionLink Link = SessionLink::None;
    int SessionSocket = -1;
    bool UnsentCharactersLogged = false; // once per session
    bool sessionLive() const { return Link == SessionLink::Accepted || Link == SessionLink::Connected; }
    // This copy has taken a role: it listens, or connects or is connected.
    bool roleChosen() const { return Listening || Link != SessionLink::None; }

    char &cell(int column, int row) { return Board[column - 1][row - 1]; }
    char cell(int column, int row) const { return Board[column - 1][row - 1]; }
    DiscColour &drawn(int column, int row) { return Drawn[column - 1][row - 1]; }
    DiscColour drawn(int column, int row) const { return Drawn[column - 1][row - 1]; }
    void emptyBoard();

    // This copy's player: '1' when listening, else '2'.
    char ownPlayer() const { return Listening ? '1' : '2'; }
    // Whether this copy's player won the game just ended.
    // The player whose win is booked for this game, '1' or '2'; 0 for none.
    char winner() const { return Result == GameOutcome::Player1Won ? '1' : Result == GameOutcome::Player2Won ? '2' : 0; }
    bool ownWin() const { return Result == (Listening ? GameOutcome::Player1Won : GameOutcome::Player2Won); }
    QString playerNumber() const { return QString(QLatin1Char(ownPlayer())); }
    // The colour of a player's disc, '1' or '2'.
    static DiscColour discOf(char player) { return player == '1' ? DiscColour::Black : DiscColour::Red; }
    // This player's points and the other player's.
    int &ownPoints() { return Listening ? Player1Points : Player2Points; }
    int &peerPoints() { return Listening ? Player2Points : Player1Points; }
    int ownPoints() const { return Listening ? Player1Points : Player2Points; }
    int peerPoints() const { return Listening ? Player2Points : Player1Points; }
    // The bombs label's text.
    QString bombsLabelText() const;
};

// Counters are 32-bit and wrap around instead of overflowing (a peer can
// send "points" as often as it likes).
inline void addWrapping(int &counter, int amount)
{
    counter = int(unsigned(counter) + unsigned(amount));
}
