// Chat: Enter in the chat input sends the line under the current nickname.
#include "app/game_window.h"
#include "net/wire.h"
#include "sockets/Sockets.h"

#include <QTextCursor>

// Each character leaves as one byte.
int GameWindow::ChatRoom() const
{
    return qMax(0, wire::kChatLineMaxBytes - int(wire::chatLine(NicknameField->text(), QString()).size()));
}

void GameWindow::KeepChatWithinOneReceive()
{
    const int room = ChatRoom();
    const int length = int(ChatLine->text().size());
    // Told once each time the input reaches its room, not at every key.
    if (length < room) {
        m_chatFullTold = false;
    } else if (!m_chatFullTold && room > 0) {
        m_chatFullTold = true;
        StatusLog(QStringLiteral("Chat lines stop at %1 characters here, so that each reaches the opponent in one piece.").arg(room));
    }
    if (length <= room)
        return;
    // Takes back what goes past the room at the cursor, where the typing or
    // the paste just went; the rest of the line stays as it was.
    QTextCursor cursor = ChatLine->textCursor();
    const int excess = length - room;
    const int end = cursor.position();
    const int start = qMax(0, end - excess);
    cursor.setPosition(start);
    cursor.setPosition(end, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    if (ChatLine->text().size() > room) { // the cursor was not after the new text
        cursor.movePosition(QTextCursor::End);
        cursor.setPosition(room, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
    }
    ChatLine->setTextCursor(cursor);
}

void GameWindow::ChatLineKey(QObject *, char16_t &Key)
{
    if (Key != 13)
        return;
    const QString text = ChatLine->text();
    if (text.isEmpty()) {
        StatusLog(QStringLiteral("Ummmm, send text too when you chat."));
        return;
    }
    ChatLog->addLine(QStringLiteral("(Me)> ") + text);
    Network->SetText(wire::chatLine(NicknameField->text(), text));
    ChatLine->clear();
}
