// Every message byte for byte, how a receiver cuts a chunk into messages and
// tells one message from another.
#include "net/wire.h"

#include <QtTest>

// Pins down three things about the wire functions: the exact bytes the builders produce, the type
// classify() gives a message, and the pieces splitChunk() makes of a received chunk. Builders
// return QString while the tables mostly hold QByteArray, so data passes through Latin-1 in both
// directions, one byte per character. The rows for classify() and splitChunk() depend on each
// other: a chunk has to be split first, because some keywords count only at the start of a
// message. The last test compares the handshake answer with the other messages. Message is
// declared as a metatype because it is used as a column of test data.
Q_DECLARE_METATYPE(wire::Message)

namespace wire {
// QCOMPARE finds this overload because it stands in the namespace of Message, and so prints a name
// instead of a bare failure. Qt Test releases the returned text with delete[], which is why a
// qstrdup() copy is returned and not a pointer into the table.
char *toString(Message message)
{
    // The enum value is the index, so the names must stand in the order of wire::Message. A value
    // added there needs its name at the same place here; otherwise failures show the wrong name or
    // the lookup runs past the end.
    static const char *const names[] = {"VersionQuery", "Points", "Bombless", "HandshakeAnswer",
                                        "Bomb",         "Draw",   "Quit",     "Win",
                                        "Rematch",      "Chat",   "Move"};
    return qstrdup(names[int(message)]);
}
} // namespace wire

namespace {

using wire::Message;

// Latin-1 gives one byte per character, so positions in the text and in the byte array agree. Text
// outside Latin-1 would not survive the conversion.
QByteArray bytes(const QString &text)
{
    return text.toLatin1();
}

// Every message a copy can send, each as it leaves: chat with a sample nickname and text.
QList<QPair<QString, QString>> everyFixedMessage()
{
    // The first part of a pair is the name shown on failure, but "handshake answer" is also the
    // key by which the last test skips that entry. Change it in both places.
    QList<QPair<QString, QString>> all = {
        {"version query", wire::versionQuery()},
        {"handshake answer", wire::handshakeAnswer()},
        {"bombless request", wire::bomblessRequest()},
        {"parting line", wire::partingLine()},
        {"draw", wire::drawLine()},
        {"win of player 1", wire::winLine('1')},
        {"win of player 2", wire::winLine('2')},
        {"refusal", wire::refusalLine()},
        {"rematch", wire::rematchLine()},
        {"points", wire::pointsLine()},
        {"quit", wire::quitLine()},
        {"chat", wire::chatLine("NickName", "hello there")},
    };
    for (int column = 1; column <= 8; ++column)
        all.append({QString("bomb on column %1").arg(column), wire::bombLine(column)});
    // 8 columns by 8 rows by 2 players make 128 moves; with the 12 entries above and the 8 bombs
    // the list has 148 messages.
    for (int column = 1; column <= 8; ++column)
        for (int row = 1; row <= 8; ++row)
            for (const char *player : {"1", "2"})
                all.append({QString("move %1:%2 of player %3").arg(column).arg(row).arg(player),
                            wire::moveLine(QString::number(column), QString::number(row), player)});
    return all;
}

} // namespace

