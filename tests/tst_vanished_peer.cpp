// A peer whose machine goes away (its cable pulled, its lid closed) sends
// nothing more, not even a reset. In namespaces of the test's own, the hub
// drops every packet to and from it; whether this side waits for the peer or
// has a move of its own in flight, the session ends within 45 s as a reset
// ends it, for the game window and for the computer alike. The four cases run
// side by side.
#include "support/lab_host.h"
#include "support/wait.h"

#include <QtTest>

namespace {

constexpr qint64 kBoundMs = 45000;
const QString kPlayer = QStringLiteral(TUMBLEGRID_PATH_PLAYER);
const QString kBot = QStringLiteral(TUMBLEGRID_BOT_PROGRAM);
const QStringList kPlain{QStringLiteral("--no-bombs"), QStringLiteral("--no-chat")};

QStringList player(const QStringList &args)
{
    return args + kPlain;
}

QStringList computer()
{
    return {QStringLiteral("--listen"), QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--players"),
            QStringLiteral("1"), QStringLiteral("--level"), QStringLiteral("1"), QStringLiteral("--seed"), QStringLiteral("1")};
}

bool drop(const QString &host, const QString &way = QStringLiteral("both"))
{
    return lab::script({QStringLiteral("drop"), host, way});
}

// Waits until the program has said `line` count times.
bool said(lab::Program &program, const QByteArray &line, int count, int ms = 15000)
{
    return waitUntil([&] { return program.linesStartingWith(line).size() >= count; }, ms);
}

QString seconds(qint64 ms)
{
    return ms < 0 ? QStringLiteral("never") : QString::number(double(ms) / 1000.0, 'f', 1) + QStringLiteral(" s");
}

} // namespace

class VanishedPeerTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void aVanishedPeerEndsTheSessionWithin45Seconds();
};

void VanishedPeerTest::initTestCase()
{
    if (!lab::missing().isEmpty())
        QSKIP(qPrintable(lab::missing()));
}

void VanishedPeerTest::aVanishedPeerEndsTheSessionWithin45Seconds()
{
    // The window waits for its peer's move: a listener that has moved twice.
    lab::Program waiting(QStringLiteral("a"), kPlayer, player({QStringLiteral("--listen"), QStringLiteral("--moves"), QStringLiteral("2")}));
    const QString waitingPort = lab::portOf(waiting);
    QVERIFY(!waitingPort.isEmpty());
    lab::Program waitedFor(QStringLiteral("b"), kPlayer,
                           player({QStringLiteral("--connect"), lab::address(QStringLiteral("a")), QStringLiteral("--port"), waitingPort,
                                   QStringLiteral("--moves"), QStringLiteral("2")}));
    // The window's own move is in flight: a joiner on its turn, its peer gone.
    lab::Program sending(QStringLiteral("d"), kPlayer, player({QStringLiteral("--listen"), QStringLiteral("--moves"), QStringLiteral("1")}));
    const QString sendingPort = lab::portOf(sending);
    QVERIFY(!sendingPort.isEmpty());
    lab::Program sender(QStringLiteral("c"), kPlayer,
                        player({QStringLiteral("--connect"), lab::address(QStringLiteral("d")), QStringLiteral("--port"), sendingPort,
                                QStringLiteral("--moves"), QStringLiteral("1")}));
    // The computer waits for its player's move, or its own move is in flight.
    lab::Program computerWaiting(QStringLiteral("e"), kBot, computer());
    lab::Program computerSending(QStringLiteral("g"), kBot, computer());
    const QString computerWaitingPort = lab::portOf(computerWaiting);
    const QString computerSendingPort = lab::portOf(computerSending);
    QVERIFY(!computerWaitingPort.isEmpty() && !computerSendingPort.isEmpty());
    lab::Program itsPlayer(QStringLiteral("f"), kPlayer,
                           player({QStringLiteral("--connect"), lab::address(QStringLiteral("e")), QStringLiteral("--port"), computerWaitingPort,
                                   QStringLiteral("--moves"), QStringLiteral("2")}));
    lab::Program itsMover(QStringLiteral("h"), kPlayer,
                          player({QStringLiteral("--connect"), lab::address(QStringLiteral("g")), QStringLiteral("--port"), computerSendingPort,
                                  QStringLiteral("--moves"), QStringLiteral("1")}));

    // Each peer goes once its side's position is reached.
    QVERIFY(waiting.waitFor("moved 2") >= 0);
    QTest::qWait(300); // the move's acknowledgement is back across the bridge
    QVERIFY(drop(QStringLiteral("b")));
    const qint64 waitingFrom = lab::Program::clock();

    QVERIFY(said(sender, "your-move", 2));
    QVERIFY(drop(QStringLiteral("d")));
    sender.write("move");
    const qint64 sendingFrom = lab::Program::clock();

    QVERIFY(said(itsPlayer, "your-move", 3));
    QTest::qWait(300);
    QVERIFY(drop(QStringLiteral("f")));
    const qint64 computerWaitingFrom = lab::Program::clock();

    // Only what goes to the player is lost: its move reaches the computer,
    // whose answer is never acknowledged.
    QVERIFY(said(itsMover, "your-move", 2));
    QVERIFY(drop(QStringLiteral("h"), QStringLiteral("to")));
    itsMover.write("move");
    const qint64 computerSendingFrom = lab::Program::clock();

    const auto endOf = [](lab::Program &program, const QByteArray &line, qint64 from) {
        const qint64 at = program.waitFor(line, int(qMax<qint64>(0, from + kBoundMs + 2000 - lab::Program::clock())));
        return at < 0 ? -1 : at - from;
    };
    const qint64 windowWaited = endOf(waiting, "ended", waitingFrom);
    const qint64 windowSent = endOf(sender, "ended", sendingFrom);
    const qint64 computerWaited = endOf(computerWaiting, "[1] left: connection timed out", computerWaitingFrom);
    const qint64 computerSent = endOf(computerSending, "[1] left: connection timed out", computerSendingFrom);
    qInfo("the session ended after: window waiting %s, window sending %s, computer waiting %s, computer sending %s",
          qPrintable(seconds(windowWaited)), qPrintable(seconds(windowSent)), qPrintable(seconds(computerWaited)),
          qPrintable(seconds(computerSent)));
    for (const qint64 ms : {windowWaited, windowSent, computerWaited, computerSent})
        QVERIFY(ms >= 0 && ms < kBoundMs);

    // As a reset does: the box, and a listener waits for the next player.
    const QByteArray box = "box Error in connection:: Connection timed out.";
    QCOMPARE(waiting.linesStartingWith(box).size(), 1);
    QCOMPARE(sender.linesStartingWith(box).size(), 1);
    QVERIFY(waiting.linesStartingWith("log Waiting for a player on port " + waitingPort.toLatin1()).size() >= 2);
    // The computer's one place is free again.
    lab::Program next(QStringLiteral("i"), kPlayer,
                      player({QStringLiteral("--connect"), lab::address(QStringLiteral("e")), QStringLiteral("--port"), computerWaitingPort}));
    QVERIFY(next.waitFor("answered", 10000) >= 0);
}

int main(int argc, char **argv)
{
    const int inLab = lab::runInLab(argc, argv, QStringList{"a", "b", "c", "d", "e", "f", "g", "h", "i"});
    if (inLab >= 0)
        return inLab;
    QCoreApplication app(argc, argv);
    VanishedPeerTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_vanished_peer.moc"
