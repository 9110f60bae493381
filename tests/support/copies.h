#pragma once
// Real copies of the game in one test process.
#include "app/game_window.h"
#include "support/wait.h"

#include <memory>

// A fresh window, as start-up leaves it.
std::unique_ptr<GameWindow> makeCopy();

// Ticks "Server Mode" with an ephemeral port: the copy listens as player 1.
// Returns the port it listens on, 0 when it does not listen.
quint16 becomeListener(GameWindow &copy);

// The port a listening copy is bound to, 0 when it does not listen.
quint16 listeningPort(const GameWindow &copy);

// Types the host and presses "&Connect": the copy connects to port as player 2.
void connectTo(GameWindow &copy, quint16 port, const QString &host = QStringLiteral("127.0.0.1"));

// Presses a button the player sees on the copy's window; false, with no
// press, when it is not shown there.
bool pressShown(GameWindow &copy, QAbstractButton *button);

// Moves alternate, player 2 (the connecting copy) first, each a press on the
// mover's column button; each must reach the other copy before the next.
bool playMoves(GameWindow &connector, GameWindow &listener, const QString &columns);

// Fills every cell but the top of column 4, the discs with it, without four
// in a line: row 1 reads "222.1212", so a red disc in column 4 wins along it
// and fills the board at once.
void fillAllButTheTopOfColumn4(GameWindow &copy);

// A listening and a connecting copy that have found each other: the
// connector answered "VER" and the listener marked it verified.
struct TwoCopies {
    std::unique_ptr<GameWindow> listener;  // player 1, black
    std::unique_ptr<GameWindow> connector; // player 2, red, moves first
    quint16 port = 0;                  // where the listener listens
    bool start(int ms = 5000);
    ~TwoCopies();
};
