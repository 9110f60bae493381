/*
 * Plays and solves an eight-by-eight game in which four discs in a line win, a full top row draws
 * and a bomb clears a column of both colours. solve copies the board and runs search, a negamax
 * over -1, 0 and 1 with an alpha-beta window, which makes and takes back its moves on that one
 * copy. Bounds proved on the way go into a hash table that outlives the call, so later solves can
 * reuse them. play makes a single move outside the search.
 */
#include "bench/suite/check_solver.h"

#include <algorithm>

namespace suite {

namespace {

constexpr int kSize = 8;

// Squares off the board read as empty, so callers may step past an edge; the range test comes
// first to keep the shift within 0 to 63.
bool at(std::uint64_t b, int row, int col)
{
    return row >= 0 && row < kSize && col >= 0 && col < kSize && ((b >> (row * kSize + col)) & 1);
}

// The lowest free row of a column, or kSize when it is full.
int landing(const CheckBoard &b, int col)
{
    const std::uint64_t both = b.own[0] | b.own[1];
    for (int row = 0; row < kSize; ++row)
        if (!((both >> (row * kSize + col)) & 1))
            return row;
    return kSize;
}

// Four of `discs` in a line through (row, col), the disc there included.
bool fourThrough(std::uint64_t discs, int row, int col)
{
    static const int dirs[4][2] = {{0, 1}, {1, 0}, {1, 1}, {1, -1}};
    for (const auto &d : dirs) {
        // The disc at (row, col) is counted without a test. With discs in columns 2, 3 and 5 and a
        // drop in column 4, one step right and two left bring n to 4.
        int n = 1;
        for (int k = 1; k < 4 && at(discs, row + k * d[0], col + k * d[1]); ++k)
            ++n;
        for (int k = 1; k < 4 && at(discs, row - k * d[0], col - k * d[1]); ++k)
            ++n;
        if (n >= 4)
            return true;
    }
    return false;
}

bool topRowFull(const CheckBoard &b)
{
    const std::uint64_t top = std::uint64_t(0xFF) << (7 * kSize);
    return ((b.own[0] | b.own[1]) & top) == top;
}

std::uint64_t keyOf(const CheckBoard &b)
{
    std::uint64_t h = b.own[0] * 0x9E3779B97F4A7C15ULL;
    h ^= (h >> 29) ^ (b.own[1] + 0x632BE59BD9B4E019ULL) * 0xC2B2AE3D27D4EB4FULL;
    h ^= std::uint64_t(b.side + 2 * b.bombs[0] + 8 * b.bombs[1] + 1) * 0x165667B19E3779F9ULL;
    h ^= h >> 31;
    // The low bit keeps a key from being 0, the mark of an unused slot.
    return h | 1;
}

constexpr int kOrder[kSize] = {3, 4, 2, 5, 1, 6, 0, 7};

} // namespace

bool CheckSolver::play(CheckBoard &b, int move, int &value)
{
    // Moves 0 to 7 drop in that column and 8 to 15 bomb column move - 8, so 11 bombs column 3.
    const int col = move % kSize, me = b.side;
    value = 0;
    b.side = 1 - me;
    if (move >= kSize) {
        const std::uint64_t column = std::uint64_t(0x0101010101010101ULL) << col;
        b.own[0] &= ~column;
        b.own[1] &= ~column;
        --b.bombs[me];
        return true;
    }
    const int row = landing(b, col);
    b.own[me] |= std::uint64_t(1) << (row * kSize + col);
    if (fourThrough(b.own[me], row, col)) {
        value = 1;
        return false;
    }
    return !topRowFull(b);
}

CheckSolver::CheckSolver(unsigned tableBits) : table_(std::size_t(1) << tableBits), mask_((std::uint64_t(1) << tableBits) - 1) {}

bool CheckSolver::solve(const CheckBoard &board, std::uint64_t maxNodes, int &value)
{
    nodes_ = 0;
    limit_ = maxNodes;
    out_ = false;
    CheckBoard b = board;
    // When the nodes run out value is 0, the same as a draw, so only the returned flag tells the
    // two apart.
    value = search(b, -1, 1);
    return !out_;
}

int CheckSolver::search(CheckBoard &b, int alpha, int beta)
{
    if (limit_ && ++nodes_ > limit_) {
        out_ = true;
        return 0;
    }
    if (!limit_)
        ++nodes_;
    const int me = b.side, them = 1 - me;
    // A drop that wins ends it at once.
    for (int col = 0; col < kSize; ++col) {
        const int row = landing(b, col);
        if (row < kSize && fourThrough(b.own[me] | (std::uint64_t(1) << (row * kSize + col)), row, col))
            return 1;
    }
    const std::uint64_t key = keyOf(b);
    Slot &slot = table_[key & mask_];
    if (slot.key == key) {
        if (slot.lower >= beta)
            return slot.lower;
        if (slot.upper <= alpha)
            return slot.upper;
        alpha = std::max(alpha, int(slot.lower));
        beta = std::min(beta, int(slot.upper));
        if (alpha >= beta)
            return alpha;
    }
    const int alpha0 = alpha, beta0 = beta;
    int best = -1;
    bool any = false;
    // Drops first, centre first; then bombs, one on an empty column at most.
    for (int i = 0; i < 2 * kSize && best < beta; ++i) {
        const int col = kOrder[i % kSize];
        const bool bomb = i >= kSize;
        int v;
        if (!bomb) {
            const int row = landing(b, col);
            if (row >= kSize)
                continue;
            const std::uint64_t bit = std::uint64_t(1) << (row * kSize + col);
            b.own[me] |= bit;
            // A winning drop has already returned above, so only a draw can end the game here.
            if (topRowFull(b))
                v = 0;
            else {
                b.side = them;
                v = -search(b, -beta, -std::max(alpha, best));
                b.side = me;
            }
            b.own[me] &= ~bit;
        } else {
            if (b.bombs[me] == 0)
                break;
            const std::uint64_t column = std::uint64_t(0x0101010101010101ULL) << col;
            const bool empty = ((b.own[0] | b.own[1]) & column) == 0;
            if (empty) {
                bool earlierEmpty = false;
                for (int j = kSize; j < i; ++j)
                    earlierEmpty |= ((b.own[0] | b.own[1]) & (std::uint64_t(0x0101010101010101ULL) << kOrder[j - kSize])) == 0;
                if (earlierEmpty)
                    continue; // every bomb on an empty column only passes the turn
            }
            const std::uint64_t saved0 = b.own[0], saved1 = b.own[1];
            b.own[0] &= ~column;
            b.own[1] &= ~column;
            --b.bombs[me];
            b.side = them;
            v = -search(b, -beta, -std::max(alpha, best));
            b.side = me;
            ++b.bombs[me];
            b.own[0] = saved0;
            b.own[1] = saved1;
        }
        // Tested after the move is undone and before the table is written: a search cut short
        // leaves the board as it was and stores no unproved bound.
        if (out_)
            return 0;
        if (!any || v > best)
            best = v;
        any = true;
    }
    // The mover always has a drop or a bomb: the top row is not full.
    if (slot.key != key) {
        // A deeper call may have taken this slot for another position; its bounds must not mix
        // with this one's, so start from the full range.
        slot.key = key;
        slot.lower = -1;
        slot.upper = 1;
    }
    // With the window (0, 1) a best of 0 proves only "at most 0" and lowers upper; with (-1, 1)
    // the same 0 is exact and sets both bounds.
    if (best <= alpha0)
        slot.upper = std::int8_t(std::min(int(slot.upper), best));
    else if (best >= beta0)
        slot.lower = std::int8_t(std::max(int(slot.lower), best));
    else
        slot.lower = slot.upper = std::int8_t(best);
    return best;
}

} // namespace suite
