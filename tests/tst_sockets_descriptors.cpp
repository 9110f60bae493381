// Descriptors: a socket never lands on 0..2, and a connect that is still
// pending is given up when the next one starts, so none pile up.
#include "sockets/socket_component.h"
#include "sockets/socket_service.h"
#include "support/socket_fixture.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTest>

#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace sockettest;

// Tests the socket code by watching descriptor numbers and counts. The stdio test starts this same
// executable again with TST_STDIO_CHILD set; main sees the variable and runs runStdioChild instead
// of the tests, and the four words the child prints on stderr are what the parent checks. The
// other two tests stay in one process and drive a component through connectToHost and abort while
// an event log records what it reports. Outcomes arrive through that log, so they wait for an
// event or call settle before comparing.
class TestSocketsDescriptors : public QObject {
    Q_OBJECT
private slots:
    void aProgramStartedWithStdioClosedGetsSocketsAboveIt_data();
    void aProgramStartedWithStdioClosedGetsSocketsAboveIt();
    void connectingHoldsFromConnectToHostUntilTheOutcome_data();
    void connectingHoldsFromConnectToHostUntilTheOutcome();
    void repeatedConnectsAgainstAStalledListenerKeepOneSocket();
};

void TestSocketsDescriptors::aProgramStartedWithStdioClosedGetsSocketsAboveIt_data()
{
    QTest::addColumn<int>("closed"); // descriptors 0 .. closed-1 are closed in the child
    QTest::newRow("stdin closed") << 1;
    QTest::newRow("stdin and stdout closed") << 2;
}

void TestSocketsDescriptors::aProgramStartedWithStdioClosedGetsSocketsAboveIt()
{
    QFETCH(int, closed);
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TST_STDIO_CHILD"), QStringLiteral("1"));
    child.setProcessEnvironment(env);
    // Runs in the child between fork and exec, after QProcess has set up its pipes, so the
    // parent's own descriptors stay open. With closed = 2 the loop closes 0 and 1 and leaves 2 for
    // the report.
    child.setChildProcessModifier([closed] {
        for (int fd = 0; fd < closed; ++fd)
            ::close(fd);
    });
    child.start(QCoreApplication::applicationFilePath(), QStringList());
    QVERIFY(child.waitForFinished(20000));
    // The child reports on stderr, which stays open in every row.
    const QList<QByteArray> words = child.readAllStandardError().trimmed().split(' ');
    // Has to come before the indexing: a child that printed nothing yields one empty word, and
    // this check then ends the test before words[1] reads past the list.
    QCOMPARE(words.size(), 4);
    QCOMPARE(words[0], QByteArray("closed"));        // it really started without them
    QVERIFY2(words[1].toInt() >= 3, words[1].constData()); // the first socket
    QVERIFY2(words[2].toInt() >= 3, words[2].constData()); // an accepted one
    QCOMPARE(words[3], QByteArray("free"));          // and 0 was given back
    QCOMPARE(child.exitCode(), 0);
}

void TestSocketsDescriptors::connectingHoldsFromConnectToHostUntilTheOutcome_data()
{
    QTest::addColumn<bool>("refused");
    QTest::newRow("a connect that succeeds") << false;
    QTest::newRow("a connect that is refused") << true;
}

void TestSocketsDescriptors::connectingHoldsFromConnectToHostUntilTheOutcome()
{
    QFETCH(bool, refused);
    Pair pair;
    if (refused) {
        pair.clientLog.attach(pair.client);
        pair.client.host = QStringLiteral("127.0.0.1");
        pair.client.port = QString::number(unusedPort());
    } else {
        pair.serverLog.attach(pair.server);
        pair.clientLog.attach(pair.client);
        pair.serverLog.react = [&](const SocketEvent &e) {
            if (e.kind == QLatin1String("SessionAvailable"))
                pair.server.accept();
        };
        // Port 0 lets the system pick a free port; boundPort reads the number back below for the
        // client to use.
        pair.server.port = QStringLiteral("0");
        pair.server.listen();
        pair.client.host = QStringLiteral("127.0.0.1");
        pair.client.port = QString::number(boundPort(pair.server.listeningSocket()));
    }
    QVERIFY(!pair.client.isConnecting());
    pair.client.connectToHost();
    QVERIFY(pair.client.isConnecting());
    QTRY_COMPARE_WITH_TIMEOUT(pair.clientLog.events.size() > 0, true, 5000);
    QCOMPARE(pair.clientLog.events[0].kind, QString::fromLatin1(refused ? "Error" : "SessionConnected"));
    QVERIFY(!pair.client.isConnecting());
    pair.client.abort();
    QVERIFY(!pair.client.isConnecting());
}

void TestSocketsDescriptors::repeatedConnectsAgainstAStalledListenerKeepOneSocket()
{
    StalledListener stalled;
    QVERIFY(stalled.port() != 0);
    sockets::SocketComponent client;
    EventLog log;
    log.attach(client);
    client.host = QStringLiteral("127.0.0.1");
    client.port = QString::number(stalled.port());
    client.connectToHost();
    settle();
    QVERIFY(client.isConnecting());
    const int afterFirst = openDescriptors();
    // Presses 2 to 30 make 29 more connects. The count must equal afterFirst after each one, so a
    // single socket left behind already fails at press 2.
    for (int press = 2; press <= 30; ++press) {
        client.connectToHost();
        QVERIFY(client.isConnecting());
        QCOMPARE(openDescriptors(), afterFirst);
    }
    settle();
    // Giving up a pending connect is silent: 29 abandoned attempts leave no event in the log.
    QCOMPARE(log.kinds(), QStringList());
    client.abort();
    QCOMPARE(openDescriptors(), afterFirst - 1);
}

namespace {
// Started with some of 0..2 closed: reports on stderr whether stdin is
// closed, the handles of a new and of an accepted socket, and whether
// descriptor 0 is still free afterwards.
int runStdioChild()
{
    // Asked before the service opens anything, since a new descriptor takes the lowest free number
    // and could fill 0.
    const bool stdinClosed = ::fcntl(0, F_GETFD) == -1 && errno == EBADF;
    auto &service = sockets::SocketService::instance();
    service.startup(0x0101);
    const int listening = service.socket(AF_INET, SOCK_STREAM, 0);
    service.bind(listening, sockets::SocketAddress::ipv4(htonl(INADDR_LOOPBACK), 0));
    service.listen(listening, 5);
    const int peer = rawConnect(boundPort(listening));
    rawClose(peer); // frees the lowest descriptor again for the accept
    // The kernel has already finished the handshake, so the connection still waits in the listen
    // queue although its peer has closed.
    const int accepted = service.accept(listening, nullptr);
    const bool zeroFree = ::fcntl(0, F_GETFD) == -1;
    std::fprintf(stderr, "%s %d %d %s\n", stdinClosed ? "closed" : "open", listening, accepted,
                 zeroFree ? "free" : "taken");
    service.cleanup();
    return 0;
}
} // namespace

int main(int argc, char **argv)
{
    // Comes before the test setup: without this branch the child would run the whole test class
    // and start children of its own.
    if (qEnvironmentVariableIsSet("TST_STDIO_CHILD"))
        return runStdioChild();
    QCoreApplication app(argc, argv);
    TestSocketsDescriptors test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_sockets_descriptors.moc"
