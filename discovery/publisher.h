#pragma once
// One game on this network: a DNS-SD service of the game's type under a
// name, on a port, with TXT records. A clash of names is settled the way
// Avahi settles it ("Bob" becomes "Bob #2"); TXT changes go out as updates of
// the same entry. Whatever is asked while the daemon is away is published
// once it runs again.
#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>

struct AvahiEntryGroup;

namespace discovery {

class Zeroconf;

using TxtRecords = QList<QPair<QByteArray, QByteArray>>; // key=value, in order

struct Advert {
    QString name;
    quint16 port = 0;
    TxtRecords txt;
};

class Publisher : public QObject {
    Q_OBJECT
public:
    explicit Publisher(Zeroconf &zeroconf, QObject *parent = nullptr);
    ~Publisher() override;

    // Publishes the advert, or changes what is published to it.
    void publish(const Advert &advert);
    void withdraw();
    bool wanted() const { return m_wanted; }
    // The name the network knows it by, once established ("" before).
    QString establishedName() const { return m_established; }

signals:
    void established(const QString &name);
    void failed(const QString &why);

private:
    static void groupChanged(AvahiEntryGroup *group, int state, void *self);
    void onGroup(AvahiEntryGroup *group, int state);
    void add();
    void dropGroup();

    Zeroconf &m_zeroconf;
    AvahiEntryGroup *m_group = nullptr;
    Advert m_advert;
    QString m_name;        // the advert's name, or the alternative a clash gave
    QString m_established;
    bool m_wanted = false;
    bool m_added = false;  // the group holds the service under m_name and m_advert.port
};

} // namespace discovery
