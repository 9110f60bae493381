#include "bot/session.h"

#include "bot/conversation.h"
#include "edge/network_failure.h"
#include "net/receive_length.h"
#include "net/wire.h"
#include "sockets/socket_component.h"
#include "sockets/address.h"

#include <QDir>

#include <algorithm>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <cstdio>
#include <sys/resource.h>
#include <sys/socket.h>

namespace bot {

namespace {

// Descriptors beside the players' and the waiting joiners': the listener,
// a joiner being turned away, and a few for the libraries.
constexpr int kSpareDescriptors = 4;
// Fewer waiting joiners than this and the computer would hardly take anyone in.
constexpr int kFewestWaiting = 4;

// Descriptors open now (the directory read takes one, counted as spare).
int openDescriptors()
{
    const QDir fds(QStringLiteral("/proc/self/fd"));
    return fds.exists() ? int(fds.entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::System).size()) : 16;
}

} // namespace

Session::Session(const Settings &settings, QObject *parent)
    : QObject(parent), m_settings(settings), m_versionWait([this] { noVersionQuery(); })
{
    if (m_settings.listen) {
        // The threads and the table are shared out by the players present.
        m_sharing = std::make_shared<Sharing>(m_settings.threads, m_settings.tableBits, m_settings.ponder);
        m_settings.sharing = m_sharing;
        m_listener = new sockets::SocketComponent(this);
        m_listener->loopbackOnly = m_settings.loopback;
        // Room in the kernel's queue for every player joining at once, a full
        // waiting room and as many again waiting to be asked: a joiner the
        // queue has no room for is left to retry its connect, seconds later.
        m_listener->backlog = std::max(128, m_settings.players + 2 * kMostWaiting);
        m_listener->onJoinerWaiting = [this](int) { takeJoiners(); };
        m_listener->onError = [this](int socket, int code, const QString &message) {
            error(0, socket, edge::failureOf(code, message));
        };
    }
    m_versionWait.setInterval(m_settings.versionWaitMs);
    // After the event in hand, which may be about a player of m_players.
    m_takeJoiners.setSingleShot(true);
    m_takeJoiners.setInterval(0);
    connect(&m_takeJoiners, &QTimer::timeout, this, &Session::takeJoiners);
}

Session::~Session()
{
    for (Player &p : m_players)
        delete p.conversation; // before the component it talks through
}

bool Session::start()
{
    if (m_settings.listen && !descriptorsSuffice())
        return false;
    m_starting = true;
    if (m_settings.listen) {
        m_listener->port = m_settings.port;
        m_listener->listen();
    } else {
        Player &player = addPlayer(new sockets::SocketComponent(this));
        player.component->port = m_settings.port;
        player.component->host = m_settings.host;
        player.component->connectToHost();
        if (player.component->connectedSocket() < 0 && !m_startFailed) {
            m_startFailed = true;
            complain(QStringLiteral("cannot connect: no address for ") + m_settings.host);
        }
    }
    m_starting = false;
    if (m_startFailed)
        return false;
    if (m_settings.listen) {
        report(nullptr, QStringLiteral("listening on port %1 at level %2").arg(listeningPort()).arg(m_settings.level));
    } else {
        report(nullptr, QStringLiteral("connecting to %1 port %2 at level %3")
                            .arg(m_settings.host, m_settings.port)
                            .arg(m_settings.level));
        m_versionWait.start(); // whether or not the connection is ever made
    }
    return true;
}

bool Session::listensOnLoopbackOnly() const
{
    const int socket = m_listener ? m_listener->listeningSocket() : -1;
    sockaddr_storage bound{};
    socklen_t length = sizeof bound;
    if (socket < 0 || ::getsockname(socket, reinterpret_cast<sockaddr *>(&bound), &length) != 0)
        return false;
    if (bound.ss_family == AF_INET)
        return (ntohl(reinterpret_cast<const sockaddr_in &>(bound).sin_addr.s_addr) >> 24) == 127;
    if (bound.ss_family == AF_INET6) {
        const in6_addr &address = reinterpret_cast<const sockaddr_in6 &>(bound).sin6_addr;
        return IN6_IS_ADDR_LOOPBACK(&address);
    }
    return false;
}

