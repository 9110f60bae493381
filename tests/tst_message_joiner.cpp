// Joining a message that arrived in more than one receive: what is handed
// on at once, what waits for its rest, and how long it waits, on a clock the
// test moves.
#include "net/message_joiner.h"
#include "seams/clock.h"
#include "net/receive_length.h"

#include <QtTest>

namespace {
constexpr int kHold = wire::MessageJoiner::kHoldMs;
} // namespace

// A message can leave the joiner two ways: in the list that take() returns, or, when its rest
// stays away, through the callback given to the constructor. The tests collect the two separately,
// so a piece that leaves by the wrong way fails.
class MessageJoinerTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test pairs the rows with their test by name: this slot must keep the test's name plus
    // _data.
    void eachChunkHandsOnTheMessagesItCompletes_data();
    void eachChunkHandsOnTheMessagesItCompletes();
    void aPieceWithoutItsRestGoesAloneAfterItsDeadline();
    void aPieceThatOnlyGrowsKeepsItsFirstDeadline();
    void aDroppedPieceNeverComes();
};

void MessageJoinerTest::eachChunkHandsOnTheMessagesItCompletes_data()
{
    QTest::addColumn<QStringList>("chunks");
    QTest::addColumn<QStringList>("messages"); // handed on, in order, over all chunks
    QTest::addColumn<QString>("held");         // still waiting at the end
    const QString move = QStringLiteral("4:8,2[redraw|Show\r");
    const QString x8000(8000, QLatin1Char('x'));
    const QString fullReceive(wire::kReceiveLength, QLatin1Char('x'));
    QTest::newRow("a whole move") << QStringList{move} << QStringList{move} << QString();
    QTest::newRow("a move in two") << QStringList{"4:", "8,2[redraw|Show\r"} << QStringList{move} << QString();
    QTest::newRow("a move in three") << QStringList{"4", ":8", ",2[redraw|Show\r"} << QStringList{move} << QString();
    // The second chunk completes "4:8", carries "AGAIN\r" whole and leaves "Bo" without a CR, so
    // one take() returns two messages and still holds a piece.
    QTest::newRow("the rest, the next message and the start of another")
        << QStringList{"4:8", ",2[redraw|Show\rAGAIN\rBo"} << QStringList{move, "AGAIN\r"} << "Bo";
    QTest::newRow("chat has no CR and is never held") << QStringList{"Chat<a> hi"} << QStringList{"Chat<a> hi"}
                                                      << QString();
    QTest::newRow("a move then chat, in one") << QStringList{move + "Chat<a> hi"} << QStringList{move, "Chat<a> hi"}
                                              << QString();
    // "Ch" has neither a CR nor the whole word "Chat", so it waits; joined, the text begins with
    // "Chat" and goes at once.
    QTest::newRow("chat whose first letters came alone") << QStringList{"Ch", "at<a> hi"}
                                                         << QStringList{"Chat<a> hi"} << QString();
    QTest::newRow("an empty chunk is one empty message") << QStringList{""} << QStringList{""} << QString();
    QTest::newRow("an empty chunk while a piece waits adds nothing") << QStringList{"4:", ""} << QStringList{}
                                                                     << "4:";
    QTest::newRow("CRs alone are empty messages each") << QStringList{"\r\r"} << QStringList{"\r", "\r"} << QString();
    // 8000 + 500 characters are more than one receive, so the x piece comes back from take()
    // unjoined, not through the callback, and the y piece waits in its place.
    QTest::newRow("a piece that would outgrow one receive goes alone")
        << QStringList{x8000, QString(500, QLatin1Char('y'))} << QStringList{x8000} << QString(500, QLatin1Char('y'));
    // The limit is inclusive: kReceiveLength - 1 characters and the CR make exactly kReceiveLength
    // and are still joined. One character more, as in the next row, and the piece goes alone.
    QTest::newRow("a message of exactly one receive's length, joined")
        << QStringList{QString(wire::kReceiveLength - 1, QLatin1Char('x')), "\r"}
        << QStringList{QString(wire::kReceiveLength - 1, QLatin1Char('x')) + "\r"} << QString();
    QTest::newRow("a full receive without a CR waits, and goes alone before the next")
        << QStringList{fullReceive, "\r"} << QStringList{fullReceive, "\r"} << QString();
}

