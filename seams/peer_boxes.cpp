#include "seams/peer_boxes.h"

#include <utility>

namespace seams {

PeerBoxGate::PeerBoxGate()
{
    m_quiet.setSingleShot(true);
    m_quiet.setInterval(kQuietMs);
    QObject::connect(&m_quiet, &QTimer::timeout, [this] { floodIsOver(); });
}

void PeerBoxGate::report(const std::function<void()> &showBox, std::function<void(qint64)> floodOver)
{
    m_floodOver = std::move(floodOver);
    if (m_open) {
        // The quiet interval starts when the box is closed.
        ++m_ignored;
        return;
    }
    if (m_boxed) {
        ++m_ignored;
        m_quiet.start();
        return;
    }
    m_boxed = true;
    m_open = true;
    m_quiet.stop();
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
