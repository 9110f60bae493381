#pragma once
// This program's link to the system's zeroconf daemon (avahi-daemon, over
// the system bus), shared by what publishes and what browses. When there is
// no daemon, or it goes, unavailable() says why, once until it is back; a
// copy that has lost it connects again when it returns.
#include "discovery/qt_avahi_poll.h"

#include <QObject>
#include <QString>

struct AvahiClient;

namespace discovery {

// The service type every copy publishes and browses.
inline const char *const kServiceType = "_tumblegrid._tcp";

class Zeroconf : public QObject {
    Q_OBJECT
public:
    explicit Zeroconf(QObject *parent = nullptr);
    ~Zeroconf() override;

    // Connects to the daemon; the answer comes as running() or unavailable().
    // With TUMBLEGRID_ZEROCONF=0 in the environment it does nothing: this
    // copy neither publishes nor lists, and says nothing of it.
    void start();
    static bool turnedOff();
    // The daemon's client, while there is one; entries and browsers made on
    // it are freed with it, after lost().
    AvahiClient *client() const { return m_client; }
    // The daemon runs and its host name is settled: entries can be added.
    bool isRunning() const { return m_running; }

signals:
    void running();               // publishing and browsing can begin (again)
    void stopped();               // the daemon re-registers: entries wait for running()
    void lost();                  // the client goes: drop every entry group and browser made on it
    void unavailable(const QString &why);

private:
    static void stateChanged(AvahiClient *client, int state, void *self);
    void onState(AvahiClient *client, int state);
    void connectAgain();
    void tell(const QString &why);

    QtAvahiPoll m_poll;
    AvahiClient *m_client = nullptr;
    bool m_running = false;
    bool m_told = false; // unavailable() said so and nothing has run since
};

} // namespace discovery