class WireTest : public QObject {
    Q_OBJECT

private slots:
    // The expected bytes are written out as literals, so a change to a builder fails here even if
    // the receiving side was changed to match. The handshake answer has no row; the last test
    // checks its bytes against the constant.
    void everyMessageLeavesByteForByte_data()
    {
        QTest::addColumn<QString>("built");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("version query") << wire::versionQuery() << QByteArray("VER\r");
        QTest::newRow("bombless request") << wire::bomblessRequest() << QByteArray("BOMBLESS\r");
        QTest::newRow("parting line") << wire::partingLine()
                                      << QByteArray("WINDOZ HACKERZ ARE ELITE MUH BRO\r");
        // The arguments are column, row and player, in the order they appear on the wire: "3",
        // "8", "2" become "3:8,2". Row 8 is the bottom and row 1 the top.
        QTest::newRow("move of player 2 into column 3") << wire::moveLine("3", "8", "2")
                                                        << QByteArray("3:8,2[redraw|Show\r");
        QTest::newRow("move of player 1 into the top of column 8") << wire::moveLine("8", "1", "1")
                                                                   << QByteArray("8:1,1[redraw|Show\r");
        QTest::newRow("draw") << wire::drawLine() << QByteArray("CATS\r");
        QTest::newRow("win of player 1") << wire::winLine('1') << QByteArray("Win:Player 1 has won!\r");
        QTest::newRow("win of player 2") << wire::winLine('2') << QByteArray("Win:Player 2 has won!\r");
        QTest::newRow("refusal") << wire::refusalLine() << QByteArray("Hackers not welcome.\r");
        QTest::newRow("rematch") << wire::rematchLine() << QByteArray("AGAIN\r");
        QTest::newRow("bomb on column 1") << wire::bombLine(1) << QByteArray("Bomb:1\r");
        QTest::newRow("bomb on column 8") << wire::bombLine(8) << QByteArray("Bomb:8\r");
        // Chat is the one line here without a closing CR. A receiver therefore cannot find its end
        // by looking for one, which is what the chat rows of the splitting test are about.
        QTest::newRow("chat, no terminator") << wire::chatLine("NickName", "hi all")
                                             << QByteArray("Chat<NickName> hi all");
        QTest::newRow("chat of an empty nickname") << wire::chatLine("", "x") << QByteArray("Chat<> x");
        QTest::newRow("points") << wire::pointsLine() << QByteArray("points\r");
        QTest::newRow("quit") << wire::quitLine() << QByteArray("QUIT\r");
    }

    void everyMessageLeavesByteForByte()
    {
        QFETCH(QString, built);
        QFETCH(QByteArray, expected);
        QCOMPARE(bytes(built), expected);
    }

