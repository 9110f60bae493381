#pragma once
// How fast a peer may send: far faster than any copy of the game ever does
// (a move, a chat line, an answer now and then), so that only a flood runs
// past it. Each message takes one from an allowance that fills up again at
// kPerSecond messages a second on the program's clock, to one second's worth.
#include <QtGlobal>

#include <algorithm>

namespace wire {

class MessageBudget {
public:
    static constexpr int kPerSecond = 200;

    // A new peer starts with the whole allowance.
    void refill()
    {
        m_allowance = kFull;
        m_at = -1;
    }

    // One message at nowMs; false once the peer has run past its budget.
    bool take(qint64 nowMs)
    {
        if (m_at >= 0 && nowMs > m_at)
            m_allowance = std::min(kFull, m_allowance + (nowMs - m_at) * kPerSecond);
        m_at = nowMs;
        if (m_allowance < kOne)
            return false;
        m_allowance -= kOne;
        return true;
    }

private:
    // In thousandths of a message, so that a millisecond adds a whole number.
    static constexpr qint64 kOne = 1000;
    static constexpr qint64 kFull = kPerSecond * kOne;
    qint64 m_allowance = kFull;
    qint64 m_at = -1;
};

} // namespace wire
