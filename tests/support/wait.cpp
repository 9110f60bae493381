/*
 * Polls done() between short event-loop waits, testing it once even with no time allowed.
 */
#include "support/wait.h"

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
