#pragma once
// The program's clock and its one-shot timers: the steady clock and Qt's
// timers, except while a test holds a ManualClock. Then both run on that
// clock, and the test steps through seconds of waiting (the handshake
// check, a held piece of a message, the quiet time after a box) at once.
#include <QObject>
#include <QTimer>

#include <functional>

namespace seams {

// Milliseconds on a clock that never goes back.
qint64 nowMs();

// A timer that fires once, interval milliseconds after its last start.
class OneShot : public QObject {
    Q_OBJECT
public:
    explicit OneShot(std::function<void()> fire, int intervalMs = 0, QObject *parent = nullptr);
    ~OneShot() override;
    OneShot(const OneShot &) = delete;
    OneShot &operator=(const OneShot &) = delete;

    void setInterval(int ms) { m_interval = ms; }
    int interval() const { return m_interval; }
    // Fires at the millisecond, not up to 5% late, as a coarse timer may.
    void setPrecise() { m_timer.setTimerType(Qt::PreciseTimer); }
    void start(); // from now, again if it runs already
    void stop();
    bool isActive() const;

private:
    friend class ManualClock;
    std::function<void()> m_fire;
    QTimer m_timer;
    int m_interval;
    qint64 m_due = -1;     // on a manual clock: when it fires, -1 while it does not run
    quint64 m_order = 0;   // timers due at the same time fire in the order they were started
};

// A clock a test moves by hand. While one exists, nowMs() reads it and every
// OneShot started runs on it.
class ManualClock {
public:
    ManualClock();
    ~ManualClock();
    ManualClock(const ManualClock &) = delete;
    ManualClock &operator=(const ManualClock &) = delete;

    qint64 now() const { return m_now; }
    // Moves the clock on, firing each timer that falls due at its own time,
    // in order; a timer a firing starts fires too if it falls due in time.
    void advance(qint64 ms);

private:
    friend class OneShot;
    qint64 m_now = 1'000'000; // far from zero, as a steady clock is
    quint64 m_started = 0;
};

} // namespace seams
