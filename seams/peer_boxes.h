#pragma once
// Boxes that the peer's data causes (a move or bomb that is no number, a move
// off the board). A peer decides how often these come, so they pass a gate:
// only one is open at a time, and a flood of them (one after the other with
// less than a quiet interval between) gets one box; the rest are counted and
// the count is handed on once the flood is over.
#include <QTimer>
#include <functional>

namespace seams {

class PeerBoxGate {
public:
    static constexpr int kQuietMs = 2000;

    PeerBoxGate();

    // Runs showBox (a modal box, which returns when it is closed) unless a
    // box of the peer's is open or this flood had its box already; then the
    // message is only counted. floodOver gets the count when the flood ends
    // (only if something was counted).
    void report(const std::function<void()> &showBox, std::function<void(qint64 ignored)> floodOver);

    bool isOpen() const { return m_open; }
    qint64 ignoredSoFar() const { return m_ignored; }

private:
    void floodIsOver();

    QTimer m_quiet; // restarted by every report and by the closing box
    bool m_open = false;
    bool m_boxed = false;
    qint64 m_ignored = 0; // a flood may last as long as the peer likes
    std::function<void(qint64)> m_floodOver;
};

} // namespace seams
