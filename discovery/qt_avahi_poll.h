#pragma once
// Avahi's main-loop interface on Qt's event loop: a watch is a pair of
// socket notifiers, a timeout a single-shot timer. Avahi's callbacks then run
// on the thread that owns this object, between the other events, and wake
// it only when its descriptors or its own deadlines do.
#include <avahi-common/watch.h>

#include <QObject>

namespace discovery {

class QtAvahiPoll {
public:
    QtAvahiPoll();
    ~QtAvahiPoll(); // frees the watches and timeouts that are left
    QtAvahiPoll(const QtAvahiPoll &) = delete;
    QtAvahiPoll &operator=(const QtAvahiPoll &) = delete;

    const AvahiPoll *api() const { return &m_api; }
    QObject *owner() { return &m_owner; } // the parent of every watch and timeout

private:
    AvahiPoll m_api{};
    QObject m_owner;
};

} // namespace discovery