    void aMessageIsTakenAsTheFirstWhoseTestHolds_data()
    {
        QTest::addColumn<QByteArray>("chunk");
        QTest::addColumn<Message>("expected");

        // Each message by itself
        QTest::newRow("version query") << bytes(wire::versionQuery()) << Message::VersionQuery;
        QTest::newRow("points") << bytes(wire::pointsLine()) << Message::Points;
        QTest::newRow("bombless request") << bytes(wire::bomblessRequest()) << Message::Bombless;
        QTest::newRow("handshake answer") << bytes(wire::handshakeAnswer()) << Message::HandshakeAnswer;
        QTest::newRow("bomb") << bytes(wire::bombLine(4)) << Message::Bomb;
        QTest::newRow("draw") << bytes(wire::drawLine()) << Message::Draw;
        QTest::newRow("quit") << bytes(wire::quitLine()) << Message::Quit;
        QTest::newRow("win") << bytes(wire::winLine('1')) << Message::Win;
        QTest::newRow("rematch") << bytes(wire::rematchLine()) << Message::Rematch;
        QTest::newRow("chat") << bytes(wire::chatLine("ann", "hi")) << Message::Chat;
        QTest::newRow("move") << bytes(wire::moveLine("3", "8", "2")) << Message::Move;
        // Move is what remains when no other test holds. The result therefore does not promise
        // that the text has a column, a row and a player in it.
        QTest::newRow("parting line is taken as a move") << bytes(wire::partingLine()) << Message::Move;
        QTest::newRow("refusal is taken as a move") << bytes(wire::refusalLine()) << Message::Move;
        // This case does arise from splitting: splitChunk() turns an empty chunk into one empty
        // message.
        QTest::newRow("empty chunk is taken as a move") << QByteArray() << Message::Move;

        // Two keywords in one message: the earlier test wins, wherever its text stands
        QTest::newRow("answer then bombless acts as bombless")
            << bytes(wire::handshakeAnswer() + wire::bomblessRequest()) << Message::Bombless;
        // CATS counts only at the start, so the draw behind the move goes unnoticed when both are
        // passed as one text. Cut by splitChunk() first, they are two messages and the draw is
        // seen.
        QTest::newRow("move then draw acts as the move")
            << bytes(wire::moveLine("5", "1", "2") + wire::drawLine()) << Message::Move;
        // Both keywords count anywhere, so the order of the tests decides and not the order in the
        // text: VER is tried before Bomb:.
        QTest::newRow("bomb then version query acts as the query") << QByteArray("Bomb:3\rVER\r") << Message::VersionQuery;
        QTest::newRow("points then bombless acts as points") << QByteArray("BOMBLESS\rpoints\r") << Message::Points;
        QTest::newRow("quit then points acts as points") << QByteArray("QUIT\rpoints\r") << Message::Points;
        QTest::newRow("rematch then bomb acts as the bomb") << QByteArray("AGAIN\rBomb:2\r") << Message::Bomb;
        QTest::newRow("draw then rematch acts as the draw") << QByteArray("CATS\rAGAIN\r") << Message::Draw;
        // Together with the row before, this shows that the order of these two tests does not
        // matter: both words count only at the start, where just one of them can stand.
        QTest::newRow("rematch then draw acts as the rematch") << QByteArray("AGAIN\rCATS\r") << Message::Rematch;
        QTest::newRow("win then quit acts as the win") << QByteArray("Win:Player 2 has won!\rQUIT\r") << Message::Win;

        // Keywords not at the start: the first five count anywhere, the rest only at the start
        QTest::newRow("version query after a blank") << QByteArray(" VER\r") << Message::VersionQuery;
        // No CR separates the two here, yet the bomb is found in the middle of the text and takes
        // precedence over the move.
        QTest::newRow("bomb after a move line") << QByteArray("1:8,1[redraw|ShowBomb:6\r") << Message::Bomb;
        QTest::newRow("answer after other text") << bytes("xx" + wire::handshakeAnswer()) << Message::HandshakeAnswer;
        QTest::newRow("one character before AGAIN") << QByteArray("xAGAIN\r") << Message::Move;
        QTest::newRow("blank before CATS") << QByteArray(" CATS\r") << Message::Move;
        QTest::newRow("digit before QUIT") << QByteArray("1QUIT\r") << Message::Move;
        QTest::newRow("digit before Win:") << QByteArray("2Win:Player 2 has won!\r") << Message::Move;
        QTest::newRow("blank before Chat") << QByteArray(" Chat<ann> hi") << Message::Move;

        // The case matters
        QTest::newRow("ver in lower case") << QByteArray("ver\r") << Message::Move;
        QTest::newRow("Ver in mixed case") << QByteArray("Ver\r") << Message::Move;
        QTest::newRow("POINTS in upper case") << QByteArray("POINTS\r") << Message::Move;
        // The text begins with "Bomb" but has no colon after it, so it must not pass for a bomb
        // either.
        QTest::newRow("Bombless in mixed case") << QByteArray("Bombless\r") << Message::Move;
        // This row needs at least one upper-case letter in the constant; without one, toLower()
        // would change nothing and the text would still be the answer.
        QTest::newRow("answer in lower case") << bytes(wire::kHandshakeAnswer.toLower() + "\r") << Message::Move;
        QTest::newRow("BOMB: in upper case") << QByteArray("BOMB:3\r") << Message::Move;
        QTest::newRow("cats in lower case") << QByteArray("cats\r") << Message::Move;
        QTest::newRow("Quit in mixed case") << QByteArray("Quit\r") << Message::Move;
        QTest::newRow("win: in lower case") << QByteArray("win:Player 1 has won!\r") << Message::Move;
        QTest::newRow("Again in mixed case") << QByteArray("Again\r") << Message::Move;
        QTest::newRow("CHAT in upper case") << QByteArray("CHAT<ann> hi") << Message::Move;

        // Chat stays chat, whatever keyword its text or nickname holds
        QTest::newRow("chat containing VER") << QByteArray("Chat<ann> VERy good") << Message::Chat;
        QTest::newRow("chat containing points") << QByteArray("Chat<ann> 10000 points!") << Message::Chat;
        QTest::newRow("chat containing BOMBLESS") << QByteArray("Chat<ann> BOMBLESS?") << Message::Chat;
        QTest::newRow("chat containing the answer") << bytes("Chat<ann> " + wire::kHandshakeAnswer) << Message::Chat;
        QTest::newRow("chat containing Bomb:") << QByteArray("Chat<ann> Bomb:1 now") << Message::Chat;
        QTest::newRow("chat containing AGAIN") << QByteArray("Chat<ann> AGAIN") << Message::Chat;
        QTest::newRow("nickname containing VER") << QByteArray("Chat<VERA> hi") << Message::Chat;
        // classify() does not stop at a CR; the whole text counts as the chat it starts with.
        QTest::newRow("chat holding a CR and a query") << QByteArray("Chat<ann> hi\rVER\r") << Message::Chat;
    }

    void aMessageIsTakenAsTheFirstWhoseTestHolds()
    {
        QFETCH(QByteArray, chunk);
        QFETCH(Message, expected);
        QCOMPARE(wire::classify(QString::fromLatin1(chunk)), expected);
    }

