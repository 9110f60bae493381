#pragma once
// Real copies of the game in one test process.
#include "app/form1.h"

#include <memory>

// A fresh window, as start-up leaves it (FormCreate has run).
std::unique_ptr<TForm1> makeCopy();

// Ticks "Server Mode": the copy listens on the game port as player 1.
void becomeListener(TForm1 &copy);

// Types the host and presses "&Connect": the copy connects as player 2.
void connectTo(TForm1 &copy, const QString &host = QStringLiteral("127.0.0.1"));

// A listening and a connecting copy that have found each other: the
// connector answered "VER" and the listener marked it verified.
struct TwoCopies {
    std::unique_ptr<TForm1> listener;  // player 1, black
    std::unique_ptr<TForm1> connector; // player 2, red, moves first
    bool start(int ms = 5000);
    ~TwoCopies();
};

// Waits (running the event loop) until done() holds or ms pass.
bool waitUntil(const std::function<bool()> &done, int ms = 5000);
