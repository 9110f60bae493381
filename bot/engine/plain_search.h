#pragma once
// A plain alpha-beta on an array board: the reference the bitboard search is
// measured against, and the depth-limited opponent of the strength ladder.
// Fixed depth, centre-first order, no table; a simple threat count at the
// horizon (windows of three own discs and a gap, minus the opponent's).
#include "bot/engine/position.h"

#include <cstdint>

namespace tg {

struct ArrayBoard {
    char cells[8][8]; // [column - 1][row - 1], row 1 at the top: ' ', '1', '2'
    int bombs[2];
    int side; // 0: player 1 to move, 1: player 2

    static ArrayBoard from(const Position &p);
};

class PlainSearch {
public:
    struct Result {
        int move = kNoMove;
        int score = 0;
        std::uint64_t nodes = 0;
    };
    // Best move at the given depth; `useBombs` false leaves bombs out of its moves.
    Result search(const ArrayBoard &board, int depth, bool useBombs = true);

    static int threatCount(const ArrayBoard &b); // from the side to move

private:
    int negamax(ArrayBoard &b, int depth, int alpha, int beta, int ply);
    // Plays move i (drops in kOrder, then bombs), scores it from the child's
    // window and takes it back.
    enum class Played { Scored, Skipped, NoMoreMoves };
    Played play(ArrayBoard &b, int i, int depth, int childAlpha, int childBeta, int ply, int *score);
    std::uint64_t nodes_ = 0;
    bool useBombs_ = true;
};

} // namespace tg