    // classify() keeps nothing from one call to the next, so the second piece is judged by itself
    // and the two are not joined again. The column "cut" is the number of bytes in the first
    // piece.
    void aMessageSplitOverTwoChunksIsTwoMessages_data()
    {
        QTest::addColumn<QByteArray>("message");
        QTest::addColumn<int>("cut");
        QTest::addColumn<Message>("first");
        QTest::addColumn<Message>("second");
        // The pieces are "VE" and "R\r"; neither holds the whole keyword.
        QTest::newRow("version query") << QByteArray("VER\r") << 2 << Message::Move << Message::Move;
        QTest::newRow("handshake answer") << bytes(wire::handshakeAnswer()) << 6 << Message::Move << Message::Move;
        // The first piece is "Bomb:" and already counts as a bomb, with the column number left in
        // the second. Code that acts on Bomb has to expect that no number follows the colon.
        QTest::newRow("bomb cut after the colon") << QByteArray("Bomb:5\r") << 5 << Message::Bomb << Message::Move;
        QTest::newRow("rematch") << QByteArray("AGAIN\r") << 3 << Message::Move << Message::Move;
        QTest::newRow("win cut after Win:") << bytes(wire::winLine('2')) << 4 << Message::Win << Message::Move;
        // The first 11 bytes are "Chat<ann> V", which leaves "ER". A cut at 10 would leave "VER",
        // and the rest of the chat would be taken for a version query.
        QTest::newRow("chat cut inside VER") << QByteArray("Chat<ann> VER") << 11 << Message::Chat << Message::Move;
        // The 9 bytes are "3:8,2[red", so the first piece holds the complete move while the
        // second, "raw|Show\r", is a Move in type only.
        QTest::newRow("move line") << bytes(wire::moveLine("3", "8", "2")) << 9 << Message::Move << Message::Move;
    }

    void aMessageSplitOverTwoChunksIsTwoMessages()
    {
        QFETCH(QByteArray, message);
        QFETCH(int, cut);
        QFETCH(Message, first);
        QFETCH(Message, second);
        QCOMPARE(wire::classify(QString::fromLatin1(message.left(cut))), first);
        QCOMPARE(wire::classify(QString::fromLatin1(message.mid(cut))), second);
    }

