// What the socket component does when the system answers in ways a loopback
// test can't make it answer on demand: a call interrupted by a signal, an
// accept that fails, a send buffer that takes nothing. The system calls are
// replaced beneath the wrappers, so the wrappers' own rules are what is tested.
#include "sockets/socket_component.h"
#include "sockets/socket_service.h"
#include "sockets/system_calls.h"
#include "support/scoped_seam.h"
#include "support/starved_accepts.h"
#include "support/socket_fixture.h"

#include <QElapsedTimer>
#include <QtTest>

#include <cerrno>
#include <utility>

using namespace sockettest;
namespace sys = sockets::sys;

namespace {

// Interrupts every other call: each call first fails with EINTR, and only
// the one made again reaches the system.
class Interrupter {
public:
    template <typename Result, typename... Args>
    std::function<Result(Args...)> around(std::function<Result(Args...)> real)
    {
        return [this, real](Args... args) -> Result {
            if ((m_calls++ % 2) == 0) {
                errno = EINTR;
                return Result(-1);
            }
            return real(args...);
        };
    }
    int interruptions() const { return (m_calls + 1) / 2; }

private:
    int m_calls = 0;
};

sys::Calls interruptOne(const QString &call, Interrupter &interrupter)
{
    sys::Calls calls = sys::systemCalls();
    if (call == QLatin1String("socket"))
        calls.socket = interrupter.around(calls.socket);
    else if (call == QLatin1String("accept"))
        calls.accept4 = interrupter.around(calls.accept4);
    else if (call == QLatin1String("bind"))
        calls.bind = interrupter.around(calls.bind);
    else if (call == QLatin1String("listen"))
        calls.listen = interrupter.around(calls.listen);
    else if (call == QLatin1String("send"))
        calls.send = interrupter.around(calls.send);
    else if (call == QLatin1String("recv"))
        calls.recv = interrupter.around(calls.recv);
    else if (call == QLatin1String("shutdown"))
        calls.shutdown = interrupter.around(calls.shutdown);
    else if (call == QLatin1String("setsockopt"))
        calls.setsockopt = interrupter.around(calls.setsockopt);
    else if (call == QLatin1String("getsockopt"))
        calls.getsockopt = interrupter.around(calls.getsockopt);
    return calls;
}

// Collects what one side receives.
void collect(Pair &pair, bool server, QString &into)
{
    EventLog &log = server ? pair.serverLog : pair.clientLog;
    sockets::SocketComponent &sockets = server ? pair.server : pair.client;
    const auto before = log.react;
    log.react = [&into, &sockets, before](const SocketEvent &e) {
        if (before)
            before(e);
        if (e.kind == QLatin1String("DataAvailable"))
            into += sockets.receive();
    };
}

} // namespace

class SystemCallsTest : public QObject {
    Q_OBJECT

private slots:
    void anInterruptedCallIsMadeAgain_data();
    void anInterruptedCallIsMadeAgain();
    void anInterruptedConnectGoesOnAndAnInterruptedCloseHasClosed();
    void aFailedAcceptLeavesTheWaitingJoinerToTheNextAccept_data();
    void aFailedAcceptLeavesTheWaitingJoinerToTheNextAccept();
    void aListenerWithNoDescriptorFreeWaitsForOneInsteadOfSpinning_data();
    void aListenerWithNoDescriptorFreeWaitsForOneInsteadOfSpinning();
    void theSendQueueTakesExactlyItsBoundAndEndsTheConnectionPastIt_data();
    void theSendQueueTakesExactlyItsBoundAndEndsTheConnectionPastIt();
};

void SystemCallsTest::anInterruptedCallIsMadeAgain_data()
{
    QTest::addColumn<QString>("call");
    for (const char *call : {"socket", "accept", "bind", "listen", "send", "recv", "shutdown", "setsockopt", "getsockopt"})
        QTest::newRow(call) << QString::fromLatin1(call);
}

