// The socket component in blocking mode: calls wait, the event loop goes on
// while they do, and each wait is bounded by timeoutSeconds.
#include "sockets/socket_component.h"
#include "sockets/error_codes.h"
#include "support/socket_fixture.h"

#include <QElapsedTimer>
#include <QTest>
#include <QTimer>

#include <memory>

using namespace sockettest;

namespace {
// A blocking listener and a blocking connector, connected and accepted.
struct BlockingPair {
    EventLog serverLog;
    EventLog clientLog;
    sockets::SocketComponent server;
    sockets::SocketComponent client;
    int accepted = -1;
    bool connect()
    {
        serverLog.attach(server);
        clientLog.attach(client);
        server.setNonBlocking(false);
        client.setNonBlocking(false);
        server.timeoutSeconds = 5;
        client.timeoutSeconds = 5;
        server.port = QStringLiteral("0");
        server.listen();
        client.host = QStringLiteral("127.0.0.1");
        client.port = QString::number(boundPort(server.listeningSocket()));
        client.connectToHost(); // the kernel completes it from the listen backlog
        accepted = server.accept();
        return accepted > 0 && client.connectedSocket() > 0 && serverLog.events.isEmpty()
               && clientLog.events.isEmpty();
    }
};
} // namespace

class TestSocketsBlocking : public QObject {
    Q_OBJECT
private slots:
    void aBlockingAcceptGivesUpAfterTimeoutAndReportsBoth();
    void blockingCallsExchangeTextAndRaiseNoNotifications();
    void aBlockingReceiveWaitsWhileTimersAndOtherSocketsGoOn();
    void aTimeoutOfZeroOrLessLeavesBlockingCallsUnbounded_data();
    void aTimeoutOfZeroOrLessLeavesBlockingCallsUnbounded();
    void disconnectDuringABlockingReceiveCancelsIt();
    void aRefusedBlockingConnectIsReported();
    void aSecondBlockingCallWhileOneWaitsIsRefused();
};

void TestSocketsBlocking::aBlockingAcceptGivesUpAfterTimeoutAndReportsBoth()
{
    sockets::SocketComponent server;
    EventLog log;
    log.attach(server);
    server.setNonBlocking(false);
    server.timeoutSeconds = 1;
    server.port = QStringLiteral("0");
    server.listen();
    QCOMPARE(log.errors(), QList<int>());
    QElapsedTimer clock;
    clock.start();
    QCOMPARE(server.accept(), -1);
    const qint64 waited = clock.elapsed();
    QVERIFY2(waited >= 900 && waited < 5000, qPrintable(QString::number(waited)));
    QCOMPARE(log.kinds(), QStringList({"Error", "Error"}));
    // The time-out first, naming the connected socket; then the cancelled accept.
    QCOMPARE(log.events[0].socket, -1);
    QCOMPARE(log.events[0].error, sockets::WSAETIMEDOUT);
    QCOMPARE(log.events[0].msg, QStringLiteral("Blocking call timed out"));
    QCOMPARE(log.events[1].socket, -1);
    QCOMPARE(log.events[1].error, sockets::WSAEINTR);
    QCOMPARE(log.events[1].msg, QStringLiteral("Interrupted system call"));
    QCOMPARE(server.connectedSocket(), -1);
}

void TestSocketsBlocking::blockingCallsExchangeTextAndRaiseNoNotifications()
{
    BlockingPair pair;
    QVERIFY(pair.connect());
    pair.client.send(QStringLiteral("ping\r"));
    QCOMPARE(pair.server.receive(), QStringLiteral("ping\r"));
    pair.server.send(QStringLiteral("pong"));
    QCOMPARE(pair.client.receive(), QStringLiteral("pong"));

    // A further connection waits in the backlog unannounced.
    const int peer = rawConnect(boundPort(pair.server.listeningSocket()));
    QVERIFY(peer >= 0);
    QTRY_COMPARE_WITH_TIMEOUT(pendingBytes(pair.accepted), 0, 5000);
    pair.client.send(QStringLiteral("more"));
    QTRY_COMPARE_WITH_TIMEOUT(pendingBytes(pair.accepted), 4, 5000);
    settle();
    QCOMPARE(pair.serverLog.kinds(), QStringList());
    QCOMPARE(pair.clientLog.kinds(), QStringList());
    QVERIFY(pair.server.accept() > 0);
    rawClose(peer);
}

