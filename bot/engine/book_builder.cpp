/*
 * Grows a book ply by ply, playing the book's own moves for the computer against every different
 * reply. growBook() keeps two frontiers of positions, one for each side the computer may take; it
 * asks for the moves still missing, files them, and replaces the frontier by the positions two
 * plies on. The helpers keep mirror images and finished games out of a frontier.
 */
#include "bot/engine/book_builder.h"

#include <algorithm>

namespace tg {

namespace {

// Positions without repeats, mirror images counted once.
void addUnique(std::vector<Position> &set, std::vector<BookKey> &keys, const Position &p)
{
    const BookKey k = bookKey(p);
    const auto it = std::lower_bound(keys.begin(), keys.end(), k);
    if (it != keys.end() && *it == k)
        return;
    // Both vectors share one order, so the index found in keys is the place in set too. It must be
    // used before keys.insert(), which invalidates the iterator.
    set.insert(set.begin() + (it - keys.begin()), p);
    keys.insert(it, k);
}

// Positions after every distinct move, the finished games left out.
void addReplies(std::vector<Position> &set, std::vector<BookKey> &keys, const Position &p)
{
    for (const int m : distinctMoves(p)) {
        Position child = p;
        if (child.play(m) == Outcome::None)
            addUnique(set, keys, child);
    }
}

} // namespace

std::vector<int> distinctMoves(const Position &p)
{
    std::vector<int> moves;
    for (int c = 0; c < kColumns; ++c)
        if (p.canDrop(c))
            moves.push_back(dropMove(c));
    if (p.bombs[p.side] > 0) {
        const Bits occ = p.occupied();
        bool pass = false;
        for (int c = 0; c < kColumns; ++c) {
            if (occ & columnMask(c))
                moves.push_back(bombMove(c));
            else if (!pass) {
                // With discs in column 3 alone, the bombs listed are the one on column 0, as the
                // pass, and the one on column 3.
                moves.push_back(bombMove(c));
                pass = true;
            }
        }
    }
    return moves;
}

void growBook(OpeningBook &book, const Position &start, int maxPly, const DecideMoves &decide)
{
    // The computer moves at the even plies when it opens the game, at the
    // odd ones when the opponent does: one frontier each, two plies a step.
    std::vector<Position> frontier[2];
    std::vector<BookKey> keys[2];
    addUnique(frontier[0], keys[0], start);
    addReplies(frontier[1], keys[1], start);
    for (int ply = 0; ply <= maxPly; ++ply) {
        std::vector<Position> &level = frontier[ply % 2];
        std::vector<Position> missing;
        for (const Position &p : level)
            if (book.move(p) == kNoMove)
                missing.push_back(p);
        if (!missing.empty()) {
            const std::vector<int> moves = decide(missing);
            // A short answer or an illegal move leaves the position without an entry, and its line
            // ends below, where book.move() finds nothing.
            for (std::size_t i = 0; i < missing.size() && i < moves.size(); ++i)
                if (missing[i].legal(moves[i]))
                    book.add(missing[i], moves[i]);
        }
        // With maxPly 3, plies 0 and 1 still step on to 2 and 3, which are then the last.
        if (ply + 2 > maxPly) {
            level.clear();
            continue;
        }
        std::vector<Position> next;
        std::vector<BookKey> nextKeys;
        for (const Position &p : level) {
            const int m = book.move(p);
            if (m == kNoMove)
                continue;
            Position reply = p;
            if (reply.play(m) == Outcome::None)
                addReplies(next, nextKeys, reply);
        }
        level = std::move(next);
        keys[ply % 2] = std::move(nextKeys);
    }
}

} // namespace tg
