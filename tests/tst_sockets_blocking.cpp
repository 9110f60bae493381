// TSockets with NonBlocking false: calls wait, the event loop goes on while
// they do, and each wait is bounded by Timeout seconds.
#include "sockets/Sockets.h"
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
    // The logs are declared ahead of the sockets, so the sockets are destroyed first and the logs
    // attached to them are still there.
    EventLog serverLog;
    EventLog clientLog;
    TSockets server;
    TSockets client;
    // The server's end of the connection as Accept returned it, kept so that a test can still name
    // it after the server has let go of it.
    int accepted = -1;
    // Does both ends in turn on one thread and is true only if both descriptors are valid and
    // neither log holds an event. Tests call it once, before anything else on the pair.
    bool connect()
    {
        serverLog.attach(server);
        clientLog.attach(client);
        // The mode is set before Listen and SConnect, so both sides are blocking from their first
        // call on.
        server.SetNonBlocking(false);
        client.SetNonBlocking(false);
        server.Timeout = 5;
        client.Timeout = 5;
        server.Port = QStringLiteral("0");
        server.Listen();
        client.IPAddr = QStringLiteral("127.0.0.1");
        client.Port = QString::number(boundPort(server.ListeningSocket()));
        client.SConnect(); // the kernel completes it from the listen backlog
        accepted = server.Accept();
        return accepted > 0 && client.ConnectedSocket() > 0 && serverLog.events.isEmpty()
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

// Nobody ever connects here, so Accept can end only through its Timeout.
void TestSocketsBlocking::aBlockingAcceptGivesUpAfterTimeoutAndReportsBoth()
{
    TSockets server;
    EventLog log;
    log.attach(server);
    server.SetNonBlocking(false);
    server.Timeout = 1;
    server.Port = QStringLiteral("0");
    server.Listen();
    QCOMPARE(log.errors(), QList<int>());
    QElapsedTimer clock;
    clock.start();
    QCOMPARE(server.Accept(), -1);
    const qint64 waited = clock.elapsed();
    // Timeout 1 should give about 1000 ms. The lower bound of 900 allows for a timer that fires a
    // little early, the upper one for a slow machine.
    QVERIFY2(waited >= 900 && waited < 5000, qPrintable(QString::number(waited)));
    QCOMPARE(log.kinds(), QStringList({"Error", "Error"}));
    // The time-out first, naming ConnectedSocket; then the cancelled accept.
    QCOMPARE(log.events[0].socket, -1);
    QCOMPARE(log.events[0].error, sockets::WSAETIMEDOUT);
    QCOMPARE(log.events[0].msg, QStringLiteral("Blocking call timed out"));
    QCOMPARE(log.events[1].socket, -1);
    // Disconnect during a wait yields this code too; the time-out entry ahead of it is what tells
    // the two cases apart.
    QCOMPARE(log.events[1].error, sockets::WSAEINTR);
    QCOMPARE(log.events[1].msg, QStringLiteral("Interrupted system call"));
    QCOMPARE(server.ConnectedSocket(), -1);
}

void TestSocketsBlocking::blockingCallsExchangeTextAndRaiseNoNotifications()
{
    BlockingPair pair;
    QVERIFY(pair.connect());
    // One thread can play both ends because a short text fits the kernel's buffers, so SetText
    // need not wait for the other side to read.
    pair.client.SetText(QStringLiteral("ping\r"));
    QCOMPARE(pair.server.GetText(), QStringLiteral("ping\r"));
    pair.server.SetText(QStringLiteral("pong"));
    QCOMPARE(pair.client.GetText(), QStringLiteral("pong"));

    // A further connection waits in the backlog unannounced.
    const int peer = rawConnect(boundPort(pair.server.ListeningSocket()));
    QVERIFY(peer >= 0);
    // The earlier text must be gone first, so that the 4 bytes awaited next can only be the word
    // "more".
    QTRY_COMPARE_WITH_TIMEOUT(pendingBytes(pair.accepted), 0, 5000);
    pair.client.SetText(QStringLiteral("more"));
    QTRY_COMPARE_WITH_TIMEOUT(pendingBytes(pair.accepted), 4, 5000);
    // Unread text and an unaccepted joiner are both pending now, the very things that raise
    // notifications in non-blocking mode. Late ones get their chance to show before the logs are
    // checked.
    settle();
    QCOMPARE(pair.serverLog.kinds(), QStringList());
    QCOMPARE(pair.clientLog.kinds(), QStringList());
    // The joiner was only left unannounced, not dropped: it can still be accepted.
    QVERIFY(pair.server.Accept() > 0);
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
    // This closes a chain that runs entirely inside the blocking GetText below: the timer sends
    // "meanwhile", this handler reads it and sends "late", and "late" ends the wait. If the loop
    // stood still, GetText could end only by its time-out.
    other.serverLog.react = [&](const SocketEvent &e) {
        if (e.kind == QLatin1String("DataAvailable")) {
            otherHeard = other.server.GetText() == QLatin1String("meanwhile");
            pair.client.SetText(QStringLiteral("late"));
        }
    };
    // Armed before GetText, since nothing after that call runs until it returns.
    QTimer::singleShot(50, [&] { other.client.SetText(QStringLiteral("meanwhile")); });
    QElapsedTimer clock;
    clock.start();
    QCOMPARE(pair.server.GetText(), QStringLiteral("late"));
    QVERIFY(otherHeard);
    // The pair's Timeout is 5 seconds, so staying under 5000 ms shows that the text ended the
    // wait.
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
    TSockets server;
    EventLog log;
    log.attach(server);
    server.SetNonBlocking(false);
    server.Timeout = timeout;
    server.Port = QStringLiteral("0");
    server.Listen();
    int peer = -1;
    const quint16 port = boundPort(server.ListeningSocket());
    // The joiner comes from a timer that fires while Accept waits. The callback finishes before
    // Accept returns, so peer is set by the time it is closed.
    QTimer::singleShot(300, [&] { peer = rawConnect(port); });
    QElapsedTimer clock;
    clock.start();
    QVERIFY(server.Accept() > 0);
    // The joiner comes at 300 ms; 250 leaves some slack and still shows that Accept waited. A
    // Timeout of 0 taken as already expired would have returned -1 at once.
    QVERIFY(clock.elapsed() >= 250);
    QCOMPARE(log.kinds(), QStringList());
    rawClose(peer);
}

void TestSocketsBlocking::disconnectDuringABlockingReceiveCancelsIt()
{
    BlockingPair pair;
    QVERIFY(pair.connect());
    // Fires from the event loop while GetText below is waiting, so the socket is closed underneath
    // the call.
    QTimer::singleShot(50, [&] { pair.server.Disconnect(); });
    QCOMPARE(pair.server.GetText(), QString());
    QCOMPARE(pair.server.ConnectedSocket(), -1);
    QCOMPARE(pair.serverLog.errors(), QList<int>({sockets::WSAEINTR}));
    // The error names the descriptor that was in use, although ConnectedSocket is -1 by now; hence
    // the comparison with the saved value.
    QCOMPARE(pair.serverLog.events[0].socket, pair.accepted);
    // The peer learns of it as a reset.
    QCOMPARE(pair.client.GetText(), QString());
    QCOMPARE(pair.clientLog.errors(), QList<int>({sockets::WSAECONNRESET}));
    QCOMPARE(pair.clientLog.events[0].socket, pair.client.ConnectedSocket());
}

void TestSocketsBlocking::aRefusedBlockingConnectIsReported()
{
    TSockets client;
    EventLog log;
    log.attach(client);
    client.SetNonBlocking(false);
    client.Timeout = 5;
    client.IPAddr = QStringLiteral("127.0.0.1");
    // Nothing listens on this port, so loopback refuses at once and the 5 second Timeout does not
    // come into play.
    client.Port = QString::number(unusedPort());
    client.SConnect();
    // A single Error: a refusal is not accompanied by a time-out entry, as an expired Accept is.
    QCOMPARE(log.kinds(), QStringList({"Error"}));
    QCOMPARE(log.events[0].socket, client.ConnectedSocket());
    QCOMPARE(log.events[0].error, sockets::WSAECONNREFUSED);
}

// One blocking call at a time: another that would have to wait fails with
// "Operation now in progress", and the first goes on undisturbed.
void TestSocketsBlocking::aSecondBlockingCallWhileOneWaitsIsRefused()
{
    TSockets first, second;
    EventLog firstLog, secondLog;
    firstLog.attach(first);
    secondLog.attach(second);
    // Each object has a listener of its own, so the refusal below shows that the limit holds
    // across objects and not just within one.
    for (TSockets *s : {&first, &second}) {
        s->SetNonBlocking(false);
        s->Timeout = 5;
        s->Port = QStringLiteral("0");
        s->Listen();
    }
    int peer = -1;
    // Runs while first is waiting. The second Accept has no joiner and would have to wait, so it
    // is refused; only then does a joiner arrive to release first.
    QTimer::singleShot(30, [&] {
        QCOMPARE(second.Accept(), -1);
        peer = rawConnect(boundPort(first.ListeningSocket()));
    });
    QVERIFY(first.Accept() > 0);
    QCOMPARE(firstLog.kinds(), QStringList());
    // The only error is the refusal. Had second waited instead, its log would show a time-out.
    QCOMPARE(secondLog.errors(), QList<int>({sockets::WSAEINPROGRESS}));
    rawClose(peer);
}

QTEST_MAIN(TestSocketsBlocking)
#include "tst_sockets_blocking.moc"
