#pragma once
// The engine as main had it before the bomb bounds and the proofs to a horizon:
// the previous engine of the position suite's bench, frozen (its opening book left out).
// The 8x8 board as two bitboards, one per player. Bit 8 * (column - 1) + h,
// where h = 8 - row counts up from the bottom (row 8) to the top (row 1), so
// the eight cells of a column lie together, bottom first. There is no spare
// bit above a column: every shift that could wrap is masked.
#include <cstdint>

namespace tg_previous {

using Bits = std::uint64_t;

constexpr int kColumns = 8;
constexpr int kRows = 8;
constexpr int kBombsPerGame = 3;

constexpr Bits kBottomRow = 0x0101010101010101ULL; // row 8
constexpr Bits kTopRow = 0x8080808080808080ULL;    // row 1
constexpr Bits kFull = ~0ULL;

constexpr Bits columnMask(int column0) { return Bits(0xFF) << (8 * column0); }
constexpr Bits cellBit(int column0, int height) { return Bits(1) << (8 * column0 + height); }

inline int popcount(Bits b) { return __builtin_popcountll(b); }
inline int lowestBit(Bits b) { return __builtin_ctzll(b); }
// One cell of a non-empty set, each as likely as the others.
template <class Rng> int randomCell(Bits set, Rng &rng)
{
    for (int k = int(rng() % unsigned(popcount(set))); k > 0; --k)
        set &= set - 1;
    return lowestBit(set);
}

// Empty cells that complete four for the owner of `own`, on every line through
// that cell. The vertical line only counts the three discs below, since a disc
// that lands has nothing above it.
inline Bits winningCells(Bits own, Bits occupied)
{
    constexpr Bits notTop = ~kTopRow;
    constexpr Bits notBottom = ~kBottomRow;
    Bits result;
    // vertical: three below
    {
        const Bits a1 = (own & notTop) << 1;
        const Bits a2 = a1 & ((a1 & notTop) << 1);
        const Bits a3 = a2 & ((((a1 & notTop) << 1) & notTop) << 1);
        result = a3;
    }
    // horizontal
    {
        const Bits a1 = own << 8, b1 = own >> 8;
        const Bits a2 = a1 & (a1 << 8), b2 = b1 & (b1 >> 8);
        const Bits a3 = a2 & (a1 << 16), b3 = b2 & (b1 >> 16);
        result |= a3 | b3 | (a2 & b1) | (a1 & b2);
    }
    // rising to the right: column + 1, height + 1
    {
        auto fwd = [](Bits b) { return (b & notTop) << 9; };
        auto back = [](Bits b) { return (b & notBottom) >> 9; };
        const Bits a1 = fwd(own), b1 = back(own);
        const Bits a2 = a1 & fwd(a1), b2 = b1 & back(b1);
        const Bits a3 = a2 & fwd(fwd(a1)), b3 = b2 & back(back(b1));
        result |= a3 | b3 | (a2 & b1) | (a1 & b2);
    }
    // falling to the right: column + 1, height - 1
    {
        auto fwd = [](Bits b) { return (b & notBottom) << 7; };
        auto back = [](Bits b) { return (b & notTop) >> 7; };
        const Bits a1 = fwd(own), b1 = back(own);
        const Bits a2 = a1 & fwd(a1), b2 = b1 & back(b1);
        const Bits a3 = a2 & fwd(fwd(a1)), b3 = b2 & back(back(b1));
        result |= a3 | b3 | (a2 & b1) | (a1 & b2);
    }
    return result & ~occupied;
}

// Whether four cells in a row, in any direction, all lie in `cells`: with
// `cells` the ones the opponent does not hold, whether a side still has
// room to win.
inline bool roomForFour(Bits cells)
{
    // One cell on in each direction; every shift that could wrap is masked.
    auto four = [cells](auto step) {
        const Bits pairs = cells & step(cells);
        return (pairs & step(step(pairs))) != 0;
    };
    return four([](Bits b) { return (b & ~kTopRow) << 1; }) || four([](Bits b) { return b << 8; })
        || four([](Bits b) { return (b & ~kTopRow) << 9; }) || four([](Bits b) { return (b & ~kBottomRow) << 7; });
}

// Moves: 0..7 drop a disc into column 1..8, 8..15 fire a bomb on column 1..8.
constexpr int kNoMove = -1;
constexpr int dropMove(int column0) { return column0; }
constexpr int bombMove(int column0) { return 8 + column0; }
constexpr bool isBomb(int move) { return move >= 8; }
constexpr int moveColumn0(int move) { return move & 7; }

enum class Outcome { None, Win, Draw };

struct Position {
    Bits disc[2] = {0, 0};  // [0]: player 1 ('1', listens), [1]: player 2 ('2', moves first)
    std::uint8_t bombs[2] = {kBombsPerGame, kBombsPerGame};
    std::uint8_t side = 1; // whose move: 0 = player 1, 1 = player 2

