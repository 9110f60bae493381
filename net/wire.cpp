#include "net/wire.h"

namespace wire {

namespace {
const QChar CR(13);
}

QString versionQuery() { return QStringLiteral("VER") + CR; }
QString handshakeAnswer() { return kHandshakeAnswer + CR; }
QString bomblessRequest() { return QStringLiteral("BOMBLESS") + CR; }
QString partingLine() { return QStringLiteral("WINDOZ HACKERZ ARE ELITE MUH BRO") + CR; }

QString moveLine(const QString &column, const QString &row, const QString &playerNumber)
{
    // Column "3", row "5" and player "2" give "3:5,2[redraw|Show" and a CR.
    return column + QLatin1Char(':') + row + QLatin1Char(',') + playerNumber + QStringLiteral("[redraw|Show") + CR;
}

QString drawLine() { return QStringLiteral("CATS") + CR; }

QString winText(char player)
{
    return QStringLiteral("Player ") + QLatin1Char(player) + QStringLiteral(" has won!");
}

QString winLine(char player)
{
    return QStringLiteral("Win:") + winText(player) + CR;
}

char winnerOf(const QString &message)
{
    // The whole line must match, CR included: a win line that lacks its CR or has anything added
    // gives 0.
    for (const char player : {'1', '2'})
        if (message == winLine(player))
            return player;
    return 0;
}

QString refusalLine() { return QStringLiteral("Hackers not welcome.") + CR; }
QString rematchLine() { return QStringLiteral("AGAIN") + CR; }
QString bombLine(int column) { return QStringLiteral("Bomb:") + QString::number(column) + CR; }

QString chatLine(const QString &nickname, const QString &text)
{
    return QStringLiteral("Chat<") + nickname + QStringLiteral("> ") + text;
}

QString pointsLine() { return QStringLiteral("points") + CR; }
QString quitLine() { return QStringLiteral("QUIT") + CR; }

namespace {
// Where a message that a copy of the game sends, ending at end (just past its
// CR), starts in text, after from; -1 when none ends there. The longest wins.
qsizetype copysMessageEndingAt(QStringView text, qsizetype from, qsizetype end)
{
    qsizetype start = -1;
    const auto tryEnding = [&](const QString &message) {
        const qsizetype at = end - message.size();
        if (at >= from && (start < 0 || at < start) && text.mid(at, message.size()) == message)
            start = at;
    };
    for (const QString &fixed : {versionQuery(), handshakeAnswer(), bomblessRequest(), partingLine(), drawLine(),
                                 winLine('1'), winLine('2'), refusalLine(), rematchLine(), pointsLine(), quitLine()})
        tryEnding(fixed);
    for (int column = 1; column <= 8; ++column)
        tryEnding(bombLine(column));
    // A move: column and row 1 to 8, player 1 or 2.
    const QString tail = moveLine(QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("1")).mid(5);
    const qsizetype at = end - 5 - tail.size();
    const auto digit = [&](qsizetype i, char high) { return text[i] >= QLatin1Char('1') && text[i] <= QLatin1Char(high); };
    if (at >= from && (start < 0 || at < start) && text.mid(at + 5, tail.size()) == tail && digit(at, '8')
        && text[at + 1] == QLatin1Char(':') && digit(at + 2, '8') && text[at + 3] == QLatin1Char(',') && digit(at + 4, '2'))
        start = at;
    return start;
}
} // namespace

QStringList splitChunk(const QString &chunk)
{
    QStringList messages;
    qsizetype start = 0;
    do {
        if (QStringView(chunk).mid(start).startsWith(QLatin1String("Chat"))) {
            // A chat line carries no CR, so a CR after one ends a message
            // sent after it, which a lost segment sent again has brought into
            // the same receive: that message is cut off when it is one a copy
            // sends. Otherwise the chat runs to the end of the chunk.
            const qsizetype cr = chunk.indexOf(CR, start);
            const qsizetype next = cr < 0 ? -1 : copysMessageEndingAt(chunk, start + 4, cr + 1);
            if (next < 0) {
                messages << chunk.mid(start);
                break;
            }
            messages << chunk.mid(start, next - start);
            start = next;
        }
        const qsizetype cr = chunk.indexOf(CR, start);
        const qsizetype end = cr < 0 ? chunk.size() : cr + 1;
        messages << chunk.mid(start, end - start);
        start = end;
    } while (start < chunk.size());
    return messages;
}

Message classify(const QString &message)
{
    const auto anywhere = [&](const QString &text) { return message.contains(text); };
    const auto atStart = [&](const char *text) { return message.startsWith(QLatin1String(text)); };
    // Chat text is the players' own: whatever words it holds, it is only shown.
    if (atStart("Chat"))
        return Message::Chat;
    // The order decides when a line holds several of these words: "CATS VER" is a version query,
    // since words found anywhere are tested before those that must stand at the start.
    if (anywhere(QStringLiteral("VER")))
        return Message::VersionQuery;
    if (anywhere(QStringLiteral("points")))
        return Message::Points;
    if (anywhere(QStringLiteral("BOMBLESS")))
        return Message::Bombless;
    if (anywhere(kHandshakeAnswer))
        return Message::HandshakeAnswer;
    if (anywhere(QStringLiteral("Bomb:")))
        return Message::Bomb;
    if (atStart("CATS"))
        return Message::Draw;
    if (atStart("QUIT"))
        return Message::Quit;
    if (atStart("Win:"))
        return Message::Win;
    if (atStart("AGAIN"))
        return Message::Rematch;
    // Whatever matches no test counts as a move, so its fields still have to be checked by whoever
    // handles it.
    return Message::Move;
}

} // namespace wire
