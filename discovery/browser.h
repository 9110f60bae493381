#pragma once
// The games published on this network, as they appear, change and go: each
// service of the game's type, resolved to its host, address, port and TXT
// records. A game seen over IPv4 and IPv6 (or on several links) is one game;
// its IPv4 address is preferred, so a typed or chosen address works alike.
// The copy's own entries (published through the same Zeroconf) are left out.
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <vector>

struct AvahiClient;
struct AvahiServiceBrowser;
struct AvahiServiceResolver;

namespace discovery {

class Zeroconf;

struct FoundGame {
    QString name;    // the service's instance name
    QString host;    // the publishing host's name, e.g. "bob.local"
    QString address; // where to connect, e.g. "10.0.0.5" or "fe80::1%eth0"
    quint16 port = 0;
    QHash<QByteArray, QByteArray> txt;
    QByteArray value(const char *key) const { return txt.value(QByteArray(key)); }
};

class Browser : public QObject {
    Q_OBJECT
public:
    explicit Browser(Zeroconf &zeroconf, QObject *parent = nullptr);
    ~Browser() override;

    // The resolved games, by name.
    QList<FoundGame> games() const;

signals:
    void gamesChanged();

private:
    struct Sighting; // one (link, protocol) on which a name was seen
    static void browsed(AvahiServiceBrowser *, int interface, int protocol, int event, const char *name,
                        const char *type, const char *domain, int flags, void *self);
    static void resolved(AvahiServiceResolver *, int interface, int protocol, int event, const char *name,
                         const char *type, const char *domain, const char *host, const void *address,
                         quint16 port, void *txt, int flags, void *self);
    AvahiServiceResolver *resolverFor(AvahiClient *client, const Sighting *s);
    void start();
    void forget(bool freeAll);

    Zeroconf &m_zeroconf;
    AvahiServiceBrowser *m_browser = nullptr;
    std::vector<Sighting *> m_sightings;
};

} // namespace discovery