    // The CR stays with the piece it ends, and in each row the pieces joined together give the
    // chunk again: splitting drops nothing and adds nothing.
    void aChunkIsCutAfterEachCarriageReturn_data()
    {
        QTest::addColumn<QByteArray>("chunk");
        QTest::addColumn<QList<QByteArray>>("messages");
        using L = QList<QByteArray>;
        QTest::newRow("one message") << QByteArray("VER\r") << L{"VER\r"};
        QTest::newRow("answer and bombless")
            << bytes(wire::handshakeAnswer() + wire::bomblessRequest())
            << L{bytes(wire::handshakeAnswer()), "BOMBLESS\r"};
        QTest::newRow("move and draw") << QByteArray("4:7,2[redraw|Show\rCATS\r")
                                       << L{"4:7,2[redraw|Show\r", "CATS\r"};
        // The rest after the last CR is handed out at once as a message of its own and is not held
        // back for the next receive.
        QTest::newRow("a trailing piece without CR") << QByteArray("AGAIN\r4:8") << L{"AGAIN\r", "4:8"};
        // The first CR follows "hi", which is not the end of a message a copy sends, so it belongs
        // to the chat. The later CRs do not cut either, although VER and points stand right before
        // them.
        QTest::newRow("chat runs to the end of the chunk")
            << QByteArray("Chat<ann> hi\rVER\rpoints\r") << L{"Chat<ann> hi\rVER\rpoints\r"};
        QTest::newRow("chat after a move") << QByteArray("1:8,2[redraw|Show\rChat<ann> hi")
                                           << L{"1:8,2[redraw|Show\r", "Chat<ann> hi"};
        QTest::newRow("chat after a move runs to the end, past its CRs")
            << QByteArray("1:8,2[redraw|Show\rChat<a> hi\rQUIT\r") << L{"1:8,2[redraw|Show\r", "Chat<a> hi\rQUIT\r"};
        // A chat line has no CR: a CR after it ends what was sent after it,
        // which a lost segment sent again brought along in the same receive.
        QTest::newRow("a chat and the move sent after it")
            << QByteArray("Chat<ann> hi4:8,2[redraw|Show\r") << L{"Chat<ann> hi", "4:8,2[redraw|Show\r"};
        // After the bomb is cut off, splitting starts afresh, so the second Chat stands at the
        // start of a message and is recognised as chat again.
        QTest::newRow("a chat, a bomb and another chat")
            << QByteArray("Chat<a> xBomb:3\rChat<a> y") << L{"Chat<a> x", "Bomb:3\r", "Chat<a> y"};
        QTest::newRow("a chat, the winner's line and a rematch")
            << QByteArray("Chat<a> ggWin:Player 2 has won!\rAGAIN\r") << L{"Chat<a> gg", "Win:Player 2 has won!\r", "AGAIN\r"};
        // AGAIN is a rematch only with its CR directly behind it. The CR here closes the move, so
        // the cut falls before the 5 and AGAIN stays in the chat text.
        QTest::newRow("a chat that ends in a keyword, then a move")
            << QByteArray("Chat<a> AGAIN5:8,1[redraw|Show\r") << L{"Chat<a> AGAIN", "5:8,1[redraw|Show\r"};
        // Columns run from 1 to 8, so "9:8,1[redraw|Show" is no move a copy could have sent. The
        // chat then keeps everything, even the QUIT line behind it.
        QTest::newRow("a chat whose CR ends nothing a copy sends runs on")
            << QByteArray("Chat<a> 9:8,1[redraw|Show\rQUIT\r") << L{"Chat<a> 9:8,1[redraw|Show\rQUIT\r"};
        // With a character in front, Chat gets no special treatment and the text is cut at its CRs
        // like the other messages.
        QTest::newRow("Chat only at a message's start") << QByteArray("xChat<a> b\rCATS\r")
                                                        << L{"xChat<a> b\r", "CATS\r"};
        QTest::newRow("CR only") << QByteArray("\r") << L{"\r"};
        // Pieces that hold nothing but their CR are kept, one for each CR, and not merged or
        // skipped.
        QTest::newRow("three CRs") << QByteArray("\r\r\r") << L{"\r", "\r", "\r"};
        // The result is one empty message and not an empty list, so a loop over the pieces still
        // runs once.
        QTest::newRow("empty chunk") << QByteArray() << L{""};
        QTest::newRow("a line feed is no cut") << QByteArray("VER\nCATS\r") << L{"VER\nCATS\r"};
    }

    void aChunkIsCutAfterEachCarriageReturn()
    {
        QFETCH(QByteArray, chunk);
        QFETCH(QList<QByteArray>, messages);
        QList<QByteArray> cut;
        for (const QString &message : wire::splitChunk(QString::fromLatin1(chunk)))
            cut << bytes(message);
        QCOMPARE(cut, messages);
    }

    void theHandshakeAnswerIsTwelvePrintableCharactersNoOtherMessageContains()
    {
        // The receiver finds the answer anywhere in a message, so its text has to be unlike
        // everything else that is sent. It must not contain points or BOMBLESS either, since both
        // are tried before it and would hide it.
        const QString answer = wire::kHandshakeAnswer;
        QCOMPARE(answer.size(), 12);
        // The range 0x20 to 0x7e also rules out a CR inside the answer, at which splitChunk()
        // would cut it in two.
        for (QChar c : answer)
            QVERIFY2(c.unicode() >= 0x20 && c.unicode() < 0x7f, "not printable ASCII");
        QCOMPARE(bytes(wire::handshakeAnswer()), bytes(answer) + '\r');

        // Finding "VER" in it would make the receiver answer again, without end.
        for (const char *keyword : {"VER", "points", "BOMBLESS"})
            QVERIFY2(!answer.contains(QLatin1String(keyword)), keyword);

        for (const auto &[name, message] : everyFixedMessage()) {
            if (name == QLatin1String("handshake answer"))
                continue;
            // Stricter than the check by classify() below: a chat holding the answer would still
            // be classified as Chat, so only the search in the text reveals the overlap.
            QVERIFY2(!message.contains(answer), qPrintable(name));
            QVERIFY2(wire::classify(message) != Message::HandshakeAnswer, qPrintable(name));
        }
    }
};

// The tested functions work on strings alone, so no application object is created. The moc output
// is included below because a class with Q_OBJECT is defined in this source file and not in a
// header.
QTEST_APPLESS_MAIN(WireTest)
#include "tst_wire.moc"
