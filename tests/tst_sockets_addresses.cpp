// Host addresses over both families: IPv4 as it always was, IPv6 literals
// bare or in brackets, and one listener that takes joiners over either.
#include "sockets/socket_component.h"
#include "support/copies.h"
#include "support/recorders.h"
#include "support/socket_fixture.h"

#include <QTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace sockettest;

namespace {
// Probes by really binding a socket to ::1. The tests here skip their IPv6 cases when that fails,
// so a machine without IPv6 still runs the IPv4 rows.
bool haveIpv6Loopback()
{
    const int fd = ::socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    // Zeroing leaves the port at 0, so the kernel picks a free one and the probe cannot collide
    // with a port in use.
    sockaddr_in6 sa{};
    sa.sin6_family = AF_INET6;
    sa.sin6_addr = in6addr_loopback;
    const bool ok = ::bind(fd, reinterpret_cast<sockaddr *>(&sa), sizeof sa) == 0;
    ::close(fd);
    return ok;
}

// Joins over ::1 with a bare descriptor instead of a TSockets. The caller owns the descriptor it
// gets back and has to close it; -1 means the connect failed.
int rawConnect6(quint16 port)
{
    const int fd = ::socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in6 sa{};
    sa.sin6_family = AF_INET6;
    sa.sin6_port = htons(port);
    sa.sin6_addr = in6addr_loopback;
    if (::connect(fd, reinterpret_cast<sockaddr *>(&sa), sizeof sa) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Takes the family from the socket's own local address. On failure it gives -1, which matches
// neither AF_INET nor AF_INET6, so a comparison with either fails.
int familyOf(int fd)
{
    sockaddr_storage sa{};
    socklen_t length = sizeof sa;
    return ::getsockname(fd, reinterpret_cast<sockaddr *>(&sa), &length) == 0 ? sa.ss_family : -1;
}
} // namespace

class TestSocketsAddresses : public QObject {
    Q_OBJECT
private slots:
    void aConnectorReachesTheListenerOverEitherFamily_data();
    void aConnectorReachesTheListenerOverEitherFamily();
    void oneListeningSocketTakesIpv4AndIpv6Joiners();
    void anAddressThatIsNoneShowsTheBoxAndOpensNoSocket_data();
    void anAddressThatIsNoneShowsTheBoxAndOpensNoSocket();
    void aCopyJoinsAListeningCopyOverIpv6_data();
    void aCopyJoinsAListeningCopyOverIpv6();
};

void TestSocketsAddresses::aConnectorReachesTheListenerOverEitherFamily_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("family");
    QTest::newRow("dotted IPv4") << "127.0.0.1" << int(AF_INET);
    // In the short form the last number fills the remaining three bytes, so 127.1 means 127.0.0.1.
    QTest::newRow("short dotted IPv4") << "127.1" << int(AF_INET);
    QTest::newRow("host name with an IPv4 address takes it") << "localhost" << int(AF_INET);
    QTest::newRow("bare IPv6 literal") << "::1" << int(AF_INET6);
    QTest::newRow("IPv6 literal in brackets") << "[::1]" << int(AF_INET6);
    QTest::newRow("IPv4-mapped IPv6 literal") << "::ffff:127.0.0.1" << int(AF_INET6);
}

void TestSocketsAddresses::aConnectorReachesTheListenerOverEitherFamily()
{
    QFETCH(QString, host);
    QFETCH(int, family);
    if (family == AF_INET6 && !haveIpv6Loopback())
        QSKIP("no IPv6 loopback on this machine");
    EventLog serverLog, clientLog;
    sockets::SocketComponent server, client;
    serverLog.attach(server);
    clientLog.attach(client);
    serverLog.react = [&](const SocketEvent &e) {
        if (e.kind == QLatin1String("SessionAvailable"))
            server.accept();
    };
    server.port = QStringLiteral("0");
    server.listen();
    client.host = host;
    client.port = QString::number(boundPort(server.listeningSocket()));
    client.connectToHost();
    QTRY_COMPARE_WITH_TIMEOUT(clientLog.kinds(), QStringList({"SessionConnected", "DataNeeded"}), 5000);
    QTRY_COMPARE_WITH_TIMEOUT(serverLog.kinds(), QStringList({"SessionAvailable", "DataNeeded"}), 5000);
    QCOMPARE(familyOf(client.connectedSocket()), family);
    client.send(QStringLiteral("VER\r"));
    QTRY_COMPARE_WITH_TIMEOUT(serverLog.count("DataAvailable"), 1, 5000);
    QCOMPARE(server.receive(), QStringLiteral("VER\r"));
}

void TestSocketsAddresses::oneListeningSocketTakesIpv4AndIpv6Joiners()
{
    if (!haveIpv6Loopback())
        QSKIP("no IPv6 loopback on this machine");
    sockets::SocketComponent server;
    EventLog log;
    log.attach(server);
    QList<int> accepted;
    log.react = [&](const SocketEvent &e) {
        if (e.kind == QLatin1String("SessionAvailable"))
            accepted << server.accept();
    };
    server.port = QStringLiteral("0");
    server.listen();
    QCOMPARE(log.errors(), QList<int>());
    const quint16 port = boundPort(server.listeningSocket());
    const int v4 = rawConnect(port);
    QVERIFY(v4 >= 0);
    QTRY_COMPARE_WITH_TIMEOUT(accepted.size(), 1, 5000);
    const int v6 = rawConnect6(port);
    QVERIFY(v6 >= 0);
    QTRY_COMPARE_WITH_TIMEOUT(accepted.size(), 2, 5000);
    for (const SocketEvent &e : log.ofKind("SessionAvailable"))
        QCOMPARE(e.socket, server.listeningSocket());
    QVERIFY(rawSend(v6, "over six"));
    QTRY_COMPARE_WITH_TIMEOUT(log.count("DataAvailable"), 1, 5000);
    QCOMPARE(server.receive(), QStringLiteral("over six"));
    QCOMPARE(log.errors(), QList<int>());
    rawClose(v4);
    rawClose(v6);
}

void TestSocketsAddresses::anAddressThatIsNoneShowsTheBoxAndOpensNoSocket_data()
{
    QTest::addColumn<QString>("host");
    QTest::newRow("malformed IPv6 literal") << "::zz";
    QTest::newRow("unclosed bracket") << "[::1";
    // The address inside is valid, but brackets are accepted around IPv6 literals only.
    QTest::newRow("IPv4 in brackets") << "[127.0.0.1]";
    // The top-level name invalid is reserved, so it is never registered in the public DNS.
    QTest::newRow("name that resolves nowhere") << "no-such-host.invalid";
}

void TestSocketsAddresses::anAddressThatIsNoneShowsTheBoxAndOpensNoSocket()
{
    QFETCH(QString, host);
    MessageBoxRecorder boxes;
    sockets::SocketComponent client;
    EventLog log;
    log.attach(client);
    client.host = host;
    client.port = QStringLiteral("80");
    const int before = openDescriptors();
    client.connectToHost();
    QCOMPARE(boxes.boxes.size(), size_t(1));
    QCOMPARE(boxes.boxes[0].text, QStringLiteral("Cannot convert host address"));
    QCOMPARE(boxes.boxes[0].title, QStringLiteral("WINSOCK ERROR"));
    QCOMPARE(client.connectedSocket(), -1);
    QCOMPARE(openDescriptors(), before);
    QCOMPARE(log.kinds(), QStringList());
}

void TestSocketsAddresses::aCopyJoinsAListeningCopyOverIpv6_data()
{
    QTest::addColumn<QString>("host");
    QTest::newRow("::1") << "::1";
    QTest::newRow("[::1]") << "[::1]";
    QTest::newRow("127.0.0.1") << "127.0.0.1";
}

void TestSocketsAddresses::aCopyJoinsAListeningCopyOverIpv6()
{
    QFETCH(QString, host);
    if (host.contains(QLatin1Char(':')) && !haveIpv6Loopback())
        QSKIP("no IPv6 loopback on this machine");
    SeamRecorders rec;
    auto listener = makeCopy();
    auto connector = makeCopy();
    const quint16 port = becomeListener(*listener);
    QVERIFY(port != 0);
    connectTo(*connector, port, host);
    QVERIFY(waitUntil([&] { return listener->core().rules().peerVerified; }));
    QVERIFY(rec.boxes.shown().isEmpty());
    connector.reset();
    QTest::qWait(1);
}

QTEST_MAIN(TestSocketsAddresses)
#include "tst_sockets_addresses.moc"
