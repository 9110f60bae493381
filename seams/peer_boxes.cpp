#include "seams/peer_boxes.h"

#include "seams/message_box.h"

#include <utility>

namespace seams {

PeerBoxGate::PeerBoxGate() : m_quiet([this] { floodIsOver(); }, kQuietMs), m_clock(nowMs) {}

void PeerBoxGate::report(const std::function<void()> &showBox, std::function<void(qint64)> floodOver)
{
    m_floodOver = std::move(floodOver);
    if (m_open) {
        // The box open now is this flood's; the quiet interval starts when it is closed.
        ++m_ignored;
        m_boxed = true;
        return;
    }
    if (boxOpen()) {
        // A box of the player's own is open: this one is counted behind it,
        // and the count told once the peer has been quiet for a while.
        ++m_ignored;
        m_boxed = true;
        m_quiet.start();
        return;
    }
    if (m_boxed || !minuteAllows()) {
        ++m_ignored;
        m_quiet.start();
        return;
    }
    m_boxed = true;
    m_quiet.stop();
    show(showBox, true);
}

void PeerBoxGate::reportConnection(const std::function<void()> &showBox, const std::function<void()> &notShown,
                                   bool fromPeer)
{
    if (m_open || boxOpen() || (fromPeer && !minuteAllows())) {
        notShown();
        return;
    }
    show(showBox, fromPeer);
}

bool PeerBoxGate::minuteAllows()
{
    const qint64 now = m_clock();
    // With boxes opened at 0, 10000 and 20000 ms, a fourth is refused at 59999; at 60000 the first
    // entry drops out and there is room again.
    while (!m_shownAt.empty() && now - m_shownAt.front() >= kMinuteMs)
        m_shownAt.pop_front();
    return m_shownAt.size() < std::size_t(kMostPerMinute);
}

void PeerBoxGate::show(const std::function<void()> &showBox, bool fromPeer)
{
    if (fromPeer)
        m_shownAt.push_back(m_clock());
    m_open = true;
    // A destructor does this so that the gate opens again even when showBox throws.
    struct Closed {
        PeerBoxGate &gate;
        ~Closed()
        {
            gate.m_open = false;
            gate.m_quiet.start();
        }
    } closed{*this};
    showBox();
}

void PeerBoxGate::floodIsOver()
{
    m_boxed = false;
    const qint64 ignored = std::exchange(m_ignored, 0);
    if (ignored > 0 && m_floodOver)
        m_floodOver(ignored);
}

} // namespace seams
