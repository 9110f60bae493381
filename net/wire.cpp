/*
 * Builds the lines the copies exchange and sorts received ones: splitChunk() cuts text after each
 * CR, and classify() goes by the words in a piece. Every line built here ends with a CR except the
 * chat line, which therefore runs to the end of its chunk. Builders and classify() repeat the same
 * words, so a change to one needs the other.
 */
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

QStringList splitChunk(const QString &chunk)
{
    QStringList messages;
    qsizetype start = 0;
    // The body runs once even for an empty chunk, giving one empty message; MessageJoiner::take()
    // relies on a list that is never empty.
    do {
        // Tested at the start of each piece, so "QUIT", CR, "Chat<a> hi", CR, "AGAIN", CR gives
        // two messages: the quit line, and everything from "Chat" on.
        if (QStringView(chunk).mid(start).startsWith(QLatin1String("Chat"))) {
            messages << chunk.mid(start);
            break;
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
