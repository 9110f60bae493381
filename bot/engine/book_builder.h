#pragma once
// Which positions the opening book must answer: from the start of a game, for
// either side the computer may take, every position it meets up to a given
// ply when it plays the book's own moves and the opponent plays anything.
#include "bot/engine/book.h"

#include <functional>
#include <vector>

namespace tg {

// Chooses a move for each position, in order.
using DecideMoves = std::function<std::vector<int>(const std::vector<Position> &)>;

// Adds an entry for every such position up to `maxPly` plies after `start`
// (a bomb counts as a ply), asking `decide` one ply at a time for the
// positions still without one. Positions already in the book keep their move
// and are followed as they are.
void growBook(OpeningBook &book, const Position &start, int maxPly, const DecideMoves &decide);

// Every move of the position that leads somewhere different: all drops, a
// bomb on each column that holds discs and one on an empty column (they all
// only pass the turn).
std::vector<int> distinctMoves(const Position &p);

} // namespace tg
