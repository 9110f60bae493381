/*
 * Keeps one service published through Avahi and follows the daemon as it comes and goes. publish()
 * stores the advert and either calls add(), which fills and commits the entry group, or only
 * updates the TXT records of the service already there. Avahi reports the outcome to onGroup(),
 * which announces the established name or moves on to the next one after a clash. m_advert holds
 * what was asked for, while m_name holds the name in use, which may differ.
 */
#include "discovery/publisher.h"
#include "discovery/zeroconf.h"

#include <avahi-client/publish.h>
#include <avahi-common/alternative.h>
#include <avahi-common/error.h>
#include <avahi-common/malloc.h>
#include <avahi-common/strlst.h>

namespace discovery {
namespace {

// A DNS-SD instance name is at most 63 bytes of UTF-8; cut at a character.
QString fitName(const QString &name)
{
    // The limit counts bytes, not characters: 40 times "é" is 80 bytes and is cut to 31 of them,
    // which is 62 bytes.
    QString fitted = name.trimmed();
    while (fitted.toUtf8().size() > 63)
        fitted.chop(1);
    return fitted;
}

// Owns an Avahi string list for the length of a call. Copying is deleted because two owners would
// free the same list.
struct Txt {
    explicit Txt(const TxtRecords &records)
    {
        // Avahi puts a new entry at the front of the list, so walking the records backwards leaves
        // them in their given order.
        for (auto it = records.crbegin(); it != records.crend(); ++it)
            list = avahi_string_list_add_pair_arbitrary(list, it->first.constData(),
                                                         reinterpret_cast<const uint8_t *>(it->second.constData()),
                                                         size_t(it->second.size()));
    }
    ~Txt() { avahi_string_list_free(list); }
    Txt(const Txt &) = delete;
    Txt &operator=(const Txt &) = delete;
    AvahiStringList *list = nullptr;
};

QString alternativeOf(const QString &name)
{
    // The string is allocated by Avahi and must go back through avahi_free().
    char *next = avahi_alternative_service_name(name.toUtf8().constData());
    const QString result = QString::fromUtf8(next);
    avahi_free(next);
    return result;
}

} // namespace

Publisher::Publisher(Zeroconf &zeroconf, QObject *parent) : QObject(parent), m_zeroconf(zeroconf)
{
    // The advert outlives the daemon's absence in m_advert and m_name, so add() needs nothing more
    // to publish it again.
    connect(&zeroconf, &Zeroconf::running, this, [this] {
        if (m_wanted)
            add();
    });
    connect(&zeroconf, &Zeroconf::stopped, this, [this] {
        // Added again once the daemon runs.
        if (m_group)
            avahi_entry_group_reset(m_group);
        m_added = false;
        m_established.clear();
    });
    connect(&zeroconf, &Zeroconf::lost, this, [this] {
        m_group = nullptr; // freed with its client
        m_added = false;
        m_established.clear();
    });
}

Publisher::~Publisher()
{
    dropGroup();
}

void Publisher::publish(const Advert &wanted)
{
    Advert advert = wanted;
    advert.name = fitName(advert.name);
    // Compared with the advert asked for, not with m_name: "Bob" published as "Bob #2" and asked
    // for again as "Bob" is no change. A new port counts as a rename, since an update can carry
    // new TXT records only.
    const bool renamed = advert.name != m_advert.name || advert.port != m_advert.port;
    const bool txtChanged = advert.txt != m_advert.txt;
    if (m_wanted && !renamed && !txtChanged)
        return;
    m_wanted = true;
    m_advert = advert;
    // Without a service in the group there is nothing to update, so even a change of TXT alone
    // goes through add(). The name starts again from the one asked for.
    if (renamed || !m_added) {
        m_name = advert.name;
        return add();
    }
    Txt txt(advert.txt);
    // The service is addressed by m_name, the name it was really added under.
    const int error = avahi_entry_group_update_service_txt_strlst(
        m_group, AVAHI_IF_UNSPEC, AVAHI_PROTO_UNSPEC, AvahiPublishFlags(0), m_name.toUtf8().constData(),
        kServiceType, nullptr, txt.list);
    if (error < 0)
        emit failed(QString::fromUtf8(avahi_strerror(error)));
}

void Publisher::withdraw()
{
    // Also stops a retry already queued by onGroup() and the next running() from publishing again.
    m_wanted = false;
    m_advert = Advert();
    dropGroup();
}

void Publisher::dropGroup()
{
    if (m_group)
        avahi_entry_group_free(m_group); // withdraws what it published
    m_group = nullptr;
    m_added = false;
    m_established.clear();
}

void Publisher::add()
{
    AvahiClient *client = m_zeroconf.client();
    if (!client || !m_zeroconf.isRunning())
        return; // published once the daemon runs
    if (!m_group) {
        m_group = avahi_entry_group_new(
            client, [](AvahiEntryGroup *g, AvahiEntryGroupState s, void *self) { groupChanged(g, int(s), self); }, this);
        if (!m_group) {
            emit failed(QString::fromUtf8(avahi_strerror(avahi_client_errno(client))));
            return;
        }
    } else {
        // Empties the group, so the service is added afresh and not beside its former self.
        avahi_entry_group_reset(m_group);
    }
    m_added = false;
    m_established.clear();
    Txt txt(m_advert.txt);
    // A name this daemon already holds clashes at once; try the next, a bounded few times.
    for (int tries = 0; tries < 50; ++tries) {
        const int error = avahi_entry_group_add_service_strlst(
            m_group, AVAHI_IF_UNSPEC, AVAHI_PROTO_UNSPEC, AvahiPublishFlags(0), m_name.toUtf8().constData(),
            kServiceType, nullptr, nullptr, m_advert.port, txt.list);
        if (error == AVAHI_ERR_COLLISION) {
            // Kept in m_name, so that later TXT updates and a return of the daemon use the same
            // alternative.
            m_name = alternativeOf(m_name);
            continue;
        }
        if (error < 0) {
            emit failed(QString::fromUtf8(avahi_strerror(error)));
            return;
        }
        // A successful commit only starts the registration; the name counts as established when
        // onGroup() hears so.
        const int committed = avahi_entry_group_commit(m_group);
        if (committed < 0) {
            emit failed(QString::fromUtf8(avahi_strerror(committed)));
            return;
        }
        m_added = true;
        return;
    }
    emit failed(QStringLiteral("no free name"));
}

void Publisher::groupChanged(AvahiEntryGroup *group, int state, void *self)
{
    static_cast<Publisher *>(self)->onGroup(group, state);
}

void Publisher::onGroup(AvahiEntryGroup *group, int state)
{
    // m_group is still null when Avahi calls back from inside avahi_entry_group_new(), so such a
    // call is let through; a call from some other group is ignored.
    if (group != m_group && m_group)
        return;
    switch (AvahiEntryGroupState(state)) {
    case AVAHI_ENTRY_GROUP_ESTABLISHED:
        m_established = m_name;
        emit established(m_name);
        break;
    case AVAHI_ENTRY_GROUP_COLLISION:
        // Another host holds the name: take the next one, as Avahi names them.
        m_name = alternativeOf(m_name);
        // Until the retry runs, a publish() must go through add() and not try to update the
        // clashing entry.
        m_added = false;
        // Queued because add() resets the group whose callback is running now. m_wanted is asked
        // again at that point, as withdraw() may have come in between.
        QMetaObject::invokeMethod(this, [this] { if (m_wanted) add(); }, Qt::QueuedConnection);
        break;
    case AVAHI_ENTRY_GROUP_FAILURE:
        // The client is taken from the group passed in, since m_group may not be set yet.
        emit failed(QString::fromUtf8(avahi_strerror(avahi_client_errno(avahi_entry_group_get_client(group)))));
        break;
    case AVAHI_ENTRY_GROUP_UNCOMMITED:
    case AVAHI_ENTRY_GROUP_REGISTERING:
        break;
    }
}

} // namespace discovery
