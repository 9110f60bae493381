// Whole games over a slow, lossy path: in namespaces of the test's own, one
// host's link has 300 ms each way, +-50 ms of jitter and 3% loss. Two real
// copies play games with bombs, chat and rematches, and a copy plays the
// computer; nothing honest may be refused, boxed or drawn out of place, and
// the joiner passes the three-second check. TUMBLEGRID_PATH_GAMES sets how
// many games (scripts/bench_paths.sh plays twenty).
#include "support/lab_host.h"
#include "support/wait.h"

#include <QtTest>

namespace {

const QString kPlayer = QStringLiteral(TUMBLEGRID_PATH_PLAYER);
const QString kBot = QStringLiteral(TUMBLEGRID_BOT_PROGRAM);

int games()
{
    const int asked = qEnvironmentVariableIntValue("TUMBLEGRID_PATH_GAMES");
    return asked > 0 ? asked : 3;
}

// What no honest game on either side may show.
QStringList faults(lab::Program &copy)
{
    QStringList found;
    for (const auto &line : copy.lines()) {
        const QByteArray &text = line.second;
        const bool ownBomb = text.startsWith("box NUKE: ");
        if ((text.startsWith("box ") && !ownBomb) || text.startsWith("conversion ") || text == "refused"
            || text == "discs-differ" || text.contains("hack") || text.contains("Unreadable"))
            found << QString::fromUtf8(text);
    }
    return found;
}

// Each chat line one side sent is shown on the other, in order.
bool chatArrived(lab::Program &from, lab::Program &to)
{
    const QList<QByteArray> sent = from.linesStartingWith("chat-out ");
    const QList<QByteArray> shown = to.linesStartingWith("chat-in ");
    qsizetype next = 0;
    for (const QByteArray &text : sent) {
        while (next < shown.size() && !shown[next].endsWith("> " + text))
            ++next;
        if (next == shown.size())
            return false;
        ++next;
    }
    return true;
}

} // namespace

class SlowPathTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void honestGamesOverASlowLossyPathGoAsOnAFastOne();
    void anHonestJoinerWhoseAnswerIsLostOnceStillPassesTheCheck_data();
    void anHonestJoinerWhoseAnswerIsLostOnceStillPassesTheCheck();
};

void SlowPathTest::initTestCase()
{
    if (!lab::missing().isEmpty())
        QSKIP(qPrintable(lab::missing()));
    // Every path between the hosts crosses b's link.
    QVERIFY(lab::script({QStringLiteral("shape"), QStringLiteral("b"), QStringLiteral("300"), QStringLiteral("50"), QStringLiteral("3")}));
}

