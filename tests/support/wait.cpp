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
