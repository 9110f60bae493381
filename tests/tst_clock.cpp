// The program's one-shot timers on the clock a test moves by hand: each
// fires once, at its last start's deadline, in the order they fall due.
#include "seams/clock.h"

#include <QtTest>

Q_DECLARE_METATYPE(QList<qint64>)

class ClockTest : public QObject {
    Q_OBJECT

private slots:
    void aTimerFiresOnceAtTheDeadlineOfItsLastStart_data();
    void aTimerFiresOnceAtTheDeadlineOfItsLastStart();
    void timersFireInTheOrderTheyFallDue();
};

void ClockTest::aTimerFiresOnceAtTheDeadlineOfItsLastStart_data()
{
    QTest::addColumn<QList<int>>("startsAt"); // when start() is called, from the clock's creation
    QTest::addColumn<bool>("stopped");        // stop() right after the last start
    QTest::addColumn<QList<qint64>>("firesAt");
    QTest::newRow("once started") << QList<int>{0} << false << QList<qint64>{100};
    QTest::newRow("restarted while it runs") << QList<int>{0, 60} << false << QList<qint64>{160};
    QTest::newRow("restarted three times") << QList<int>{0, 30, 60, 90} << false << QList<qint64>{190};
    QTest::newRow("restarted after it fired") << QList<int>{0, 150} << false << QList<qint64>{100, 250};
    QTest::newRow("stopped") << QList<int>{0, 60} << true << QList<qint64>{};
}

void ClockTest::aTimerFiresOnceAtTheDeadlineOfItsLastStart()
{
    QFETCH(QList<int>, startsAt);
    QFETCH(bool, stopped);
    QFETCH(QList<qint64>, firesAt);
    seams::ManualClock clock;
    const qint64 origin = clock.now();
    QList<qint64> fired;
    seams::OneShot timer([&] { fired << clock.now() - origin; }, 100);
    for (int at : startsAt) {
        clock.advance(origin + at - clock.now());
        timer.start();
        QVERIFY(timer.isActive());
    }
    if (stopped)
        timer.stop();
    clock.advance(1000);
    QCOMPARE(fired, firesAt);
    QVERIFY(!timer.isActive());
}

void ClockTest::timersFireInTheOrderTheyFallDue()
{
    seams::ManualClock clock;
    QStringList fired;
    seams::OneShot late([&] { fired << "late"; }, 300);
    seams::OneShot first([&] { fired << "first"; }, 100);
    seams::OneShot second([&] { fired << "second"; }, 100);
    // A timer a firing starts fires too, when it falls due in time.
    seams::OneShot chained([&] { fired << "chained"; }, 50);
    seams::OneShot starter([&] {
        fired << "starter";
        chained.start();
    }, 200);
    late.start();
    first.start();
    second.start();
    starter.start();
    clock.advance(99);
    QVERIFY(fired.isEmpty());
    clock.advance(301);
    QCOMPARE(fired, (QStringList{"first", "second", "starter", "chained", "late"}));
}

QTEST_GUILESS_MAIN(ClockTest)
#include "tst_clock.moc"
