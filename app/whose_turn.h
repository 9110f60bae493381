#pragma once
// Whose turn it is, or how the game ended, as the window shows it in words.
#include <QString>

struct RulesState;

enum class Turn {
    NoGame,     // a connecting copy before it is online: its host field stands there
    Connecting, // an attempt to reach a host is under way
    Waiting,    // a listening copy with nobody
    Yours,      // this copy's column buttons show
    Opponents,  // online, the buttons hidden
    Won,        // the game is over: this player won,
    Lost,       // the opponent did,
    Drawn,      // or nobody
};

Turn whoseTurn(const RulesState &state);
// The words for the turn; opponent names the other side in the result
// ("The opponent", the peer's nickname, "The computer"), and an armed bomb
// is told beside this player's move.
QString turnText(Turn turn, const QString &opponent, bool bombArmed);
// The end of a game in words, the turn words from then until the next game.
bool isResult(Turn turn);