void MessageJoinerTest::eachChunkHandsOnTheMessagesItCompletes()
{
    QFETCH(QStringList, chunks);
    QFETCH(QStringList, messages);
    QFETCH(QString, held);
    // Declared before the joiner, the clock and the list its callback writes to outlive it.
    seams::ManualClock clock;
    QStringList timedOut;
    wire::MessageJoiner joiner([&](const QString &piece) { timedOut << piece; });
    QStringList handed;
    for (const QString &chunk : chunks)
        handed += joiner.take(chunk);
    QCOMPARE(handed, messages);
    QCOMPARE(joiner.holding(), !held.isEmpty());
    // The clock stood still during the chunks, so one full hold brings any waiting piece to its
    // deadline. The callback then shows its exact text, or stays silent if nothing was held.
    clock.advance(kHold);
    QCOMPARE(timedOut, held.isEmpty() ? QStringList{} : QStringList{held});
    QVERIFY(!joiner.holding());
}

void MessageJoinerTest::aPieceWithoutItsRestGoesAloneAfterItsDeadline()
{
    seams::ManualClock clock;
    QStringList timedOut;
    wire::MessageJoiner joiner([&](const QString &piece) { timedOut << piece; });
    QCOMPARE(joiner.take("4:"), QStringList());
    clock.advance(kHold - 1);
    QVERIFY(timedOut.isEmpty());
    // The deadline itself counts: nothing at kHold - 1, the piece at kHold.
    clock.advance(1);
    QCOMPARE(timedOut, QStringList{"4:"});
    // The next chunk starts afresh.
    QCOMPARE(joiner.take("8,2[redraw|Show\r"), QStringList{"8,2[redraw|Show\r"});
}

// A peer that sends a byte now and then never holds a piece for longer.
void MessageJoinerTest::aPieceThatOnlyGrowsKeepsItsFirstDeadline()
{
    seams::ManualClock clock;
    QStringList timedOut;
    wire::MessageJoiner joiner([&](const QString &piece) { timedOut << piece; });
    joiner.take("x");
    clock.advance(kHold - 100);
    joiner.take("y");
    // "y" came at kHold - 100, so this reaches kHold - 1 since "x". Had "y" restarted the wait,
    // the next millisecond would bring nothing.
    clock.advance(99);
    QVERIFY(timedOut.isEmpty());
    clock.advance(1);
    QCOMPARE(timedOut, QStringList{"xy"});
    // A piece that comes after a whole message is new, with a deadline of its own.
    joiner.take("4:8,2[redraw|Show\r5");
    clock.advance(kHold - 1);
    // The CR completes "5" one millisecond before its deadline, and "6" starts a full hold from
    // here. With the old deadline it would go out during the next advance.
    joiner.take("\r6");
    clock.advance(kHold - 1);
    QCOMPARE(timedOut, QStringList{"xy"});
    clock.advance(1);
    QCOMPARE(timedOut, (QStringList{"xy", "6"}));
}

void MessageJoinerTest::aDroppedPieceNeverComes()
{
    seams::ManualClock clock;
    QStringList timedOut;
    wire::MessageJoiner joiner([&](const QString &piece) { timedOut << piece; });
    joiner.take("poi");
    joiner.drop();
    QVERIFY(!joiner.holding());
    // Had "poi" been kept, this would return "points\r".
    QCOMPARE(joiner.take("nts\r"), QStringList{"nts\r"});
    clock.advance(kHold * 2); // the deadline would have passed
    QVERIFY(timedOut.isEmpty());
}

QTEST_GUILESS_MAIN(MessageJoinerTest)
#include "tst_message_joiner.moc"
