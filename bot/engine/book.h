#pragma once
// The opening book: the move a long search chose for each position of the
// first plies, looked up before the computer searches at all.
//
// File format, all numbers little-endian:
//   bytes 0..3   "TGOB"
//   byte  4      format version, 1
//   bytes 5..7   zero
//   bytes 8..11  entry count N
//   then N entries of 18 bytes, sorted by key and without repeats:
//     8 bytes  player 1's discs     (the bitboards of position.h: bit
//     8 bytes  player 2's discs      8 * column0 + height, bottom first)
//     1 byte   side to move (bit 0, 1 = player 2) | player 1's bombs in hand
//              (bits 1-2) | player 2's bombs in hand (bits 3-4)
//     1 byte   the move, as position.h numbers them (0..7 drop, 8..15 bomb)
// An entry holds the position or its mirror image, whichever key is smaller:
// the rules do not tell left from right, so one entry serves both.
// A file that breaks any of this, or whose move is not legal in its
// position, is refused as a whole.
#include "bot/engine/position.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tg {

struct BookKey {
    Bits disc[2] = {0, 0};
    std::uint8_t state = 0; // side | bombs[0] << 1 | bombs[1] << 3

    bool operator==(const BookKey &o) const
    {
        return disc[0] == o.disc[0] && disc[1] == o.disc[1] && state == o.state;
    }
    bool operator<(const BookKey &o) const
    {
        if (disc[0] != o.disc[0])
            return disc[0] < o.disc[0];
        if (disc[1] != o.disc[1])
            return disc[1] < o.disc[1];
        return state < o.state;
    }
};

struct BookEntry {
    BookKey key;
    std::uint8_t move = 0;
};

// Left and right swapped: a column is a byte of the bitboard.
Position mirrored(const Position &p);
int mirroredMove(int move);

BookKey exactKey(const Position &p);
// The key a position is filed under, and whether it is the mirror image's.
BookKey bookKey(const Position &p, bool *mirror = nullptr);

class OpeningBook {
public:
    OpeningBook() = default;

    // The book move for the position, or kNoMove when it has no entry.
    int move(const Position &p) const;
    std::size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }

    // Files the move for a position (replacing an earlier one); the move
    // must be legal there.
    void add(const Position &p, int move);

    // The file's bytes, and the book read back from them. parse() leaves
    // the book empty and says why when the bytes are not a book.
    std::vector<std::uint8_t> serialize() const;
    bool parse(const std::uint8_t *data, std::size_t size, std::string *error);

    bool save(const std::string &path, std::string *error) const;
    bool load(const std::string &path, std::string *error);

private:
    std::vector<BookEntry> entries_; // sorted by key
};

} // namespace tg
