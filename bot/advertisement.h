#pragma once
// A listening computer on this network says so: "Computer, level N" as a
// game of the game's service type, with its free places in the TXT records
// (busy once none is left). One that only its own machine can reach
// (--loopback, as the one a window starts for its player has, or a listener
// bound to a loopback address) publishes nothing.
#include "discovery/publisher.h"
#include "discovery/zeroconf.h"

#include <QObject>

namespace bot {

class Session;
struct Settings;

class Advertisement : public QObject {
    Q_OBJECT
public:
    Advertisement(const Settings &settings, Session &session, QObject *parent = nullptr);

    // Whether a computer with these settings and this listener is published.
    static bool wanted(const Settings &settings, const Session &session);

private:
    void update();

    const Settings &m_settings;
    Session &m_session;
    discovery::Zeroconf m_zeroconf;
    discovery::Publisher m_publisher{m_zeroconf};
};

} // namespace bot
