#include "fuzz/event_pump.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

namespace {
// Loopback hands data over within the send call, so a few rounds reach every
// reaction of the copy; the bound only stops a copy that never goes quiet.
constexpr int kMaximumRounds = 64;
} // namespace

void pumpUntilIdle()
{
    QEventLoop loop;
    for (int round = 0; round < kMaximumRounds; ++round) {
        QCoreApplication::sendPostedEvents();
        if (!loop.processEvents(QEventLoop::AllEvents))
            break;
    }
}

void runFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
    pumpUntilIdle();
}