// Every player and every waiting joiner holds a descriptor: a limit that
// cannot hold them all would have the computer fail accepts while it plays.
// The soft limit is raised as far as the hard one allows.
bool Session::descriptorsSuffice()
{
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return true;
    const rlim_t fixed = rlim_t(openDescriptors() + kSpareDescriptors);
    const rlim_t wanted = fixed + rlim_t(m_settings.players) + rlim_t(kMostWaiting);
    if (limit.rlim_cur < wanted) {
        rlimit raised = limit;
        raised.rlim_cur = limit.rlim_max == RLIM_INFINITY ? wanted : std::min(wanted, limit.rlim_max);
        if (raised.rlim_cur > limit.rlim_cur && ::setrlimit(RLIMIT_NOFILE, &raised) == 0)
            limit = raised;
    }
    const qint64 room = qint64(limit.rlim_cur) - qint64(fixed) - m_settings.players;
    if (room < kFewestWaiting) {
        const qint64 fit = qint64(limit.rlim_cur) - qint64(fixed) - kFewestWaiting;
        complain(QStringLiteral("--players %1 needs %2 descriptors, and this process may open %3 (ulimit -n); %4")
                     .arg(m_settings.players)
                     .arg(qint64(fixed) + m_settings.players + kFewestWaiting)
                     .arg(qint64(limit.rlim_cur))
                     .arg(fit > 0 ? QStringLiteral("at most %1 players fit").arg(fit)
                                  : QStringLiteral("not one player fits")));
        return false;
    }
    m_waitingRoom = int(std::min<qint64>(room, kMostWaiting));
    return true;
}

quint16 Session::listeningPort() const
{
    return m_listener ? m_listener->listeningPort() : 0;
}

void Session::leave()
{
    for (Player &p : m_players)
        if (p.conversation)
            p.conversation->leave();
}

int Session::playing() const
{
    return int(std::count_if(m_players.begin(), m_players.end(), [](const Player &p) { return p.placed; }));
}

int Session::waiting() const
{
    return int(m_players.size()) - playing();
}

int Session::gamesFinished() const
{
    int games = m_games;
    for (const Player &p : m_players)
        games += p.conversation ? p.conversation->gamesFinished() : 0;
    return games;
}

Conversation *Session::conversation() const
{
    for (auto p = m_players.rbegin(); p != m_players.rend(); ++p)
        if (p->conversation)
            return p->conversation;
    return nullptr;
}

Session::Player *Session::find(int number)
{
    for (Player &p : m_players)
        if (p.number == number)
            return &p;
    return nullptr;
}

std::optional<Session::Player> Session::takeOut(int number)
{
    const auto it = std::find_if(m_players.begin(), m_players.end(), [number](const Player &p) { return p.number == number; });
    if (it == m_players.end())
        return std::nullopt;
    const Player gone = *it;
    m_players.erase(it);
    return gone;
}

void Session::endConversation(const Player &gone)
{
    if (gone.conversation) {
        gone.conversation->end();
        gone.conversation->deleteLater();
    }
}

void Session::abortConnection(const Player &gone)
{
    if (gone.component->connectedSocket() >= 0)
        gone.component->abort();
    gone.component->deleteLater();
}

Session::Player &Session::addPlayer(sockets::SocketComponent *component)
{
    Player player;
    player.number = ++m_peers;
    player.component = component;
    component->maxReceiveLength = wire::kReceiveLength; // the length its wire rules cut at
    const int number = player.number;
    component->onConnected = [this, number](int) {
        Player *p = find(number);
        if (p && !p->conversation)
            startConversation(*p, false);
    };
    component->onDataAvailable = [this, number](int) { dataAvailable(number); };
    component->onPeerClosed = [this, number](int) { peerGone(number, QStringLiteral("closed the connection")); };
    component->onError = [this, number](int socket, int code, const QString &message) {
        error(number, socket, edge::failureOf(code, message));
    };
    m_players.push_back(player);
    sharePlaces();
    return m_players.back();
}

