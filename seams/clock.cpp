/*
 * Runs time on one of two clocks: the steady clock with a QTimer, or a ManualClock while one
 * exists. OneShot::start() picks the clock at that moment. On a manual clock it only enters the
 * timer in a shared list with its due time, and nothing fires until advance() walks that list.
 * stop() clears both kinds, so it works whichever clock the last start used.
 */
#include "seams/clock.h"

#include <algorithm>
#include <chrono>
#include <utility>
#include <vector>

namespace seams {
namespace {

ManualClock *manualClock = nullptr;
std::vector<OneShot *> &manualTimers()
{
    static std::vector<OneShot *> timers;
    return timers;
}

} // namespace

qint64 nowMs()
{
    if (manualClock)
        return manualClock->now();
    using namespace std::chrono;
    return qint64(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

OneShot::OneShot(std::function<void()> fire, int intervalMs, QObject *parent)
    : QObject(parent), m_fire(std::move(fire)), m_interval(intervalMs)
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, [this] { m_fire(); });
}

OneShot::~OneShot()
{
    stop();
}

void OneShot::start()
{
    stop();
    if (!manualClock) {
        m_timer.start(m_interval);
        return;
    }
    m_due = manualClock->m_now + m_interval;
    m_order = ++manualClock->m_started;
    manualTimers().push_back(this);
}

void OneShot::stop()
{
    m_timer.stop();
    if (m_due >= 0) {
        m_due = -1;
        auto &timers = manualTimers();
        timers.erase(std::remove(timers.begin(), timers.end(), this), timers.end());
    }
}

bool OneShot::isActive() const
{
    return m_timer.isActive() || m_due >= 0;
}

ManualClock::ManualClock()
{
    manualClock = this;
}

ManualClock::~ManualClock()
{
    // What still runs on this clock stops with it.
    for (OneShot *timer : std::exchange(manualTimers(), {}))
        timer->m_due = -1;
    manualClock = nullptr;
}

void ManualClock::advance(qint64 ms)
{
    const qint64 until = m_now + ms;
    for (;;) {
        auto &timers = manualTimers();
        const auto next = std::min_element(timers.begin(), timers.end(), [](const OneShot *a, const OneShot *b) {
            return a->m_due != b->m_due ? a->m_due < b->m_due : a->m_order < b->m_order;
        });
        if (next == timers.end() || (*next)->m_due > until)
            break;
        OneShot *timer = *next;
        m_now = timer->m_due;
        // The timer leaves the list and reads as idle before it fires, so its callback may start
        // it again. With advance(500), a 200 ms timer that restarts itself fires at 200 and 400,
        // and the clock ends at 500.
        timers.erase(next);
        timer->m_due = -1;
        timer->m_fire();
    }
    m_now = until;
}

} // namespace seams
