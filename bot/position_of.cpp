/*
 * Links the rules' state to the engine: positionOf() translates the board, the side to move and
 * the bombs, and playOnCore() plays an engine move through the core's own inputs.
 */
#include "bot/position_of.h"

#include "core/game_core.h"

#include <algorithm>

namespace bot {

tg::Position positionOf(const RulesState &state)
{
    tg::Position p;
    p.disc[0] = p.disc[1] = 0;
    for (int c = 1; c <= 8; ++c)
        for (int r = 1; r <= 8; ++r) {
            // Columns drop from 1-based to 0-based, and rows turn over: row 1 becomes kRows - 1.
            const Cell x = state.cell(c, r);
            if (x != Cell::Empty)
                p.disc[x == Cell::Player1 ? 0 : 1] |= tg::cellBit(c - 1, tg::kRows - r);
        }
    const int own = state.listening ? 0 : 1;
    p.side = std::uint8_t(own);
    // In a bombless game neither side has any to fire.
    const auto bombs = [&](int left) { return std::uint8_t(state.bomblessGame ? 0 : std::clamp(left, 0, int(tg::kBombsPerGame))); };
    p.bombs[own] = bombs(state.ownBombsLeft);
    p.bombs[own ^ 1] = bombs(state.peerBombsLeft);
    return p;
}

void playOnCore(GameCore &core, int move)
{
    const int column = tg::moveColumn0(move) + 1;
    if (tg::isBomb(move)) {
        const RulesState &s = core.rules();
        int disc = 1;
        // With the first bomb fired and the second in hand, this stops at 2. The last disc is
        // taken untested, so a bomb move needs one in hand.
        while (disc < tg::kBombsPerGame && !s.bombDiscInHand[disc - 1])
            ++disc;
        core.chooseBomb(disc);
        core.armBomb();
    }
    core.pressColumn(column);
}

} // namespace bot