// Joiners waiting in the kernel's queue: asked "VER" while the waiting room
// has space, turned away with a word once every place is taken; left in the
// queue, connected, while the room is full. One notification may stand for
// many joiners at once: each is asked now, not one event-loop turn after another.
void Session::takeJoiners()
{
    if (!m_listener || m_ended)
        return;
    for (;;) {
        if (playing() >= m_settings.players) {
            if (!m_listener->turnAway(busyLine()))
                return;
            report(nullptr, QStringLiteral("turned away a joiner: %1 playing already").arg(playing()));
            continue;
        }
        if (waiting() >= m_waitingRoom)
            return; // taken once one answers or goes
        if (m_listener->accept() < 0)
            return;
        m_outOfDescriptors = false;
        auto *component = new sockets::SocketComponent(this);
        component->adopt(*m_listener);
        Player &player = addPlayer(component);
        const int number = player.number;
        startConversation(player, true);
        if (Player *p = find(number); p && p->conversation)
            connect(&p->conversation->core(), &GameCore::peerVerified, this, [this, number] { place(number); });
    }
}

// The joiner answered "VER": it takes a place. When that was the last one,
// those still to answer are told now, before any of them is greeted.
void Session::place(int number)
{
    Player *player = find(number);
    if (!player || player->placed)
        return;
    player->placed = true;
    sharePlaces();
    emit playersChanged();
    report(player, QStringLiteral("joined: ") + peerAddress(*player->component));
    m_takeJoiners.start(); // its room among the waiting is free
    if (playing() < m_settings.players)
        return;
    std::vector<int> unplaced;
    for (const Player &p : m_players)
        if (!p.placed)
            unplaced.push_back(p.number);
    for (const int n : unplaced)
        turnAway(n);
}

void Session::turnAway(int number)
{
    const std::optional<Player> taken = takeOut(number);
    if (!taken)
        return;
    const Player &gone = *taken;
    if (gone.placed)
        emit playersChanged();
    endConversation(gone);
    if (gone.component->connectedSocket() >= 0) {
        gone.component->send(busyLine());
        gone.component->close();
    }
    gone.component->deleteLater();
    report(nullptr, QStringLiteral("turned away a joiner: %1 playing already").arg(playing()));
}

// The chat line a joiner beyond the places reads before the close.
QString Session::busyLine() const
{
    const QString text = m_settings.players == 1
                             ? QStringLiteral("Sorry, I am playing someone else. Please try again later.")
                             : QStringLiteral("Sorry, I am playing %1 games already, as many as I play at once. "
                                              "Please try again later.")
                                   .arg(m_settings.players);
    return wire::chatLine(m_settings.nick, text);
}

void Session::startConversation(Player &player, bool listening)
{
    const int number = player.number;
    sockets::SocketComponent *component = player.component;
    Conversation::Hooks hooks{
        [component](const QString &text) { component->send(text); },
        [this, number](const QString &reason) { peerGone(number, reason); },
        [this, number](const QString &line) { report(find(number), line); },
        [this, number] {
            m_versionWait.stop();
            // A listening computer's joiner has joined once it answers and takes a place.
            if (Player *p = find(number); p && !m_settings.listen) {
                p->placed = true;
                report(p, QStringLiteral("joined: ") + peerAddress(*p->component));
            }
        },
        [component] { return component->retransmitTimeoutMs(); },
    };
    player.conversation = new Conversation(m_settings, listening, std::move(hooks), this);
    player.conversation->begin();
}

void Session::dataAvailable(int number)
{
    Player *player = find(number);
    if (!player)
        return;
    const QString chunk = player->component->receive(); // once per notification, which re-arms it
    if (player->conversation)
        player->conversation->receive(chunk);
}

