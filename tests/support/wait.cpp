/*
 * Polls a condition while the event loop runs, and drives a hand-moved clock either by a fixed
 * step per poll or in step with real time.
 */
#include "support/wait.h"

#include "seams/clock.h"

#include <QDeadlineTimer>
#include <QTest>

bool waitUntil(const std::function<bool()> &done, int ms)
{
    QDeadlineTimer deadline(ms);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QTest::qWait(2);
    }
    return true;
}

bool waitMovingClock(seams::ManualClock &clock, int stepMs, const std::function<bool()> &done, int ms)
{
    QDeadlineTimer deadline(ms);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QTest::qWait(1);
        clock.advance(stepMs);
    }
    return true;
}

FollowingClock::FollowingClock()
{
    m_real.start();
    m_tick.setTimerType(Qt::PreciseTimer);
    QObject::connect(&m_tick, &QTimer::timeout, [this] { follow(); });
    m_tick.start(1);
}

void FollowingClock::skip(qint64 ms)
{
    follow();
    m_clock.advance(ms);
}

void FollowingClock::follow()
{
    const qint64 now = m_real.elapsed();
    // Only the real time since the last call is added, so a stretch passed by skip() stays on top
    // and isn't taken back.
    m_clock.advance(now - m_followed);
    m_followed = now;
}
