#pragma once
// Whose turn it is, as the window shows it in words.
#include <QString>

struct GameState;

enum class Turn {
    NoGame,    // a connecting copy before it is online: its host field stands there
    Waiting,   // a listening copy with nobody
    Yours,     // this copy's column buttons show
    Opponents, // online, the buttons hidden
    Over,      // "Play Again" shows
};

Turn whoseTurn(const GameState &state);
QString turnText(Turn turn);
