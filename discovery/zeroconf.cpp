#include "discovery/zeroconf.h"

#include <avahi-client/client.h>
#include <avahi-common/error.h>

#include <QTimer>

namespace discovery {

Zeroconf::Zeroconf(QObject *parent) : QObject(parent) {}

Zeroconf::~Zeroconf()
{
    if (m_client) {
        emit lost();
        avahi_client_free(m_client); // before the poll its watches live on
    }
}

bool Zeroconf::turnedOff()
{
    return qEnvironmentVariable("TUMBLEGRID_ZEROCONF") == QLatin1String("0");
}

void Zeroconf::start()
{
    if (m_client || turnedOff())
        return;
    int error = 0;
    m_client = avahi_client_new(m_poll.api(), AvahiClientFlags(0),
                                [](AvahiClient *c, AvahiClientState s, void *self) { stateChanged(c, int(s), self); },
                                this, &error);
    if (!m_client) {
        tell(QString::fromUtf8(avahi_strerror(error)));
        connectAgain(); // and waits for a daemon that starts later
    }
}

void Zeroconf::stateChanged(AvahiClient *client, int state, void *self)
{
    static_cast<Zeroconf *>(self)->onState(client, state);
}

void Zeroconf::onState(AvahiClient *client, int state)
{
    // The first call comes from inside avahi_client_new, before it returns.
    if (!m_client)
        m_client = client;
    switch (AvahiClientState(state)) {
    case AVAHI_CLIENT_S_RUNNING:
        m_running = true;
        m_told = false;
        emit running();
        break;
    case AVAHI_CLIENT_S_COLLISION:
    case AVAHI_CLIENT_S_REGISTERING:
        // The daemon is settling its host name: entries wait for RUNNING again.
        if (m_running) {
            m_running = false;
            emit stopped();
        }
        break;
    case AVAHI_CLIENT_FAILURE: {
        const QString why = QString::fromUtf8(avahi_strerror(avahi_client_errno(client)));
        const bool wasRunning = m_running;
        m_running = false;
        if (wasRunning)
            emit stopped();
        tell(why);
        // Freed outside Avahi's own callback; a new client waits for the daemon.
        QTimer::singleShot(0, this, &Zeroconf::connectAgain);
        break;
    }
    case AVAHI_CLIENT_CONNECTING:
        break; // the daemon is not there yet: running() comes when it is
    }
}

void Zeroconf::connectAgain()
{
    if (m_client) {
        emit lost();
        avahi_client_free(m_client);
        m_client = nullptr;
    }
    int error = 0;
    m_client = avahi_client_new(m_poll.api(), AVAHI_CLIENT_NO_FAIL,
                                [](AvahiClient *c, AvahiClientState s, void *self) { stateChanged(c, int(s), self); },
                                this, &error);
    if (!m_client)
        tell(QString::fromUtf8(avahi_strerror(error)));
}

void Zeroconf::tell(const QString &why)
{
    if (m_told)
        return;
    m_told = true;
    emit unavailable(why);
}

} // namespace discovery
