/*
 * Stateless arithmetic, so callable from any thread, that turns a player count into one game's
 * table size and thread share.
 */
#include "bot/sharing.h"

#include <algorithm>
#include <cstdint>

namespace bot {

namespace {

// All the games' search tables together, unless one table asked is bigger.
constexpr std::uint64_t kTableBudgetBytes = std::uint64_t(128) << 20;
constexpr std::uint64_t kTableEntryBytes = 16;
constexpr unsigned kSmallestTableBits = 10;

} // namespace

unsigned tableBitsFor(int players, unsigned maxBits)
{
    unsigned bits = maxBits;
    const std::uint64_t games = std::uint64_t(std::max(players, 1));
    // Never below one table of maxBits, so a lone game keeps the size asked.
    const std::uint64_t budget = std::max(kTableBudgetBytes, kTableEntryBytes * (std::uint64_t(1) << maxBits));
    // Each step halves the tables: 16 games at 20 bits would take 256 MB, so they get 19. The
    // floor wins over the budget.
    while (bits > kSmallestTableBits && games * kTableEntryBytes * (std::uint64_t(1) << bits) > budget)
        --bits;
    return bits;
}

int threadsPerGame(int threads, int players)
{
    // Rounds down: 8 threads among 3 players give 2 each.
    return std::max(1, threads / std::max(players, 1));
}

} // namespace bot
