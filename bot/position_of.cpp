/*
 * Maps the core's 1-based columns and rows to the engine's 0-based cells, and carries an engine
 * move back as the core's bomb and column actions.
 */
#include "bot/position_of.h"

#include "core/game_core.h"

#include <algorithm>

namespace bot {

tg::Position positionOf(const GameState &state, int peerBombsFired)
{
    tg::Position p;
    p.disc[0] = p.disc[1] = 0;
    for (int c = 1; c <= 8; ++c)
        for (int r = 1; r <= 8; ++r) {
            const char x = state.cell(c, r);
            // Rows flip: core row tg::kRows is engine row 0.
            if (x == '1' || x == '2')
                p.disc[x - '1'] |= tg::cellBit(c - 1, tg::kRows - r);
        }
    const int own = state.Listening ? 0 : 1;
    p.side = std::uint8_t(own);
    // A bombless game hides the bombs group: neither side has any to fire.
    const int ownBombs = int(std::count(std::begin(state.BombDiscShown), std::end(state.BombDiscShown), true));
    // Clamped, since a negative count would wrap in the std::uint8_t below.
    const int peerBombs = std::max(0, tg::kBombsPerGame - peerBombsFired);
    p.bombs[own] = std::uint8_t(state.BombsShown ? ownBombs : 0);
    p.bombs[own ^ 1] = std::uint8_t(state.BombsShown ? peerBombs : 0);
    return p;
}

void playOnCore(GameCore &core, int move)
{
    const int column = tg::moveColumn0(move) + 1;
    if (tg::isBomb(move)) {
        const GameState &s = core.state();
        int disc = 1;
        // With disc 1 spent and disc 2 shown, this stops at 2.
        while (disc < tg::kBombsPerGame && !s.BombDiscShown[disc - 1])
            ++disc;
        // Choosing comes first: armBomb() spends the disc chosen here.
        core.chooseBomb(disc);
        core.armBomb();
    }
    core.pressColumn(column);
}

} // namespace bot
