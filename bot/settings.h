#pragma once
// How the computer plays and whom it meets, as the command line set it.
#include <QString>
#include <cstdint>
#include <memory>

namespace bot {

class Sharing;

struct Settings {
    bool listen = false;       // the listening copy (player 1) instead of the connecting one
    bool loopback = false;     // listening, take joiners on 127.0.0.1 only
    QString host;              // where to connect
    QString port = QStringLiteral("7531"); // the default game port
    int level = 6;             // 1 .. tg::kTopLevel
    int thinkMs = 1000;        // per move at the top level
    bool bombless = false;     // ask for games without bombs
    QString nick = QStringLiteral("Computer");
    bool rematch = false;      // send "AGAIN" after each game
    bool quiet = false;
    std::uint64_t seed = 0;    // 0: from the clock
    unsigned tableBits = 20;   // the search's table: 2^bits entries of 16 bytes
    int players = 16;          // games a listening computer plays at once
    int idleSeconds = 600;     // a player silent this long is let go
    int versionWaitMs = 10000; // a connecting computer gives up without "VER" by then
    bool useBook = true;       // play the opening book's moves at the top levels
    QString bookFile;          // the book to read; empty: the shipped one
    int threads = 1;           // search threads at the top level, sharing the table
    bool ponder = false;       // think on the opponent's time at the top level
    // A listening computer's threads, table and thinking ahead, shared out by
    // the players present; without it each game has the three above.
    std::shared_ptr<const Sharing> sharing;
};

} // namespace bot
