#pragma once
// A second solver, written for the suite's bench and sharing no code with the
// engine: it plays the rules on its own board (rows of bits, row 0 at the
// bottom) and searches win, draw or loss with a table of its own, so that a
// fault of the engine's rules or solver cannot also agree with itself here.
#include <cstdint>
#include <vector>

namespace suite {

struct CheckBoard {
    std::uint64_t own[2] = {0, 0}; // bit 8 * row + column, row 0 the bottom row
    int bombs[2] = {0, 0};
    int side = 0; // 0: player 1 to move
};

class CheckSolver {
public:
    explicit CheckSolver(unsigned tableBits = 22);
    // +1 the side to move wins, 0 a draw, -1 it loses; false when `maxNodes`
    // (0: no bound) ran out first.
    bool solve(const CheckBoard &board, std::uint64_t maxNodes, int &value);
    std::uint64_t nodes() const { return nodes_; }
    // Plays a legal move: false when it ends the game, `value` then saying
    // what it is worth to the mover (+1 a win, 0 a draw).
    static bool play(CheckBoard &b, int move, int &value);

private:
    int search(CheckBoard &b, int alpha, int beta);
    struct Slot {
        std::uint64_t key = 0;
        std::int8_t lower = -1, upper = 1;
    };
    std::vector<Slot> table_;
    std::uint64_t mask_;
    std::uint64_t nodes_ = 0, limit_ = 0;
    bool out_ = false;
};

} // namespace suite