void Session::peerGone(int number, const QString &reason)
{
    const std::optional<Player> taken = takeOut(number);
    if (!taken)
        return;
    const Player &gone = *taken;
    sharePlaces();
    if (gone.placed)
        emit playersChanged();
    if (gone.conversation)
        m_games += gone.conversation->gamesFinished();
    endConversation(gone);
    abortConnection(gone);
    report(&gone, QStringLiteral("left: ") + reason);
    if (!m_settings.listen)
        finish(0);
    else
        m_takeJoiners.start(); // a place or the waiting room has room again
}

void Session::noVersionQuery()
{
    if (m_settings.listen || m_ended || m_players.empty())
        return;
    const Player gone = m_players.front();
    m_players.clear();
    endConversation(gone);
    abortConnection(gone);
    complain(QStringLiteral("no version query from %1 within %2 s").arg(m_settings.host).arg(m_settings.versionWaitMs / 1000.0));
    finish(1);
}

void Session::finish(int exitCode)
{
    if (m_ended)
        return;
    m_ended = true;
    m_versionWait.stop();
    QTimer::singleShot(0, this, [this, exitCode] { emit finished(exitCode); });
}

void Session::sharePlaces()
{
    if (m_sharing)
        m_sharing->setPresent(playing());
}

void Session::error(int number, int socket, const core::NetworkFailure &failure)
{
    using core::FailureKind;
    const QString &message = failure.text;
    if (m_starting) {
        if (!m_startFailed) // the first failure says it; what follows from it does not
            complain(QStringLiteral("cannot %1: %2").arg(m_settings.listen ? QStringLiteral("listen") : QStringLiteral("connect"), message));
        m_startFailed = true;
        return;
    }
    if (number == 0 && m_settings.listen
        && (failure.kind == FailureKind::NoDescriptor || failure.kind == FailureKind::NoBufferSpace)) {
        // The listener waits for a descriptor to be freed; it is said once
        // until a joiner is taken again.
        if (!m_outOfDescriptors)
            complain(QStringLiteral("cannot take a joiner now: %1; joiners wait until a descriptor is free").arg(message));
        m_outOfDescriptors = true;
        return;
    }
    Player *player = find(number);
    if (!player)
        return; // the listener: an accept that found nobody, and the like
    if (!m_settings.listen && !player->conversation && !m_ended && socket == player->component->connectedSocket()) {
        // The connection attempt failed.
        player->component->deleteLater();
        m_players.clear();
        complain(QStringLiteral("cannot connect: ") + message);
        finish(1);
        return;
    }
    // A timed-out connection is a player whose machine has gone: its place is free.
    if (failure.kind == FailureKind::Reset || failure.kind == FailureKind::Aborted || failure.kind == FailureKind::TimedOut)
        peerGone(number, message.toLower());
    else if (failure.kind == FailureKind::NoBufferSpace) // the socket's own send queue overflowed
        peerGone(number, QStringLiteral("send queue full")); // the socket is closed already
    // Anything else (a send that would block, a socket already gone) changes nothing.
}

void Session::report(const Player *player, const QString &line) const
{
    if (m_settings.quiet)
        return;
    // Many play a listening computer at once: each line says whose it is.
    const QString whose = player && m_settings.listen ? QStringLiteral("[%1] ").arg(player->number) : QString();
    std::fprintf(stdout, "%s\n", (whose + line).toLocal8Bit().constData());
    std::fflush(stdout);
}

void Session::complain(const QString &line) const
{
    std::fprintf(stderr, "tumblegrid-bot: %s\n", line.toLocal8Bit().constData());
    std::fflush(stderr);
}

QString Session::peerAddress(const sockets::SocketComponent &component)
{
    sockets::SocketAddress peer;
    peer.length = sizeof peer.storage;
    const int fd = component.connectedSocket();
    if (fd < 0 || ::getpeername(fd, peer.data(), &peer.length) != 0)
        return QStringLiteral("unknown address");
    return peer.text();
}

} // namespace bot
