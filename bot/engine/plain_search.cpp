/*
 * Searches a position to a fixed depth by negamax with alpha-beta cuts, on a board of plain
 * characters. search() tries the root moves and negamax() the deeper ones, both through play(),
 * which makes a move, scores it by recursion unless it ends the game, and takes it back. They work
 * on one shared board, so a move must be undone exactly before the next is tried. threatCount()
 * judges the positions where the depth runs out.
 */
#include "bot/engine/plain_search.h"

#include "bot/engine/search.h"

#include <cstring>

namespace tg {

namespace {

// Middle columns come first, since good moves found early let alpha-beta cut more. The order also
// settles ties, as search() keeps the first of equal moves.
constexpr int kOrder[8] = {3, 4, 2, 5, 1, 6, 0, 7};

bool onBoard(int c, int r) { return c >= 0 && c < 8 && r >= 0 && r < 8; }

// Four through (c, r) for `who`, vertical only downwards (nothing lies above a
// disc that has just landed).
bool winsAt(const ArrayBoard &b, int c, int r, char who)
{
    static const int dirs[4][2] = {{0, 1}, {1, 0}, {1, 1}, {1, -1}};
    for (int d = 0; d < 4; ++d) {
        const int dc = dirs[d][0], dr = dirs[d][1];
        // Slides the window of four along the line with the new disc still in it: for c = 5
        // across, columns 2-5, 3-6, 4-7 and 5-8, the last of which onBoard() turns down.
        for (int start = (d == 0 ? 0 : -3); start <= 0; ++start) {
            bool all = true;
            for (int k = 0; k < 4 && all; ++k) {
                const int cc = c + dc * (start + k), rr = r + dr * (start + k);
                all = onBoard(cc, rr) && b.cells[cc][rr] == who;
            }
            if (all)
                return true;
        }
    }
    return false;
}

int landingRow(const ArrayBoard &b, int c)
{
    for (int r = 7; r >= 0; --r)
        if (b.cells[c][r] == ' ')
            return r;
    return -1;
}

bool topRowFull(const ArrayBoard &b)
{
    for (int c = 0; c < 8; ++c)
        if (b.cells[c][0] == ' ')
            return false;
    return true;
}

} // namespace

ArrayBoard ArrayBoard::from(const Position &p)
{
    ArrayBoard b;
    for (int c = 0; c < 8; ++c)
        for (int r = 1; r <= 8; ++r)
            b.cells[c][r - 1] = p.cell(c, r);
    b.bombs[0] = p.bombs[0];
    b.bombs[1] = p.bombs[1];
    b.side = p.side;
    return b;
}

int PlainSearch::threatCount(const ArrayBoard &b)
{
    const char me = b.side == 0 ? '1' : '2';
    const char op = b.side == 0 ? '2' : '1';
    static const int dirs[4][2] = {{0, 1}, {1, 0}, {1, 1}, {1, -1}};
    int score = 0;
    for (int c = 0; c < 8; ++c)
        for (int r = 0; r < 8; ++r)
            for (const auto &d : dirs) {
                // Each window is visited from one end only, so it counts once. Three in a row with
                // an empty cell at both ends lies in two windows and scores 2.
                const int ec = c + 3 * d[0], er = r + 3 * d[1];
                if (!onBoard(ec, er))
                    continue;
                int mine = 0, theirs = 0, empty = 0;
                for (int k = 0; k < 4; ++k) {
                    const char x = b.cells[c + k * d[0]][r + k * d[1]];
                    mine += x == me;
                    theirs += x == op;
                    empty += x == ' ';
                }
                if (mine == 3 && empty == 1)
                    ++score;
                else if (theirs == 3 && empty == 1)
                    --score;
            }
    return score;
}

PlainSearch::Played PlainSearch::play(ArrayBoard &b, int i, int depth, int childAlpha, int childBeta, int ply,
                                      int *score)
{
    const char me = b.side == 0 ? '1' : '2';
    // Indices 0 to 7 are drops and 8 to 15 bombs, both in kOrder: 9 is the bomb on column 4.
    const int c = kOrder[i & 7];
    if (i < 8) {
        const int r = landingRow(b, c);
        if (r < 0)
            return Played::Skipped;
        b.cells[c][r] = me;
        // Sooner wins score higher: kMate - 1 at the root, kMate - 3 two plies later. Testing the
        // win first makes a winning disc that also fills the top row a win, not a draw.
        if (winsAt(b, c, r, me))
            *score = kMate - (ply + 1);
        else if (topRowFull(b))
            *score = 0;
        else {
            b.side ^= 1;
            *score = -negamax(b, depth - 1, childAlpha, childBeta, ply + 1);
            b.side ^= 1;
        }
        b.cells[c][r] = ' ';
        return Played::Scored;
    }
    if (!useBombs_ || b.bombs[b.side] == 0)
        return Played::NoMoreMoves;
    char saved[8];
    std::memcpy(saved, b.cells[c], 8);
    std::memset(b.cells[c], ' ', 8);
    // The bomb is taken before the side changes and given back after it has changed back, since
    // b.side picks whose count it is.
    --b.bombs[b.side];
    b.side ^= 1;
    *score = -negamax(b, depth - 1, childAlpha, childBeta, ply + 1);
    b.side ^= 1;
    ++b.bombs[b.side];
    std::memcpy(b.cells[c], saved, 8);
    return Played::Scored;
}

int PlainSearch::negamax(ArrayBoard &b, int depth, int alpha, int beta, int ply)
{
    ++nodes_;
    if (depth == 0)
        return threatCount(b);
    int best = -kInfinity;
    bool any = false;
    for (int i = 0; i < 16; ++i) {
        int score;
        const Played played = play(b, i, depth, -beta, -alpha, ply, &score);
        if (played == Played::NoMoreMoves)
            break;
        if (played == Played::Skipped)
            continue;
        any = true;
        if (score > best)
            best = score;
        if (score > alpha)
            alpha = score;
        if (alpha >= beta)
            break;
    }
    return any ? best : 0;
}

// depth must be at least 1: play() passes on depth - 1, and negamax() stops only at exactly 0.
PlainSearch::Result PlainSearch::search(const ArrayBoard &board, int depth, bool useBombs)
{
    nodes_ = 0;
    useBombs_ = useBombs;
    ArrayBoard b = board;
    Result result;
    int alpha = -kInfinity;
    for (int i = 0; i < 16; ++i) {
        const bool bomb = i >= 8;
        const int c = kOrder[i & 7];
        int score;
        const Played played = play(b, i, depth, -kInfinity, -alpha, 0, &score);
        if (played == Played::NoMoreMoves)
            break;
        if (played == Played::Skipped)
            continue;
        ++nodes_;
        // The first playable move is taken whatever its score; later ones must beat alpha.
        if (score > alpha || result.move == kNoMove) {
            if (score > alpha)
                alpha = score;
            result.move = bomb ? bombMove(c) : dropMove(c);
            result.score = score;
        }
    }
    result.nodes = nodes_;
    return result;
}

} // namespace tg
