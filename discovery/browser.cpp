/*
 * Keeps a live list of the games other copies announce through Avahi. Once the daemon runs,
 * start() opens a browser whose events reach browsed(), which adds or drops a Sighting. The
 * resolver held by that sighting then reports to resolved(), which fills in its game, and games()
 * merges the resolved ones by name. Both callbacks are static and find their Browser through the
 * userdata pointer. gamesChanged() goes out after m_sightings has been updated, so a listener may
 * call games() straight away.
 */
#include "discovery/browser.h"
#include "discovery/zeroconf.h"

#include <avahi-client/lookup.h>
#include <avahi-common/address.h>
#include <avahi-common/strlst.h>

#include <net/if.h>

#include <algorithm>
#include <map>

namespace discovery {

// Owned by m_sightings through a plain pointer, so whoever takes a sighting out must also delete
// it.
struct Browser::Sighting {
    int interface = 0;
    int protocol = 0;
    QString name;
    QString domain;
    AvahiServiceResolver *resolver = nullptr; // kept: it reports TXT changes too
    // False until the first answer, and again while a name that changed host is looked up anew;
    // games() skips it meanwhile.
    bool resolved = false;
    FoundGame game;
};

namespace {

// The interface index matters for link-local IPv6 only: fe80::1 seen on the link eth0 gives
// "fe80::1%eth0". An index that no longer has a name leaves the address bare.
QString addressText(const AvahiAddress *address, int interface)
{
    char text[AVAHI_ADDRESS_STR_MAX] = {};
    avahi_address_snprint(text, sizeof text, address);
    QString result = QString::fromLatin1(text);
    // A link-local IPv6 address is reached through its link only.
    if (address->proto == AVAHI_PROTO_INET6 && result.startsWith(QLatin1String("fe80"), Qt::CaseInsensitive)) {
        char name[IF_NAMESIZE] = {};
        if (if_indextoname(unsigned(interface), name))
            result += QLatin1Char('%') + QString::fromLatin1(name);
    }
    return result;
}

// Splits at the first '=' only, so "a=b=c" gives the key "a" with the value "b=c", and an entry
// without '=' gets an empty value. Should a key come twice, the later one in the list replaces the
// earlier.
QHash<QByteArray, QByteArray> txtOf(AvahiStringList *list)
{
    QHash<QByteArray, QByteArray> records;
    for (AvahiStringList *item = list; item; item = avahi_string_list_get_next(item)) {
        // The length comes from Avahi and not from a terminator, so zero bytes in a value survive.
        const QByteArray text(reinterpret_cast<const char *>(avahi_string_list_get_text(item)),
                              int(avahi_string_list_get_size(item)));
        const int equals = text.indexOf('=');
        if (equals < 0)
            records.insert(text, QByteArray());
        else
            records.insert(text.left(equals), text.mid(equals + 1));
    }
    return records;
}

} // namespace

Browser::Browser(Zeroconf &zeroconf, QObject *parent) : QObject(parent), m_zeroconf(zeroconf)
{
    connect(&zeroconf, &Zeroconf::running, this, &Browser::start);
    connect(&zeroconf, &Zeroconf::stopped, this, [this] { forget(true); });
    connect(&zeroconf, &Zeroconf::lost, this, [this] { forget(false); });
    // running() may have been emitted before this object was connected, so a daemon that is
    // already up is handled here.
    if (zeroconf.isRunning())
        start();
}

// If the client went first, lost() has already emptied m_sightings and m_browser, so nothing is
// freed twice here.
Browser::~Browser()
{
    blockSignals(true); // whoever listens may be going too
    forget(true);
}

void Browser::start()
{
    // A repeated running() must not open a second browser, whose pointer would overwrite the
    // first.
    if (m_browser || !m_zeroconf.isRunning())
        return;
    // No link or protocol is fixed, so one game can be reported several times, once for each pair
    // it is seen on. The captureless lambda serves as the C callback, and this travels as its
    // userdata.
    m_browser = avahi_service_browser_new(
        m_zeroconf.client(), AVAHI_IF_UNSPEC, AVAHI_PROTO_UNSPEC, kServiceType, nullptr, AvahiLookupFlags(0),
        [](AvahiServiceBrowser *b, AvahiIfIndex i, AvahiProtocol p, AvahiBrowserEvent e, const char *n,
           const char *t, const char *d, AvahiLookupResultFlags f, void *self) {
            browsed(b, i, p, int(e), n, t, d, int(f), self);
        },
        this);
}

// Everything seen goes; freeAll says whether the Avahi objects are still ours
// to free (not when the client is going, which frees them itself).
void Browser::forget(bool freeAll)
{
    // Asked before the loop deletes the sightings. If none was resolved, games() was empty already
    // and no signal is due.
    const bool hadGames = std::any_of(m_sightings.begin(), m_sightings.end(), [](Sighting *s) { return s->resolved; });
    for (Sighting *s : m_sightings) {
        if (freeAll && s->resolver)
            avahi_service_resolver_free(s->resolver);
        delete s;
    }
    m_sightings.clear();
    if (freeAll && m_browser)
        avahi_service_browser_free(m_browser);
    // Null again in both cases, so that the next running() opens a new browser.
    m_browser = nullptr;
    if (hadGames)
        emit gamesChanged();
}

void Browser::browsed(AvahiServiceBrowser *, int interface, int protocol, int event, const char *name,
                      const char *, const char *domain, int flags, void *selfPointer)
{
    auto *self = static_cast<Browser *>(selfPointer);
    // Link, protocol, name and domain together identify a sighting; the same name on another link
    // is a separate one.
    auto same = [&](Sighting *s) {
        return s->interface == interface && s->protocol == protocol && s->name == QString::fromUtf8(name)
               && s->domain == QString::fromUtf8(domain);
    };
    switch (AvahiBrowserEvent(event)) {
    case AVAHI_BROWSER_NEW: {
        if (flags & AVAHI_LOOKUP_RESULT_OUR_OWN)
            return; // this copy's own game
        if (std::any_of(self->m_sightings.begin(), self->m_sightings.end(), same))
            return;
        auto *s = new Sighting;
        s->interface = interface;
        s->protocol = protocol;
        s->name = QString::fromUtf8(name);
        s->domain = QString::fromUtf8(domain);
        // The sighting joins the list only once it has a resolver. If none could be made it is
        // dropped, and the entry stays unlisted.
        s->resolver = self->resolverFor(self->m_zeroconf.client(), s);
        if (!s->resolver) {
            delete s;
            return;
        }
        self->m_sightings.push_back(s);
        break;
    }
    case AVAHI_BROWSER_REMOVE: {
        auto it = std::find_if(self->m_sightings.begin(), self->m_sightings.end(), same);
        // This copy's own entries were not recorded when they appeared, so their removal ends
        // here.
        if (it == self->m_sightings.end())
            return;
        Sighting *s = *it;
        // Read before the delete. A sighting that was not resolved was not in games(), so its
        // removal is silent.
        const bool wasShown = s->resolved;
        self->m_sightings.erase(it);
        avahi_service_resolver_free(s->resolver);
        delete s;
        if (wasShown)
            emit self->gamesChanged();
        break;
    }
    case AVAHI_BROWSER_FAILURE:
    case AVAHI_BROWSER_CACHE_EXHAUSTED:
    case AVAHI_BROWSER_ALL_FOR_NOW:
        break;
    }
}

// A resolver for the sighting, kept while it lasts: it reports changes too.
// It asks for the address of the family the entry was seen on.
AvahiServiceResolver *Browser::resolverFor(AvahiClient *client, const Sighting *s)
{
    return avahi_service_resolver_new(
        client, s->interface, s->protocol, s->name.toUtf8().constData(), kServiceType, s->domain.toUtf8().constData(),
        s->protocol, AvahiLookupFlags(0),
        [](AvahiServiceResolver *r, AvahiIfIndex i, AvahiProtocol p, AvahiResolverEvent e, const char *n,
           const char *t, const char *d, const char *h, const AvahiAddress *a, uint16_t port, AvahiStringList *txt,
           AvahiLookupResultFlags f, void *me) { resolved(r, i, p, int(e), n, t, d, h, a, port, txt, int(f), me); },
        this);
}

void Browser::resolved(AvahiServiceResolver *resolver, int interface, int, int event, const char *name,
                       const char *, const char *, const char *host, const void *address, quint16 port,
                       void *txt, int, void *selfPointer)
{
    auto *self = static_cast<Browser *>(selfPointer);
    // Matched by resolver and not by name, since the resolver is what belongs to exactly one
    // sighting.
    auto it = std::find_if(self->m_sightings.begin(), self->m_sightings.end(),
                           [resolver](Sighting *s) { return s->resolver == resolver; });
    if (it == self->m_sightings.end())
        return;
    Sighting *s = *it;
    if (AvahiResolverEvent(event) != AVAHI_RESOLVER_FOUND)
        return; // a time-out: it may still resolve once the host answers
    const QString newHost = QString::fromUtf8(host);
    // While resolved is false this test is skipped, so the first answer, or the first one after a
    // change of host, is taken whatever host it names.
    if (s->resolved && newHost != s->game.host) {
        // The name moved to another host (a clash settled the other way). A
        // resolver kept alive can report the old host's address with the new
        // record, so a fresh one looks the name up anew; until then it is not listed.
        s->resolved = false;
        // The client is read from the old resolver before that is freed; the new one is made on
        // the same client.
        AvahiClient *client = avahi_service_resolver_get_client(resolver);
        avahi_service_resolver_free(resolver);
        s->resolver = self->resolverFor(client, s);
        emit self->gamesChanged();
        return;
    }
    // A later answer, such as one with new TXT records, overwrites the whole game, and the signal
    // goes out even if nothing differs.
    s->resolved = true;
    s->game.name = QString::fromUtf8(name);
    s->game.host = QString::fromUtf8(host);
    s->game.address = addressText(static_cast<const AvahiAddress *>(address), interface);
    s->game.port = port;
    s->game.txt = txtOf(static_cast<AvahiStringList *>(txt));
    emit self->gamesChanged();
}

QList<FoundGame> Browser::games() const
{
    // One game a name: the IPv4 sighting first, then the lowest link.
    std::map<QString, const Sighting *> best;
    for (const Sighting *s : m_sightings) {
        if (!s->resolved)
            continue;
        auto [it, added] = best.emplace(s->name, s);
        const Sighting *held = it->second;
        // With differing protocols IPv4 wins, otherwise the lower link index. Seen over IPv6 on
        // link 2, then IPv4 on link 3, then IPv4 on link 2, a game ends up with the last of these.
        const bool better = (s->protocol == AVAHI_PROTO_INET) != (held->protocol == AVAHI_PROTO_INET)
                                ? s->protocol == AVAHI_PROTO_INET
                                : s->interface < held->interface;
        if (!added && better)
            it->second = s;
    }
    QList<FoundGame> games;
    // The map is sorted by its key, which gives the list its order by name.
    for (const auto &[name, s] : best)
        games.append(s->game);
    return games;
}

} // namespace discovery
