// The computer's side of one connection, driven message by message without
// a socket: what it sends after the peer quits, starts the next game or
// announces a draw.
#include "bot/conversation.h"
#include "net/wire.h"

#include <QtTest>

namespace {

bot::Settings quickSettings()
{
    bot::Settings s;
    s.level = 1;
    s.thinkMs = 2;
    s.seed = 3;
    s.quiet = true;
    s.useBook = false;
    s.tableBits = 12;
    return s;
}

// One conversation with every hook recorded.
struct Recorded {
    QStringList sent;
    QStringList hungUp;
    QStringList reports;
    bot::Conversation conversation;

    Recorded(bool listening, const bot::Settings &settings = quickSettings())
        : conversation(settings, listening,
                       {[this](const QString &text) { sent << text; }, [this](const QString &reason) { hungUp << reason; },
                        [this](const QString &line) { reports << line; }, [] {}})
    {
    }

    QStringList moves() const
    {
        QStringList found;
        for (const QString &text : sent)
            if (text.endsWith(QLatin1String("[redraw|Show\r")))
                found << text;
        return found;
    }
};

} // namespace

class BotConversationTest : public QObject {
    Q_OBJECT

private slots:
    void nothingIsSentOnceThePeerQuits();
    void theNextGameDropsTheFinishedGamesQueuedMoves();
    void aDrawnGameEndsLikeAnyOther();
};

// The listening computer's greeting and its answer to a move are still
// waiting for their turn on the wire when the peer quits.
void BotConversationTest::nothingIsSentOnceThePeerQuits()
{
    Recorded computer(true);
    computer.conversation.begin();
    computer.conversation.receive(wire::handshakeAnswer());
    QVERIFY(computer.conversation.ready());
    computer.conversation.receive(QStringLiteral("4:8,2[redraw|Show\rQUIT\r"));
    QCOMPARE(computer.hungUp, QStringList{QStringLiteral("quit")});
    QTRY_VERIFY(!computer.conversation.thinking());
    QTest::qWait(700); // longer than a chat line and a move take to leave
    QCOMPARE(computer.sent, QStringList{wire::versionQuery()});
}

// The connecting computer moves first; its move waits behind its greeting
// when the peer asks for the next game.
void BotConversationTest::theNextGameDropsTheFinishedGamesQueuedMoves()
{
    Recorded computer(false);
    computer.conversation.begin();
    computer.conversation.receive(wire::versionQuery());
    QTRY_VERIFY(!computer.conversation.thinking() && computer.sent.size() == 2); // the answer, the greeting
    QCOMPARE(computer.conversation.game().drops, 1);
    QVERIFY(computer.moves().isEmpty());

    computer.conversation.receive(wire::rematchLine());
    QTRY_COMPARE(computer.moves().size(), 1); // the new game's first move
    QTest::qWait(700);
    QCOMPARE(computer.moves().size(), 1);
    QCOMPARE(computer.conversation.game().drops, 1);
    QVERIFY(computer.hungUp.isEmpty());
}

void BotConversationTest::aDrawnGameEndsLikeAnyOther()
{
    bot::Settings settings = quickSettings();
    settings.rematch = true;
    Recorded computer(false, settings);
    computer.conversation.begin();
    computer.conversation.receive(wire::versionQuery());
    QTRY_COMPARE(computer.moves().size(), 1);
    int column = 1;
    while (computer.conversation.core().state().cell(column, 8) != ' ')
        ++column;
    computer.conversation.receive(QStringLiteral("%1:8,1[redraw|Show\r").arg(column));
    QTRY_COMPARE(computer.moves().size(), 2);

    computer.conversation.receive(wire::drawLine());
    QCOMPARE(computer.conversation.gamesFinished(), 1);
    QCOMPARE(computer.reports, QStringList{QStringLiteral("game 1: draw in 3 moves")});
    QTRY_VERIFY(computer.sent.contains(wire::chatLine(settings.nick, QStringLiteral("A draw. Another one?"))));
    // And the next game follows, as after a win.
    QTRY_VERIFY_WITH_TIMEOUT(computer.sent.contains(wire::rematchLine()), 5000);
    QTRY_COMPARE(computer.moves().size(), 3);
    QVERIFY(computer.hungUp.isEmpty());
}

QTEST_GUILESS_MAIN(BotConversationTest)
#include "tst_bot_conversation.moc"
