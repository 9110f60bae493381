#pragma once
// The position suite's text: one position a line,
//   ROWS SIDE BOMBS1 BOMBS2 VALUES
// ROWS are the eight rows top first, '.' empty, '1' and '2' discs, '/'
// between rows; SIDE 0 is player 1 to move; VALUES holds one character for
// each move d1..d8 and b1..b8 (drop or bomb on column 1..8), from the side to
// move: '+' wins, '=' draws, '-' loses, '.' not legal. '#' starts a comment.
#include "bot/engine/position.h"

#include <array>
#include <string>
#include <vector>

namespace suite {

struct Entry {
    tg::Position position;
    std::array<char, 16> values{}; // '+', '=', '-' or '.'
    std::string line;              // as the file has it
    int value() const;             // the position's: +1, 0 or -1
    int valueOf(int move) const;   // +1, 0, -1; the move must be legal
};

std::string rowsOf(const tg::Position &p);
bool parseEntry(const std::string &line, Entry &entry);
std::string formatEntry(const Entry &entry);
// Every entry of the file; false when it cannot be read or a line is bad.
bool readSuite(const std::string &fileName, std::vector<Entry> &entries, std::string &error);
std::string moveName(int move); // "d4", "b7"

} // namespace suite