    static Position start(bool bombless = false)
    {
        Position p;
        if (bombless)
            p.bombs[0] = p.bombs[1] = 0;
        return p;
    }

    Bits occupied() const { return disc[0] | disc[1]; }
    // The landing cell of every column that has room.
    Bits playable() const
    {
        const Bits m = occupied();
        return (((m & ~kTopRow) << 1) | kBottomRow) & ~m;
    }
    bool canDrop(int column0) const { return (playable() & columnMask(column0)) != 0; }
    bool topRowFull() const { return (occupied() & kTopRow) == kTopRow; }
    int emptyCells() const { return 64 - popcount(occupied()); }
    // Height (0 = bottom) where a disc dropped into the column lands; 8 when full.
    int landingHeight(int column0) const
    {
        const Bits landing = playable() & columnMask(column0);
        return landing ? lowestBit(landing) - 8 * column0 : kRows;
    }

    // Drops a disc for the side to move; the column must have room.
    // Returns what the drop did to the game: a win counts only on lines through
    // the disc just placed, and a drop that fills the top row without winning
    // draws.
    Outcome drop(int column0)
    {
        const Bits landing = playable() & columnMask(column0);
        const bool wins = (winningCells(disc[side], occupied()) & landing) != 0;
        disc[side] |= landing;
        side ^= 1;
        if (wins)
            return Outcome::Win;
        return topRowFull() ? Outcome::Draw : Outcome::None;
    }

    // A bomb clears the whole column on both players' boards and takes the turn.
    void bomb(int column0)
    {
        disc[0] &= ~columnMask(column0);
        disc[1] &= ~columnMask(column0);
        if (bombs[side] > 0)
            --bombs[side];
        side ^= 1;
    }

    Outcome play(int move)
    {
        if (isBomb(move)) {
            bomb(moveColumn0(move));
            return Outcome::None;
        }
        return drop(moveColumn0(move));
    }

    // The move without asking what it did to the game.
    void playQuiet(int move)
    {
        const int c = moveColumn0(move);
        if (isBomb(move)) {
            bomb(c);
            return;
        }
        disc[side] |= playable() & columnMask(c);
        side ^= 1;
    }

    bool legal(int move) const
    {
        if (move < 0 || move > 15)
            return false;
        return isBomb(move) ? bombs[side] > 0 : canDrop(moveColumn0(move));
    }

    // 'row' is the game's numbering: 1 top .. 8 bottom.
    char cell(int column0, int row) const
    {
        const Bits b = cellBit(column0, kRows - row);
        return (disc[0] & b) ? '1' : (disc[1] & b) ? '2' : ' ';
    }

    bool operator==(const Position &o) const
    {
        return disc[0] == o.disc[0] && disc[1] == o.disc[1] && bombs[0] == o.bombs[0]
            && bombs[1] == o.bombs[1] && side == o.side;
    }
};

} // namespace tg_previous
