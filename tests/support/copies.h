#pragma once
// Real copies of the game in one test process.
#include "app/form1.h"
#include "support/wait.h"

#include <memory>

// A fresh window, as start-up leaves it (FormCreate has run).
std::unique_ptr<TForm1> makeCopy();

// Ticks "Server Mode": the copy listens on the game port as player 1.
void becomeListener(TForm1 &copy);

// Types the host and presses "&Connect": the copy connects as player 2.
void connectTo(TForm1 &copy, const QString &host = QStringLiteral("127.0.0.1"));

// Other test programs on this machine use the game port too: true when
// nobody holds it, so a copy's own bind can succeed.
bool gamePortFree();
bool waitForGamePort(int ms = 30000);

// Ticks "Server Mode" once the port is free, and again if another program
// took it in between (the bind then fails with 10048).
bool listenOnGamePort(TForm1 &copy, int ms = 30000);

// A listening and a connecting copy that have found each other: the
// connector answered "VER" and the listener marked it verified.
struct TwoCopies {
    std::unique_ptr<TForm1> listener;  // player 1, black
    std::unique_ptr<TForm1> connector; // player 2, red, moves first
    bool start(int ms = 5000);
    ~TwoCopies();
};
