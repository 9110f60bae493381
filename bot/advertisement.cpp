/*
 * Announces the computer on the local network and keeps the announcement current: each change of
 * players in the session publishes the record again with a new count of free places, while
 * failures go to stderr.
 */
#include "bot/advertisement.h"

#include "bot/session.h"
#include "bot/settings.h"
#include "net/wire.h"

#include <cstdio>

namespace bot {

Advertisement::Advertisement(const Settings &settings, Session &session, QObject *parent)
    : QObject(parent), m_settings(settings), m_session(session)
{
    connect(&session, &Session::playersChanged, this, &Advertisement::update);
    connect(&m_zeroconf, &discovery::Zeroconf::unavailable, this, [](const QString &why) {
        std::fprintf(stderr, "This computer can't be published on the network: %s.\n", why.toLocal8Bit().constData());
    });
    connect(&m_publisher, &discovery::Publisher::failed, this, [](const QString &why) {
        std::fprintf(stderr, "This computer can't be published on the network: %s.\n", why.toLocal8Bit().constData());
    });
    // The settings are captured by reference, so they must outlive this object.
    connect(&m_publisher, &discovery::Publisher::established, this, [&settings](const QString &name) {
        if (settings.quiet)
            return;
        std::fprintf(stdout, "published on this network as \"%s\"\n", name.toUtf8().constData());
        // Piped output is usually block buffered; without the flush the line could sit unseen
        // while the program runs on.
        std::fflush(stdout);
    });
    // Started after the connections, so that a failure reported during the start is heard.
    m_zeroconf.start();
    update();
}

bool Advertisement::wanted(const Settings &settings, const Session &session)
{
    return settings.listen && !settings.loopback && session.listeningPort() != 0 && !session.listensOnLoopbackOnly();
}

void Advertisement::update()
{
    // With 4 places and 3 playing, 1 is free and busy is "0"; with 5 playing, the clamp gives 0
    // rather than -1, and busy is "1".
    const int free = qMax(0, m_settings.players - m_session.playing());
    m_publisher.publish({QStringLiteral("Computer, level %1").arg(m_settings.level),
                         m_session.listeningPort(),
                         {{"protocol", wire::kHandshakeAnswer.toLatin1()},
                          {"bombless", m_settings.bombless ? QByteArrayLiteral("1") : QByteArrayLiteral("0")},
                          {"busy", free == 0 ? QByteArrayLiteral("1") : QByteArrayLiteral("0")},
                          {"places", QByteArray::number(free)}}});
}

} // namespace bot
