#pragma once
// Boxes that come from the peer's side: what its data causes (a move or bomb
// that is no number, a move off the board) and what its connection does (a
// reset, a refusal). A peer decides how often these come, so they all pass
// one gate: only one box is open at a time, whatever caused it (a box of the
// player's own that is open counts too: the peer's waits behind it); a flood of
// unreadable data (one message after the other with less than a quiet
// interval between) gets one box, the rest counted and the count handed on
// once the flood is over; and in any minute at most kMostPerMinute boxes of
// the peer's are shown.
#include "seams/clock.h"

#include <deque>
#include <functional>

namespace seams {

class PeerBoxGate {
public:
    static constexpr int kQuietMs = 2000;
    static constexpr int kMostPerMinute = 3;
    static constexpr qint64 kMinuteMs = 60000;
    // Milliseconds on a clock that never goes back.
    using Clock = std::function<qint64()>;

    PeerBoxGate();
    void setClock(Clock clock) { m_clock = std::move(clock); }

    // Runs showBox (a modal box, which returns when it is closed) unless a
    // box is open, this flood had its box already or the minute's boxes are
    // used up; then the message is only counted. floodOver gets the count
    // when the flood ends (only if something was counted).
    void report(const std::function<void()> &showBox, std::function<void(qint64 ignored)> floodOver);

    // A box about the connection: shown unless another box is open or, for
    // one the peer caused (fromPeer), the minute's boxes are used up; then
    // notShown runs instead.
    void reportConnection(const std::function<void()> &showBox, const std::function<void()> &notShown, bool fromPeer);

    bool isOpen() const { return m_open; }
    qint64 ignoredSoFar() const { return m_ignored; }

private:
    bool minuteAllows();
    void show(const std::function<void()> &showBox, bool fromPeer);
    void floodIsOver();

    OneShot m_quiet; // restarted by every report and by the closing box
    bool m_open = false;
    bool m_boxed = false;
    qint64 m_ignored = 0; // a flood may last as long as the peer likes
    std::function<void(qint64)> m_floodOver;
    Clock m_clock;
    std::deque<qint64> m_shownAt; // when the peer's boxes of the last minute opened
};

} // namespace seams
