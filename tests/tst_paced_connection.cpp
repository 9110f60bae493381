// The computer's outbox: gaps between its sends so that no two reach the
// peer as one chunk, a longer one after a chat line, the last words at once,
// and a bound on what may wait. On the hand-moved clock.
#include "bot/paced_connection.h"
#include "net/wire.h"
#include "seams/clock.h"

#include <QtTest>

namespace {

// One send by the core: at the time, what kind: 'm' a move, 'c' chat,
// 'a' the handshake answer, 'r' the refusal.
struct Send {
    int atMs;
    char kind;
};

QString textOf(char kind, int n)
{
    switch (kind) {
    case 'c':
        return wire::chatLine(QStringLiteral("Computer"), QStringLiteral("line %1").arg(n));
    case 'a':
        return wire::handshakeAnswer();
    case 'r':
        return wire::refusalLine();
    default:
        return QStringLiteral("%1:8,1[redraw|Show\r").arg(n % 8 + 1);
    }
}

} // namespace

Q_DECLARE_METATYPE(QList<Send>)

class PacedConnectionTest : public QObject {
    Q_OBJECT

private slots:
    void eachSendWaitsItsGapAfterTheLast_data();
    void eachSendWaitsItsGapAfterTheLast();
    void aPeerThatMakesItOweWithoutEndFillsTheOutboxAtItsLimit();
};

void PacedConnectionTest::eachSendWaitsItsGapAfterTheLast_data()
{
    QTest::addColumn<QList<Send>>("sends");
    QTest::addColumn<QString>("wire"); // kind@ms of what left, in order
    QTest::newRow("two moves: 60 ms apart") << QList<Send>{{0, 'm'}, {0, 'm'}} << "m@0 m@60";
    QTest::newRow("after a chat line: 400 ms") << QList<Send>{{0, 'c'}, {0, 'm'}} << "c@0 m@400";
    QTest::newRow("a chat line after a move: 60 ms") << QList<Send>{{0, 'm'}, {10, 'c'}} << "m@0 c@60";
    QTest::newRow("long after the last: at once") << QList<Send>{{0, 'c'}, {1000, 'm'}} << "c@0 m@1000";
    QTest::newRow("a queue leaves gap by gap") << QList<Send>{{0, 'm'}, {0, 'c'}, {0, 'm'}, {0, 'm'}}
                                               << "m@0 c@60 m@460 m@520";
    QTest::newRow("a second answer while one waits is not repeated")
        << QList<Send>{{0, 'c'}, {0, 'a'}, {100, 'a'}} << "c@0 a@400";
    QTest::newRow("the refusal leaves at once, and alone") << QList<Send>{{0, 'c'}, {0, 'm'}, {10, 'r'}}
                                                          << "c@0 r@10";
}

void PacedConnectionTest::eachSendWaitsItsGapAfterTheLast()
{
    QFETCH(QList<Send>, sends);
    QFETCH(QString, wire);
    seams::ManualClock clock;
    const qint64 origin = clock.now();
    QStringList left;
    QStringList texts;
    bot::PacedConnection connection({[&](const QString &text) {
                                         const int n = int(texts.indexOf(text));
                                         left << QStringLiteral("%1@%2").arg(QChar::fromLatin1(sends.at(n).kind)).arg(clock.now() - origin);
                                     },
                                     [] { QFAIL("overflowed"); }, nullptr});
    for (int i = 0; i < sends.size(); ++i) {
        clock.advance(origin + sends.at(i).atMs - clock.now());
        texts << textOf(sends.at(i).kind, i);
        connection.send(texts.last());
    }
    clock.advance(5000);
    QCOMPARE(left.join(QLatin1Char(' ')), wire);
}

void PacedConnectionTest::aPeerThatMakesItOweWithoutEndFillsTheOutboxAtItsLimit()
{
    seams::ManualClock clock;
    int sent = 0;
    int overflowed = 0;
    bot::PacedConnection connection({[&](const QString &) { ++sent; }, [&] { ++overflowed; }, nullptr});
    connection.send(textOf('m', 0)); // leaves at once
    for (std::size_t i = 0; i < bot::PacedConnection::kOutboxLimit; ++i)
        connection.send(textOf('m', int(i)));
    QCOMPARE(connection.waiting(), bot::PacedConnection::kOutboxLimit);
    QCOMPARE(overflowed, 0);
    connection.send(textOf('m', 0));
    QCOMPARE(overflowed, 1);
    QVERIFY(connection.stopped());
    QCOMPARE(connection.waiting(), std::size_t(0));
    clock.advance(60000);
    QCOMPARE(sent, 1);
}

QTEST_GUILESS_MAIN(PacedConnectionTest)
#include "tst_paced_connection.moc"