// A connection is made, text goes both ways and the client ends its side,
// with every call of one kind interrupted once: nobody may notice.
void SystemCallsTest::anInterruptedCallIsMadeAgain()
{
    QFETCH(QString, call);
    Interrupter interrupter;
    ScopedSeam seam(sys::setCalls, interruptOne(call, interrupter));
    {
        Pair pair;
        QVERIFY(pair.connect());
        QString atServer, atClient;
        collect(pair, true, atServer);
        collect(pair, false, atClient);
        pair.client.send(QStringLiteral("4:8,2[redraw|Show\r"));
        pair.server.send(QStringLiteral("Chat<ann> hi"));
        QTRY_COMPARE_WITH_TIMEOUT(atServer, QStringLiteral("4:8,2[redraw|Show\r"), 5000);
        QTRY_COMPARE_WITH_TIMEOUT(atClient, QStringLiteral("Chat<ann> hi"), 5000);
        // The client's end of stream reaches the server as a clean close.
        QCOMPARE(sockets::SocketService::instance().shutdown(pair.client.connectedSocket(), 1), 0);
        QTRY_COMPARE_WITH_TIMEOUT(pair.serverLog.count(QStringLiteral("SessionClosed")), 1, 5000);
        QCOMPARE(pair.serverLog.errors(), QList<int>());
        QCOMPARE(pair.clientLog.errors(), QList<int>());
    }
    QVERIFY2(interrupter.interruptions() > 0, "the call was never made");
}

void SystemCallsTest::anInterruptedConnectGoesOnAndAnInterruptedCloseHasClosed()
{
    sys::Calls calls = sys::systemCalls();
    const auto realConnect = calls.connect;
    const auto realClose = calls.close;
    int connects = 0;
    int closes = 0;
    // The signal comes once the system has started the connect, or released the descriptor.
    calls.connect = [&](int s, const sockaddr *address, socklen_t length) {
        ++connects;
        if (realConnect(s, address, length) == 0 || errno == EINPROGRESS)
            errno = EINTR;
        return -1;
    };
    bool interruptClose = false;
    calls.close = [&](int s) {
        ++closes;
        const int result = realClose(s);
        if (!std::exchange(interruptClose, false))
            return result;
        errno = EINTR;
        return -1;
    };
    ScopedSeam seam(sys::setCalls, calls);
    {
        Pair pair;
        QVERIFY(pair.connect());
        QCOMPARE(connects, 1);
        QCOMPARE(pair.clientLog.errors(), QList<int>());
        const int descriptors = openDescriptors();
        closes = 0;
        interruptClose = true;
        pair.client.abort();
        QCOMPARE(closes, 1); // never a second close: the number may be another socket's by now
        QCOMPARE(openDescriptors(), descriptors - 1);
        QCOMPARE(pair.clientLog.errors(), QList<int>());
    }
}

void SystemCallsTest::aFailedAcceptLeavesTheWaitingJoinerToTheNextAccept_data()
{
    QTest::addColumn<int>("err");
    QTest::addColumn<int>("code");
    QTest::newRow("the joiner gave up meanwhile") << int(ECONNABORTED) << 10053;
    QTest::newRow("no descriptor left") << int(EMFILE) << 10024;
    QTest::newRow("no memory") << int(ENOBUFS) << 10055;
}

// The first accept fails and leaves the joiner waiting in the kernel: the
// listener must announce it again, and the next accept takes it.
void SystemCallsTest::aFailedAcceptLeavesTheWaitingJoinerToTheNextAccept()
{
    QFETCH(int, err);
    QFETCH(int, code);
    sys::Calls calls = sys::systemCalls();
    const auto realAccept = calls.accept4;
    int accepts = 0;
    calls.accept4 = [&](int s, sockaddr *peer, socklen_t *length, int flags) {
        if (accepts++ == 0) {
            errno = err;
            return -1;
        }
        return realAccept(s, peer, length, flags);
    };
    ScopedSeam seam(sys::setCalls, calls);
    Pair pair;
    QVERIFY(pair.connect());
    QCOMPARE(pair.serverLog.errors(), QList<int>{code});
    QCOMPARE(pair.serverLog.count(QStringLiteral("SessionAvailable")), 2);
    QString atServer;
    collect(pair, true, atServer);
    pair.client.send(QStringLiteral("VER\r"));
    QTRY_COMPARE_WITH_TIMEOUT(atServer, QStringLiteral("VER\r"), 5000);
}

void SystemCallsTest::aListenerWithNoDescriptorFreeWaitsForOneInsteadOfSpinning_data()
{
    QTest::addColumn<int>("err");
    QTest::addColumn<bool>("turnsAway"); // a copy with a peer turns a joiner away; one without takes it
    QTest::addColumn<bool>("freed");     // one of the service's descriptors is closed once the system has room
    QTest::newRow("no descriptor left, one is freed") << int(EMFILE) << false << true;
    QTest::newRow("no descriptor left, the retry") << int(EMFILE) << false << false;
    QTest::newRow("none left in the system") << int(ENFILE) << false << false;
    QTest::newRow("no memory") << int(ENOBUFS) << false << false;
    QTest::newRow("no descriptor to turn a joiner away with") << int(EMFILE) << true << true;
}

