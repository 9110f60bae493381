#include "bot/session.h"

#include "bot/conversation.h"
#include "sockets/Sockets.h"
#include "sockets/address.h"
#include "sockets/error_codes.h"


#include <algorithm>
#include <cstdio>
#include <sys/socket.h>

namespace bot {

namespace {

// All the games' search tables together (one table was 16 MB when the
// computer played one game at a time).
constexpr std::uint64_t kTableBudgetBytes = std::uint64_t(128) << 20;
constexpr std::uint64_t kTableEntryBytes = 16;
constexpr unsigned kSmallestTableBits = 10;

} // namespace

unsigned tableBitsFor(int players, unsigned maxBits)
{
    unsigned bits = maxBits;
    const std::uint64_t games = std::uint64_t(std::max(players, 1));
    while (bits > kSmallestTableBits && games * kTableEntryBytes * (std::uint64_t(1) << bits) > kTableBudgetBytes)
        --bits;
    return bits;
}

int threadsPerGame(int threads, int players)
{
    return std::max(1, threads / std::max(players, 1));
}

Session::Session(const Settings &settings, QObject *parent) : QObject(parent), m_settings(settings)
{
    if (m_settings.listen) {
        m_settings.tableBits = tableBitsFor(m_settings.players, m_settings.tableBits);
        // The cores are shared out like the table: each game gets an equal
        // part, and only a computer that plays one game at a time thinks on
        // its opponent's time.
        m_settings.threads = threadsPerGame(m_settings.threads, m_settings.players);
        m_settings.ponder = m_settings.ponder && m_settings.players == 1;
        m_listener = new TSockets(this);
        // Room for every player joining at once, and for those to turn away.
        m_listener->Backlog = std::max(5, m_settings.players + 16);
        m_listener->OnSessionAvailable = [this](QObject *, int) { sessionAvailable(); };
        m_listener->OnErrorOccurred = [this](QObject *, int socket, int code, const QString &message) {
            error(0, socket, code, message);
        };
    }
    m_versionWait.setSingleShot(true);
    m_versionWait.setInterval(m_settings.versionWaitMs);
    connect(&m_versionWait, &QTimer::timeout, this, &Session::noVersionQuery);
}

Session::~Session()
{
    for (Player &p : m_players)
        delete p.conversation; // before the sockets it talks through
}

bool Session::start()
{
    m_starting = true;
    if (m_settings.listen) {
        m_listener->Port = m_settings.port;
        m_listener->Listen();
    } else {
        Player &player = addPlayer(new TSockets(this));
        player.sockets->Port = m_settings.port;
        player.sockets->IPAddr = m_settings.host;
        player.sockets->SConnect();
        if (player.sockets->ConnectedSocket() < 0 && !m_startFailed) {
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

quint16 Session::listeningPort() const
{
    return m_listener ? m_listener->ListeningPort() : 0;
}

void Session::leave()
{
    for (Player &p : m_players)
        if (p.conversation)
            p.conversation->leave();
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

Session::Player &Session::addPlayer(TSockets *sockets)
{
    Player player;
    player.number = ++m_peers;
    player.sockets = sockets;
    const int number = player.number;
    sockets->OnSessionConnected = [this, number](QObject *, int) {
        Player *p = find(number);
        if (p && !p->conversation)
            startConversation(*p, false);
    };
    sockets->OnDataAvailable = [this, number](QObject *, int) { dataAvailable(number); };
    sockets->OnSessionClosed = [this, number](QObject *, int) { peerGone(number, QStringLiteral("closed the connection")); };
    sockets->OnErrorOccurred = [this, number](QObject *, int socket, int code, const QString &message) {
        error(number, socket, code, message);
    };
    m_players.push_back(player);
    return m_players.back();
}

void Session::sessionAvailable()
{
    if (playing() >= m_settings.players) {
        // As a copy with a peer turns a second joiner away: accepted and closed at once.
        m_listener->TurnAway();
        report(nullptr, QStringLiteral("turned away a joiner: %1 playing already").arg(playing()));
        return;
    }
    // One notification may stand for many joiners at once: each is asked
    // "VER" now, not one event-loop turn after another.
    while (playing() < m_settings.players && m_listener->Accept() >= 0) {
        auto *sockets = new TSockets(this);
        sockets->Adopt(*m_listener);
        startConversation(addPlayer(sockets), true);
    }
}

void Session::startConversation(Player &player, bool listening)
{
    const int number = player.number;
    TSockets *sockets = player.sockets;
    Conversation::Hooks hooks{
        [sockets](const QString &text) { sockets->SetText(text); },
        [this, number](const QString &reason) { peerGone(number, reason); },
        [this, number](const QString &line) { report(find(number), line); },
        [this, number] {
            m_versionWait.stop();
            if (Player *p = find(number))
                report(p, QStringLiteral("joined: ") + peerAddress(*p->sockets));
        },
        [sockets] { return sockets->RetransmitTimeoutMs(); },
    };
    player.conversation = new Conversation(m_settings, listening, std::move(hooks), this);
    player.conversation->begin();
}

void Session::dataAvailable(int number)
{
    Player *player = find(number);
    if (!player)
        return;
    const QString chunk = player->sockets->GetText(); // once per notification, which re-arms it
    if (player->conversation)
        player->conversation->receive(chunk);
}

void Session::peerGone(int number, const QString &reason)
{
    const auto it = std::find_if(m_players.begin(), m_players.end(), [number](const Player &p) { return p.number == number; });
    if (it == m_players.end())
        return;
    const Player gone = *it;
    m_players.erase(it);
    if (gone.conversation) {
        m_games += gone.conversation->gamesFinished();
        gone.conversation->end();
        gone.conversation->deleteLater(); // it may be the caller
    }
    if (gone.sockets->ConnectedSocket() >= 0)
        gone.sockets->Disconnect();
    gone.sockets->deleteLater();
    report(&gone, QStringLiteral("left: ") + reason);
    if (!m_settings.listen)
        finish(0);
}

void Session::noVersionQuery()
{
    if (m_settings.listen || m_ended || m_players.empty())
        return;
    const Player gone = m_players.front();
    m_players.clear();
    if (gone.conversation) {
        gone.conversation->end();
        gone.conversation->deleteLater();
    }
    if (gone.sockets->ConnectedSocket() >= 0)
        gone.sockets->Disconnect();
    gone.sockets->deleteLater();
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

void Session::error(int number, int socket, int code, const QString &message)
{
    if (m_starting) {
        if (!m_startFailed) // the first failure says it; what follows from it does not
            complain(QStringLiteral("cannot %1: %2").arg(m_settings.listen ? QStringLiteral("listen") : QStringLiteral("connect"), message));
        m_startFailed = true;
        return;
    }
    Player *player = find(number);
    if (!player)
        return; // the listener: an accept that found nobody, and the like
    if (!m_settings.listen && !player->conversation && !m_ended && socket == player->sockets->ConnectedSocket()) {
        // The connection attempt failed.
        player->sockets->deleteLater();
        m_players.clear();
        complain(QStringLiteral("cannot connect: ") + message);
        finish(1);
        return;
    }
    // A timed-out connection is a player whose machine has gone: its place is free.
    if (code == sockets::WSAECONNRESET || code == sockets::WSAECONNABORTED || code == sockets::WSAETIMEDOUT)
        peerGone(number, message.toLower());
    else if (code == sockets::WSAENOBUFS) // the socket's own send queue overflowed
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

QString Session::peerAddress(const TSockets &sockets)
{
    sockets::SocketAddress peer;
    peer.length = sizeof peer.storage;
    const int fd = sockets.ConnectedSocket();
    if (fd < 0 || ::getpeername(fd, peer.data(), &peer.length) != 0)
        return QStringLiteral("unknown address");
    return peer.text();
}

} // namespace bot