void SlowPathTest::honestGamesOverASlowLossyPathGoAsOnAFastOne()
{
    const int n = games();
    const QString count = QString::number(n);
    lab::Program listener(QStringLiteral("a"), kPlayer, {QStringLiteral("--listen"), QStringLiteral("--seed"), QStringLiteral("11")});
    lab::Program computer(QStringLiteral("c"), kBot,
                          {QStringLiteral("--listen"), QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--level"),
                           QStringLiteral("2"), QStringLiteral("--think"), QStringLiteral("200"), QStringLiteral("--seed"), QStringLiteral("3")});
    const QString listenerPort = lab::portOf(listener);
    const QString computerPort = lab::portOf(computer);
    QVERIFY(!listenerPort.isEmpty() && !computerPort.isEmpty());
    lab::Program joiner(QStringLiteral("b"), kPlayer,
                        {QStringLiteral("--connect"), lab::address(QStringLiteral("a")), QStringLiteral("--port"), listenerPort,
                         QStringLiteral("--games"), count,
                         QStringLiteral("--rematch"), QStringLiteral("--seed"), QStringLiteral("12")});
    lab::Program player(QStringLiteral("b"), kPlayer,
                        {QStringLiteral("--connect"), lab::address(QStringLiteral("c")), QStringLiteral("--port"), computerPort,
                         QStringLiteral("--games"), count,
                         QStringLiteral("--rematch"), QStringLiteral("--seed"), QStringLiteral("13")});

    const int bound = 30000 + n * 60000;
    QVERIFY2(joiner.waitFor("done", bound) >= 0, qPrintable(joiner.tail()));
    QVERIFY2(player.waitFor("done", bound) >= 0, qPrintable(player.tail() + QStringLiteral(" || ") + computer.tail()));
    QVERIFY2(listener.waitFor("ended", 10000) >= 0, qPrintable(listener.tail()));
    QVERIFY2(computer.waitFor("[1] left: quit", 10000) >= 0, qPrintable(computer.tail()));

    // The honest joiners passed the check, once each.
    QCOMPARE(listener.linesStartingWith("verified").size(), 1);
    QCOMPARE(computer.linesStartingWith("[1] joined").size(), 1);
    QVERIFY(!computer.linesStartingWith("[1] left: ").contains("no answer to the version query"));
    for (lab::Program *copy : {&listener, &joiner, &player})
        QVERIFY2(faults(*copy).isEmpty(), qPrintable(faults(*copy).join(QStringLiteral(" | "))));
    QVERIFY(!computer.linesStartingWith("[1] ").contains("the opponent made an illegal move"));

    // Both boards of each game alike; every chat line shown on the other side.
    const QList<QByteArray> joinerGames = joiner.linesStartingWith("game ");
    QCOMPARE(joinerGames.size(), n);
    QCOMPARE(listener.linesStartingWith("game "), joinerGames);
    QVERIFY(chatArrived(joiner, listener));
    QVERIFY(chatArrived(listener, joiner));
    QCOMPARE(player.linesStartingWith("game ").size(), n);
    QCOMPARE(computer.linesStartingWith("[1] game ").size(), n);

    const qsizetype bombs = listener.linesStartingWith("box NUKE").size() + joiner.linesStartingWith("box NUKE").size();
    qInfo("%d games between two copies (%lld bombs, %lld chat lines) and %d against the computer over 300 ms +-50 ms, 3%% loss",
          n, qlonglong(bombs), qlonglong(joiner.linesStartingWith("chat-out ").size() + listener.linesStartingWith("chat-out ").size()), n);
}

// On a path of 400 ms each way the answer to "VER" that is lost once comes
// again a retransmission time-out later, about 3.2 s after the acceptance:
// the check allows the path's own time-out on top of its three seconds.
void SlowPathTest::anHonestJoinerWhoseAnswerIsLostOnceStillPassesTheCheck_data()
{
    QTest::addColumn<bool>("computer");
    QTest::addColumn<QString>("listening"); // the hosts: each row its own
    QTest::addColumn<QString>("joining");
    QTest::newRow("the window listens") << false << "d" << "e";
    QTest::newRow("the computer listens") << true << "f" << "g";
}

void SlowPathTest::anHonestJoinerWhoseAnswerIsLostOnceStillPassesTheCheck()
{
    QFETCH(bool, computer);
    QFETCH(QString, listening);
    QFETCH(QString, joining);
    QVERIFY(lab::script({QStringLiteral("shape"), joining, QStringLiteral("400"), QStringLiteral("0"), QStringLiteral("0")}));
    lab::Program listener(listening, computer ? kBot : kPlayer,
                          computer ? QStringList{QStringLiteral("--listen"), QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--level"), QStringLiteral("1")}
                                   : QStringList{QStringLiteral("--listen")});
    const QString port = lab::portOf(listener);
    QVERIFY(!port.isEmpty());
    lab::Program joiner(joining, kPlayer,
                        {QStringLiteral("--connect"), lab::address(listening), QStringLiteral("--port"), port, QStringLiteral("--moves"), QStringLiteral("0")});
    // The answer is on its way through the delay: what reaches the listener is lost meanwhile.
    QVERIFY(joiner.waitFor("answered") >= 0);
    QVERIFY(lab::script({QStringLiteral("drop"), listening, QStringLiteral("to")}));
    QTest::qWait(600);
    QVERIFY(lab::script({QStringLiteral("undrop"), listening}));
    if (computer) {
        // Played on: the joiner's turn comes, and it is not let go.
        QVERIFY(!waitUntil([&] { return !listener.linesStartingWith("[1] left").isEmpty(); }, 8000));
    } else {
        QVERIFY2(listener.waitFor("verified", 10000) >= 0, qPrintable(listener.tail()));
        QVERIFY(listener.linesStartingWith("log Incoming player discarded").isEmpty());
    }
}

int main(int argc, char **argv)
{
    const int inLab = lab::runInLab(argc, argv, QStringList{"a", "b", "c", "d", "e", "f", "g"});
    if (inLab >= 0)
        return inLab;
    QCoreApplication app(argc, argv);
    SlowPathTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_slow_path.moc"
