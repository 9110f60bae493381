// Chat: the player's line sent under the current nickname, within one receive.
#include "core/game_core.h"

#include "net/wire.h"

// Each character leaves as one byte.
int GameCore::chatRoom() const
{
    return qMax(0, wire::kChatLineMaxBytes - int(wire::chatLine(m_nickname, QString()).size()));
}

void GameCore::noteChatInputLength(int length)
{
    const int room = chatRoom();
    // Told once each time the input reaches its room, not at every key.
    if (length < room) {
        m_chatFullTold = false;
    } else if (!m_chatFullTold && room > 0) {
        m_chatFullTold = true;
        log(QStringLiteral("Chat lines stop at %1 characters here, so that each reaches the opponent in one piece.").arg(room));
    }
}

void GameCore::sendChat(const QString &typed)
{
    // Whoever calls, the line stays within one receive: what goes past the
    // room is not sent, and what is shown here is what went.
    const QString text = typed.left(chatRoom());
    if (text.isEmpty()) {
        log(QStringLiteral("Ummmm, send text too when you chat."));
        return;
    }
    emit chatLine(QStringLiteral("(Me)> ") + text);
    m_connection->send(wire::chatLine(m_nickname, text));
    emit chatSent();
    noteUnsentCharacters();
}

void GameCore::notePeerNickname(const QString &line)
{
    // A chat line reads "<nickname> text"; a nickname with "> " of its own
    // shows only up to it.
    const qsizetype end = line.indexOf(QLatin1String("> "));
    if (line.startsWith(QLatin1Char('<')) && end > 1)
        m_rules.peerNickname = line.mid(1, end - 1);
}
