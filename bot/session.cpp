#include "bot/session.h"

#include "bot/conversation.h"
#include "sockets/Sockets.h"
#include "sockets/address.h"

#include <QTimer>
#include <QtEndian>

#include <cstdio>
#include <sys/socket.h>

namespace bot {

namespace {
constexpr int kConnectionAborted = 10053;
constexpr int kConnectionReset = 10054;

quint16 localPort(int fd)
{
    sockets::SocketAddress local;
    local.length = sizeof local.storage;
    if (fd < 0 || ::getsockname(fd, local.data(), &local.length) != 0)
        return 0;
    return qFromBigEndian(local.port());
}
} // namespace

Session::Session(const Settings &settings, QObject *parent)
    : QObject(parent), m_settings(settings), m_sockets(new TSockets(this))
{
    m_sockets->OnSessionAvailable = [this](QObject *, int) { sessionAvailable(); };
    m_sockets->OnSessionConnected = [this](QObject *, int) { connected(); };
    m_sockets->OnDataAvailable = [this](QObject *, int) { dataAvailable(); };
    m_sockets->OnSessionClosed = [this](QObject *, int) { peerGone(QStringLiteral("closed the connection")); };
    m_sockets->OnErrorOccurred = [this](QObject *, int socket, int code, const QString &message) {
        error(socket, code, message);
    };
}

Session::~Session()
{
    delete m_conversation; // before the sockets it talks through
}

bool Session::start()
{
    m_sockets->Port = m_settings.port;
    m_starting = true;
    if (m_settings.listen)
        m_sockets->Listen();
    else {
        m_sockets->IPAddr = m_settings.host;
        m_sockets->SConnect();
        if (m_sockets->ConnectedSocket() < 0 && !m_startFailed) {
            m_startFailed = true;
            complain(QStringLiteral("cannot connect: no address for ") + m_settings.host);
        }
    }
    m_starting = false;
    if (m_startFailed)
        return false;
    if (m_settings.listen)
        report(QStringLiteral("listening on port %1 at level %2").arg(listeningPort()).arg(m_settings.level));
    else
        report(QStringLiteral("connecting to %1 port %2 at level %3").arg(m_settings.host, m_settings.port).arg(m_settings.level));
    return true;
}

quint16 Session::listeningPort() const
{
    const int socket = m_sockets->ListeningSocket();
    return socket > 0 ? localPort(socket) : 0;
}

void Session::leave()
{
    if (m_conversation)
        m_conversation->leave();
}

void Session::sessionAvailable()
{
    if (m_conversation) {
        // Left waiting in the queue; the next one is served when this one leaves.
        if (!m_joinerWaiting)
            report(QStringLiteral("another player waits"));
        m_joinerWaiting = true;
        return;
    }
    acceptPeer();
}

void Session::acceptPeer()
{
    if (m_conversation || m_sockets->Accept() < 0)
        return;
    startConversation(true);
}

void Session::connected()
{
    if (!m_conversation)
        startConversation(false);
}

void Session::startConversation(bool listening)
{
    ++m_peers;
    Conversation::Hooks hooks{
        [this](const QString &text) { m_sockets->SetText(text); },
        [this](const QString &reason) { peerGone(reason); },
        [this](const QString &line) { report(line); },
    };
    m_conversation = new Conversation(m_settings, listening, std::move(hooks), this);
    report(QStringLiteral("joined: ") + peerAddress());
    m_conversation->begin();
}

void Session::dataAvailable()
{
    const QString chunk = m_sockets->GetText(); // once per notification, which re-arms it
    if (m_conversation)
        m_conversation->receive(chunk);
}

void Session::peerGone(const QString &reason)
{
    if (!m_conversation)
        return;
    Conversation *gone = m_conversation;
    m_conversation = nullptr;
    m_games += gone->gamesFinished();
    gone->deleteLater(); // it may be the caller
    m_sockets->Disconnect();
    report(QStringLiteral("left: ") + reason);
    if (m_settings.listen) {
        if (m_joinerWaiting) {
            m_joinerWaiting = false;
            QTimer::singleShot(0, this, &Session::acceptPeer);
        }
    } else if (!m_ended) {
        m_ended = true;
        QTimer::singleShot(0, this, [this] { emit this->finished(0); });
    }
}

void Session::error(int socket, int code, const QString &message)
{
    if (m_starting) {
        if (!m_startFailed) // the first failure says it; what follows from it does not
            complain(QStringLiteral("cannot %1: %2").arg(m_settings.listen ? QStringLiteral("listen") : QStringLiteral("connect"), message));
        m_startFailed = true;
        return;
    }
    if (!m_settings.listen && !m_conversation && !m_ended && socket == m_sockets->ConnectedSocket()) {
        // The connection attempt failed.
        m_ended = true;
        complain(QStringLiteral("cannot connect: ") + message);
        QTimer::singleShot(0, this, [this] { emit finished(1); });
        return;
    }
    if (m_conversation && (code == kConnectionReset || code == kConnectionAborted))
        peerGone(message.toLower());
    // Anything else (a send that would block, a socket already gone) changes nothing.
}

void Session::report(const QString &line) const
{
    if (m_settings.quiet)
        return;
    std::fprintf(stdout, "%s\n", line.toLocal8Bit().constData());
    std::fflush(stdout);
}

void Session::complain(const QString &line) const
{
    std::fprintf(stderr, "tumblegrid-bot: %s\n", line.toLocal8Bit().constData());
    std::fflush(stderr);
}

QString Session::peerAddress() const
{
    sockets::SocketAddress peer;
    peer.length = sizeof peer.storage;
    const int fd = m_sockets->ConnectedSocket();
    if (fd < 0 || ::getpeername(fd, peer.data(), &peer.length) != 0)
        return QStringLiteral("unknown address");
    return peer.text();
}

} // namespace bot
