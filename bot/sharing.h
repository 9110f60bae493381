#pragma once
// A listening computer's threads and table memory, shared out among the
// players actually present: a lone player gets them all and thinks on its
// opponent's time; each joiner makes everyone's share smaller. The session
// says who is present; each game's thinker reads its share from its worker
// thread when a search starts.
#include <atomic>

namespace bot {

// The search table's size for each of `players` games, so that all their
// tables together stay within the computer's budget (128 MB, or the one
// table asked when that is bigger); at most maxBits.
unsigned tableBitsFor(int players, unsigned maxBits);
// The search threads each game gets when the computer plays `players` games
// at once: an equal share of `threads`, at least one.
int threadsPerGame(int threads, int players);

class Sharing {
public:
    // What one player alone would get: `threads`, a table of 2^tableBits
    // entries, and thinking ahead when `ponder`.
    Sharing(int threads, unsigned tableBits, bool ponder) : m_threads(threads), m_tableBits(tableBits), m_ponder(ponder) {}

    void setPresent(int players) { m_present.store(players < 1 ? 1 : players, std::memory_order_relaxed); }
    int present() const { return m_present.load(std::memory_order_relaxed); }
    int threads() const { return threadsPerGame(m_threads, present()); }
    unsigned tableBits() const { return tableBitsFor(present(), m_tableBits); }
    // Thinking ahead takes the cores from no one only when alone.
    bool ponder() const { return m_ponder && present() == 1; }

private:
    const int m_threads;
    const unsigned m_tableBits;
    const bool m_ponder;
    std::atomic<int> m_present{1};
};

} // namespace bot