// A joiner waits while every accept fails for want of resources: the
// listener tries again when a descriptor is freed or after a pause, never
// at once in a loop, and then takes the joiner.
void SystemCallsTest::aListenerWithNoDescriptorFreeWaitsForOneInsteadOfSpinning()
{
    QFETCH(int, err);
    QFETCH(bool, turnsAway);
    QFETCH(bool, freed);
    StarvedAccepts accepts(err);
    auto &service = sockets::SocketService::instance();
    EventLog log;
    sockets::SocketComponent listener;
    log.attach(listener);
    int taken = -1;
    log.react = [&](const SocketEvent &e) {
        if (e.kind != QLatin1String("SessionAvailable"))
            return;
        if (turnsAway)
            listener.turnAway();
        else
            taken = listener.accept();
    };
    listener.port = QStringLiteral("0");
    listener.listen();
    const int spare = service.socket(AF_INET, SOCK_STREAM, 0, &listener);
    QVERIFY(spare >= 0);
    RawPeer joiner(boundPort(listener.listeningSocket()));
    QVERIFY(joiner.connected());
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 300)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    QVERIFY2(accepts.calls >= 1 && accepts.calls <= 2, qPrintable(QStringLiteral("%1 accepts in 300 ms").arg(accepts.calls)));

    accepts.starved = false;
    clock.restart();
    if (freed)
        QCOMPARE(service.closesocket(spare), 0);
    if (turnsAway)
        QVERIFY(joiner.waitClosed(3000));
    else
        QTRY_VERIFY_WITH_TIMEOUT(taken >= 0, 3000);
    if (freed)
        QVERIFY2(clock.elapsed() < sockets::kAcceptRetryMs / 2, qPrintable(QString::number(clock.elapsed())));
    else
        service.closesocket(spare);
}

void SystemCallsTest::theSendQueueTakesExactlyItsBoundAndEndsTheConnectionPastIt_data()
{
    constexpr int kBound = int(sockets::kSendQueueLimit);
    QTest::addColumn<QList<int>>("texts");    // lengths sent one after the other
    QTest::addColumn<int>("endsAt");          // the text that ends the connection, -1 none
    QTest::newRow("the bound in one text") << QList<int>{kBound} << -1;
    QTest::newRow("the bound in one text, then a byte") << QList<int>{kBound, 1} << 1;
    QTest::newRow("a byte past the bound in one text") << QList<int>{kBound + 1} << 0;
    QTest::newRow("the bound in two texts") << QList<int>{kBound - 1, 1} << -1;
    QTest::newRow("the bound in two texts, then a byte") << QList<int>{kBound - 1, 1, 1} << 2;
    QTest::newRow("a byte past the bound in two texts") << QList<int>{1, kBound} << 1;
}

// A send buffer that takes nothing: every byte of every text waits in the
// component's queue.
void SystemCallsTest::theSendQueueTakesExactlyItsBoundAndEndsTheConnectionPastIt()
{
    QFETCH(QList<int>, texts);
    QFETCH(int, endsAt);
    Pair pair;
    QVERIFY(pair.connect());
    const int blocked = pair.client.connectedSocket();
    sys::Calls calls = sys::systemCalls();
    const auto realSend = calls.send;
    calls.send = [&](int s, const void *data, size_t length, int flags) -> ssize_t {
        if (s == blocked) {
            errno = EWOULDBLOCK;
            return -1;
        }
        return realSend(s, data, length, flags);
    };
    ScopedSeam seam(sys::setCalls, calls);
    qsizetype queued = 0;
    for (int i = 0; i < texts.size(); ++i) {
        pair.client.send(QString(texts.at(i), QLatin1Char('a')));
        if (i == endsAt) {
            QCOMPARE(pair.client.connectedSocket(), -1);
            QCOMPARE(pair.clientLog.errors(), QList<int>{10055});
            return;
        }
        queued += texts.at(i);
        QCOMPARE(pair.client.connectedSocket(), blocked);
        QCOMPARE(sockets::SocketService::instance().queuedBytes(blocked), queued);
        QCOMPARE(pair.clientLog.errors(), QList<int>());
    }
    QCOMPARE(endsAt, -1);
}

QTEST_MAIN(SystemCallsTest)
#include "tst_sockets_system_calls.moc"
