#pragma once
#include "seams/clock.h"

#include <QElapsedTimer>
#include <QTimer>

#include <functional>

// Waits (running the event loop) until done() holds or ms pass.
bool waitUntil(const std::function<bool()> &done, int ms = 5000);

// The same on the hand-moved clock: each turn of the event loop (the
// sockets' real time) also moves the clock on by stepMs.
bool waitMovingClock(seams::ManualClock &clock, int stepMs, const std::function<bool()> &done, int ms = 5000);

// The program's clock kept in step with real time (the sockets' and the
// boxes' time), so that what waits on it times out as it would; skip()
// passes a stretch of it at once.
class FollowingClock {
public:
    FollowingClock();
    void skip(qint64 ms);

private:
    void follow();
    seams::ManualClock m_clock;
    QElapsedTimer m_real;
    qint64 m_followed = 0;
    QTimer m_tick;
};
