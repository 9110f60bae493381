#pragma once
// How the computer plays and whom it meets, as the command line set it.
#include <QString>
#include <cstdint>

namespace bot {

struct Settings {
    bool listen = false;       // the listening copy (player 1) instead of the connecting one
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
    int threads = 1;           // search threads at the top level, sharing the table
    bool ponder = false;       // think on the opponent's time at the top level
};

} // namespace bot
