/*
 * Lets Avahi wait for descriptors and deadlines through Qt's event loop. QtAvahiPoll fills Avahi's
 * table of functions, which create, change and release AvahiWatch and AvahiTimeout objects; these
 * turn Qt signals into Avahi's callbacks. The objects are children of the poll's owner, so any
 * left over go with it. Releasing one clears its callback first, and that null marks it as dead
 * until it is deleted.
 */
#include "discovery/qt_avahi_poll.h"

#include <QSocketNotifier>
#include <QTimer>

#include <sys/time.h>

// Avahi declares these two types and leaves them to the main loop. Each may
// be freed from inside its own callback, so freeing only disarms it and
// leaves the deletion to the event loop (or to the poll's end).
struct AvahiWatch : QObject {
    AvahiWatch(QObject *owner, int fd, AvahiWatchEvent wanted, AvahiWatchCallback callback, void *userdata)
        : QObject(owner), fd(fd), callback(callback), userdata(userdata),
          readable(fd, QSocketNotifier::Read, this), writable(fd, QSocketNotifier::Write, this)
    {
        // A hang-up or an error makes a descriptor readable, as poll() reports it.
        QObject::connect(&readable, &QSocketNotifier::activated, this, [this] { fire(AVAHI_WATCH_IN); });
        QObject::connect(&writable, &QSocketNotifier::activated, this, [this] { fire(AVAHI_WATCH_OUT); });
        // Notifiers start out enabled, so this switches off the ones Avahi did not ask for.
        want(wanted);
    }

    void want(AvahiWatchEvent wanted)
    {
        // The test of callback keeps a released watch from being switched on again.
        readable.setEnabled(callback && (wanted & AVAHI_WATCH_IN));
        writable.setEnabled(callback && (wanted & AVAHI_WATCH_OUT));
        this->wanted = wanted;
    }

    void fire(AvahiWatchEvent event)
    {
        if (!callback)
            return;
        // Set only while the callback runs, which is when watch_get_events has something to
        // report; in between it reads 0. Readable and writable are reported by separate calls.
        happened = event;
        callback(this, fd, event, userdata);
        // The callback may have released this watch. The write is still valid because release()
        // defers the deletion.
        happened = AvahiWatchEvent(0);
    }

    void release()
    {
        callback = nullptr;
        want(AvahiWatchEvent(0));
        deleteLater();
    }

    int fd;
    AvahiWatchCallback callback;
    void *userdata;
    AvahiWatchEvent wanted = AvahiWatchEvent(0);
    AvahiWatchEvent happened = AvahiWatchEvent(0);
    QSocketNotifier readable;
    QSocketNotifier writable;
};

struct AvahiTimeout : QObject {
    AvahiTimeout(QObject *owner, AvahiTimeoutCallback callback, void *userdata)
        : QObject(owner), callback(callback), userdata(userdata)
    {
        timer.setSingleShot(true);
        // Qt's default coarse timer may be some 5% off, so it could fire before the deadline.
        timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&timer, &QTimer::timeout, this, [this] {
            // this-> reaches the member, which release() clears; the bare name would mean the
            // constructor's parameter.
            if (this->callback)
                this->callback(this, this->userdata);
        });
    }

    // Avahi's deadlines are absolute wall-clock times; none means disarmed.
    void setDeadline(const struct timeval *tv)
    {
        if (!tv || !callback) {
            timer.stop();
            return;
        }
        struct timeval now {};
        gettimeofday(&now, nullptr);
        // The microsecond part may be negative and still adds up: from 10.9 s to 12.1 s is 2000000
        // - 800000 = 1200000.
        const long long micros = (long long)(tv->tv_sec - now.tv_sec) * 1000000 + (tv->tv_usec - now.tv_usec);
        // Rounded up so as not to fire early: 1500 microseconds become 2 ms. A deadline already
        // past gives 0, which fires from the event loop and not from inside this call.
        timer.start(micros <= 0 ? 0 : int((micros + 999) / 1000));
    }

    void release()
    {
        callback = nullptr;
        timer.stop();
        deleteLater();
    }

    AvahiTimeoutCallback callback;
    void *userdata;
    QTimer timer;
};

namespace discovery {
namespace {

QObject *ownerOf(const AvahiPoll *api)
{
    // Relies on the constructor having stored the QtAvahiPoll itself in userdata.
    return static_cast<QtAvahiPoll *>(api->userdata)->owner();
}

} // namespace

QtAvahiPoll::QtAvahiPoll()
{
    // The table points back at this object, so it must stay at its address while Avahi uses the
    // table; hence no copying.
    m_api.userdata = this;
    m_api.watch_new = [](const AvahiPoll *api, int fd, AvahiWatchEvent event, AvahiWatchCallback callback,
                         void *userdata) -> AvahiWatch * {
        return new AvahiWatch(ownerOf(api), fd, event, callback, userdata);
    };
    m_api.watch_update = [](AvahiWatch *w, AvahiWatchEvent event) { w->want(event); };
    m_api.watch_get_events = [](AvahiWatch *w) { return w->happened; };
    m_api.watch_free = [](AvahiWatch *w) { w->release(); };
    m_api.timeout_new = [](const AvahiPoll *api, const struct timeval *tv, AvahiTimeoutCallback callback,
                           void *userdata) -> AvahiTimeout * {
        auto *t = new AvahiTimeout(ownerOf(api), callback, userdata);
        // A null deadline gives a timeout that exists but stays disarmed until timeout_update sets
        // one.
        t->setDeadline(tv);
        return t;
    };
    m_api.timeout_update = [](AvahiTimeout *t, const struct timeval *tv) { t->setDeadline(tv); };
    m_api.timeout_free = [](AvahiTimeout *t) { t->release(); };
}

QtAvahiPoll::~QtAvahiPoll() = default; // m_owner deletes what is left

} // namespace discovery