void TestSocketsBlocking::aBlockingReceiveWaitsWhileTimersAndOtherSocketsGoOn()
{
    BlockingPair pair;
    QVERIFY(pair.connect());
    // A non-blocking pair alongside: its notifications keep coming during the wait.
    Pair other;
    QVERIFY(other.connect());
    bool otherHeard = false;
    other.serverLog.react = [&](const SocketEvent &e) {
        if (e.kind == QLatin1String("DataAvailable")) {
            otherHeard = other.server.receive() == QLatin1String("meanwhile");
            pair.client.send(QStringLiteral("late"));
        }
    };
    QTimer::singleShot(50, [&] { other.client.send(QStringLiteral("meanwhile")); });
    QElapsedTimer clock;
    clock.start();
    QCOMPARE(pair.server.receive(), QStringLiteral("late"));
    QVERIFY(otherHeard);
    QVERIFY(clock.elapsed() < 5000);
    QCOMPARE(pair.serverLog.kinds(), QStringList());
}

void TestSocketsBlocking::aTimeoutOfZeroOrLessLeavesBlockingCallsUnbounded_data()
{
    QTest::addColumn<int>("timeout");
    QTest::newRow("zero") << 0;
    QTest::newRow("negative") << -1;
}

void TestSocketsBlocking::aTimeoutOfZeroOrLessLeavesBlockingCallsUnbounded()
{
    QFETCH(int, timeout);
    sockets::SocketComponent server;
    EventLog log;
    log.attach(server);
    server.setNonBlocking(false);
    server.timeoutSeconds = timeout;
    server.port = QStringLiteral("0");
    server.listen();
    int peer = -1;
    const quint16 port = boundPort(server.listeningSocket());
    QTimer::singleShot(300, [&] { peer = rawConnect(port); });
    QElapsedTimer clock;
    clock.start();
    QVERIFY(server.accept() > 0);
    QVERIFY(clock.elapsed() >= 250);
    QCOMPARE(log.kinds(), QStringList());
    rawClose(peer);
}

void TestSocketsBlocking::disconnectDuringABlockingReceiveCancelsIt()
{
    BlockingPair pair;
    QVERIFY(pair.connect());
    QTimer::singleShot(50, [&] { pair.server.abort(); });
    QCOMPARE(pair.server.receive(), QString());
    QCOMPARE(pair.server.connectedSocket(), -1);
    QCOMPARE(pair.serverLog.errors(), QList<int>({sockets::WSAEINTR}));
    QCOMPARE(pair.serverLog.events[0].socket, pair.accepted);
    // The peer learns of it as a reset.
    QCOMPARE(pair.client.receive(), QString());
    QCOMPARE(pair.clientLog.errors(), QList<int>({sockets::WSAECONNRESET}));
    QCOMPARE(pair.clientLog.events[0].socket, pair.client.connectedSocket());
}

void TestSocketsBlocking::aRefusedBlockingConnectIsReported()
{
    sockets::SocketComponent client;
    EventLog log;
    log.attach(client);
    client.setNonBlocking(false);
    client.timeoutSeconds = 5;
    client.host = QStringLiteral("127.0.0.1");
    client.port = QString::number(unusedPort());
    client.connectToHost();
    QCOMPARE(log.kinds(), QStringList({"Error"}));
    QCOMPARE(log.events[0].socket, client.connectedSocket());
    QCOMPARE(log.events[0].error, sockets::WSAECONNREFUSED);
}

// One blocking call at a time: another that would have to wait fails with
// "Operation now in progress", and the first goes on undisturbed.
void TestSocketsBlocking::aSecondBlockingCallWhileOneWaitsIsRefused()
{
    sockets::SocketComponent first, second;
    EventLog firstLog, secondLog;
    firstLog.attach(first);
    secondLog.attach(second);
    for (sockets::SocketComponent *s : {&first, &second}) {
        s->setNonBlocking(false);
        s->timeoutSeconds = 5;
        s->port = QStringLiteral("0");
        s->listen();
    }
    int peer = -1;
    QTimer::singleShot(30, [&] {
        QCOMPARE(second.accept(), -1);
        peer = rawConnect(boundPort(first.listeningSocket()));
    });
    QVERIFY(first.accept() > 0);
    QCOMPARE(firstLog.kinds(), QStringList());
    QCOMPARE(secondLog.errors(), QList<int>({sockets::WSAEINPROGRESS}));
    rawClose(peer);
}

QTEST_MAIN(TestSocketsBlocking)
#include "tst_sockets_blocking.moc"
