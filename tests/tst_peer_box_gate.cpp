// The gate every box from the peer's side passes: one open at a time,
// whatever caused it, and a few a minute, on a clock the test moves.
#include "seams/clock.h"
#include "seams/message_box.h"
#include "seams/peer_boxes.h"

#include <QtTest>

namespace {

// One box request: 'r' a reset (the peer's connection), 'c' a refused
// Connect (the player's own attempt), 'f' unreadable data, 'o' a box of the
// player's own that does not pass the gate (a cheat's, a move's).
struct Request {
    qint64 atMs;
    char kind;
};

// Asks the gate; returns whether the box opened.
bool ask(seams::PeerBoxGate &gate, char kind, const std::function<void()> &whileOpen = {})
{
    bool opened = false;
    const auto showBox = [&] {
        opened = true;
        if (whileOpen)
            whileOpen();
    };
    if (kind == 'o') {
        const seams::OpenBox open;
        showBox();
    } else if (kind == 'f')
        gate.report(showBox, [](qint64) {});
    else
        gate.reportConnection(showBox, [] {}, kind == 'r');
    return opened;
}

} // namespace

Q_DECLARE_METATYPE(QList<qint64>)

class PeerBoxGateTest : public QObject {
    Q_OBJECT

private slots:
    void atMostThreeBoxesOfThePeersAMinute_data();
    void atMostThreeBoxesOfThePeersAMinute();
    void noBoxOpensInsideAnother_data();
    void noBoxOpensInsideAnother();
    void unreadableDataSoonAfterABoxIsOnlyCounted();
};

void PeerBoxGateTest::atMostThreeBoxesOfThePeersAMinute_data()
{
    QTest::addColumn<QString>("kinds");
    QTest::addColumn<QList<qint64>>("times");
    QTest::addColumn<QString>("opened"); // 'B' a box, '-' none
    QTest::newRow("three resets in a minute, the fourth is not boxed")
        << "rrrr" << QList<qint64>{0, 1000, 2000, 3000} << "BBB-";
    // Boxes open at 0, 30000 and 40000, so 59999 is refused. At 60000 the box from 0 is exactly a
    // minute old and no longer counts. 89999 is refused because of 30000, 40000 and 60000, and
    // 90000 opens. Refused requests use up nothing.
    QTest::newRow("the minute slides with the oldest box")
        << "rrrrrrr" << QList<qint64>{0, 30000, 40000, 59999, 60000, 89999, 90000} << "BBB-B-B";
    QTest::newRow("unreadable data counts against the same minute")
        << "frrr" << QList<qint64>{0, 1000, 2000, 3000} << "BBB-";
    QTest::newRow("once the minute is used up, unreadable data is only counted")
        << "rrrf" << QList<qint64>{0, 1, 2, 3} << "BBB-";
    QTest::newRow("refusals answer the player's own Connect and take none of the peer's")
        << "ccccrrr" << QList<qint64>{0, 1, 2, 3, 4, 5, 6} << "BBBBBBB";
}

void PeerBoxGateTest::atMostThreeBoxesOfThePeersAMinute()
{
    QFETCH(QString, kinds);
    QFETCH(QList<qint64>, times);
    QFETCH(QString, opened);
    seams::PeerBoxGate gate;
    qint64 now = 0;
    // The lambda reads now by reference, so setting it before each request moves the gate's time.
    gate.setClock([&] { return now; });
    QString seen;
    for (int i = 0; i < kinds.size(); ++i) {
        now = times.at(i);
        seen += ask(gate, kinds.at(i).toLatin1()) ? QLatin1Char('B') : QLatin1Char('-');
    }
    QCOMPARE(seen, opened);
    // Refused resets are not counted, only refused 'f' requests. The check looks at the last kind
    // alone, so a row with a refused 'f' elsewhere would need a different expectation.
    QCOMPARE(gate.ignoredSoFar(), qint64(kinds.endsWith(QLatin1Char('f')) ? 1 : 0));
}

void PeerBoxGateTest::noBoxOpensInsideAnother_data()
{
    QTest::addColumn<char>("outer");
    QTest::addColumn<char>("inner");
    QTest::newRow("unreadable data while the reset box is open") << 'r' << 'f';
    QTest::newRow("unreadable data while the refused box is open") << 'c' << 'f';
    QTest::newRow("a reset while the unreadable data's box is open") << 'f' << 'r';
    QTest::newRow("a reset while the reset box is open") << 'r' << 'r';
    QTest::newRow("a refusal while the unreadable data's box is open") << 'f' << 'c';
    QTest::newRow("unreadable data while the player's own box is open") << 'o' << 'f';
    QTest::newRow("a reset while the player's own box is open") << 'o' << 'r';
    QTest::newRow("a refusal while the player's own box is open") << 'o' << 'c';
}

void PeerBoxGateTest::noBoxOpensInsideAnother()
{
    QFETCH(char, outer);
    QFETCH(char, inner);
    seams::ManualClock clock;
    seams::PeerBoxGate gate;
    bool innerOpened = true;
    QVERIFY(ask(gate, outer, [&] {
        QCOMPARE(gate.isOpen(), outer != 'o'); // the player's own box is not the gate's
        innerOpened = ask(gate, inner);
    }));
    QVERIFY(!innerOpened);
    QVERIFY(!gate.isOpen());
    QCOMPARE(gate.ignoredSoFar(), qint64(inner == 'f' ? 1 : 0));
    // Unreadable data met by an open box is a flood that had its box: more
    // of it soon after is only counted.
    clock.advance(seams::PeerBoxGate::kQuietMs - 1);
    const bool flooding = inner == 'f' || outer == 'f';
    QCOMPARE(ask(gate, 'f'), !flooding);
}

void PeerBoxGateTest::unreadableDataSoonAfterABoxIsOnlyCounted()
{
    seams::ManualClock clock;
    seams::PeerBoxGate gate;
    QList<qint64> floods;
    const auto floodOver = [&](qint64 ignored) { floods << ignored; };
    bool opened = false;
    gate.report([&] { opened = true; }, floodOver);
    QVERIFY(opened);

    clock.advance(1000); // a second after the box closed
    opened = false;
    gate.report([&] { opened = true; }, floodOver);
    QVERIFY(!opened);
    QCOMPARE(gate.ignoredSoFar(), qint64(1));
    QVERIFY(floods.isEmpty());

    // Two quiet seconds end the flood and hand on its count.
    clock.advance(1999);
    // Quiet time runs from the ignored report: 1999 ms is still too short, and one more makes the
    // full 2000.
    QVERIFY(floods.isEmpty());
    clock.advance(1);
    QCOMPARE(floods, QList<qint64>{1});
    // Handing on the count also clears it, so the next flood starts from zero.
    QCOMPARE(gate.ignoredSoFar(), qint64(0));
}

// Boxes are plain callbacks here, so no GUI application is needed.
QTEST_GUILESS_MAIN(PeerBoxGateTest)
#include "tst_peer_box_gate.moc"
