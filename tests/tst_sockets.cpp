// TSockets in its default, non-blocking mode over real loopback TCP.
#include "app/widget_seams.h"
#include "seams/convert.h"
#include "seams/end_program.h"
#include "sockets/Sockets.h"
#include "sockets/error_codes.h"
#include "sockets/windows1252.h"
#include "support/recorders.h"
#include "support/socket_fixture.h"

#include <QApplication>
#include <QProcess>
#include <QTest>
#include <QTimer>

#include <arpa/inet.h>
#include <cstdio>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace sockettest;

namespace {
const QString kWinsockError = QStringLiteral("WINSOCK ERROR");

// A raw listener bound to an ephemeral loopback port.
struct RawListener {
    int fd = -1;
    quint16 port = 0;
    RawListener()
    {
        fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_addr.s_addr = htonl(INADDR_ANY);
        ::bind(fd, reinterpret_cast<sockaddr *>(&sa), sizeof sa);
        ::listen(fd, 5);
        port = boundPort(fd);
    }
    ~RawListener() { rawClose(fd); }
    int accept() { return ::accept4(fd, nullptr, nullptr, SOCK_CLOEXEC); }
};

QByteArray cycleOf1To255(int length)
{
    QByteArray bytes(length, Qt::Uninitialized);
    for (int i = 0; i < length; ++i)
        bytes[i] = char(1 + i % 255);
    return bytes;
}
} // namespace

class TestSockets : public QObject {
    Q_OBJECT
private slots:
    void aNewComponentHasItsDefaults();
    void ownBoxesStopTheOperationWhateverHandlerIsAssigned_data();
    void ownBoxesStopTheOperationWhateverHandlerIsAssigned();
    void aPortThatIsNeitherServiceNorNumberFailsTheConversionInTheCaller_data();
    void aPortThatIsNeitherServiceNorNumberFailsTheConversionInTheCaller();
    void aServiceNameListensOnThatServicesPort();
    void listenerAndConnectorExchangeTextWithEveryEventInOrder_data();
    void listenerAndConnectorExchangeTextWithEveryEventInOrder();
    void aLargeSendArrivesAsChunksOfAtMostMaximumReceiveLength();
    void dataIsAnnouncedOnceAndAgainOnlyAfterGetText();
    void receivedTextEndsAtTheFirstZeroByte_data();
    void receivedTextEndsAtTheFirstZeroByte();
    void aReceiveLengthOfZeroOrLessIsRefusedAndTheDataKept_data();
    void aReceiveLengthOfZeroOrLessIsRefusedAndTheDataKept();
    void callsWithoutASocketAreReportedAsNotASocket_data();
    void callsWithoutASocketAreReportedAsNotASocket();
    void aFailedStepIsReportedAndTheOperationGoesOn();
    void aRefusedConnectIsAnErrorAndNeverSessionConnected();
    void aPeerDisconnectArrivesAsResetAndSendingAfterItIsReported_data();
    void aPeerDisconnectArrivesAsResetAndSendingAfterItIsReported();
    void aCleanCloseIsAnnouncedOnceNothingIsLeftToRead_data();
    void aCleanCloseIsAnnouncedOnceNothingIsLeftToRead();
    void anUnacceptedConnectionIsAnnouncedOnlyOnceUntilAccept();
    void notificationsPostedBeforeDisconnectNeverReachAReusedHandle();
    void cancelListenKeepsTheConnectionAndThePortCanBeListenedAgain();
    void destroyingTheComponentReleasesItsSockets();
    void aFinishedConnectionIsReleasedWhenTheNextReplacesIt();
    void aLiveConnectionStaysOpenWhenTheNextReplacesIt();
    void everySessionSocketGivesUpOnAVanishedPeerWithin45Seconds();
    void aHandlerWhoseConversionFailsEndsThereAndEventsGoOn();
    void withoutErrorHandlerAFailureShowsItsBoxAndEndsTheProgram_data();
    void withoutErrorHandlerAFailureShowsItsBoxAndEndsTheProgram();
    void withoutErrorHandlerAFailureEndsThroughTheProgramsHandler_data();
    void withoutErrorHandlerAFailureEndsThroughTheProgramsHandler();
};

void TestSockets::aNewComponentHasItsDefaults()
{
    TSockets sockets;
    QCOMPARE(sockets.MaximumReceiveLength, 8192);
    QCOMPARE(sockets.IPAddr, QString());
    QCOMPARE(sockets.Port, QString());
    QVERIFY(sockets.NonBlocking());
    QCOMPARE(sockets.Timeout, 30);
    QCOMPARE(sockets.ConnectedSocket(), -1);
    QCOMPARE(sockets.ListeningSocket(), -1);
    QVERIFY(!sockets.OnDataAvailable && !sockets.OnDataNeeded && !sockets.OnSessionClosed
            && !sockets.OnSessionAvailable && !sockets.OnSessionConnected && !sockets.OnErrorOccurred);
    sockets.SetNonBlocking(false);
    QVERIFY(!sockets.NonBlocking());
    sockets.SetNonBlocking(true);
    QVERIFY(sockets.NonBlocking());
}

void TestSockets::ownBoxesStopTheOperationWhateverHandlerIsAssigned_data()
{
    QTest::addColumn<bool>("listen");
    QTest::addColumn<QString>("port");
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("box");
    QTest::newRow("Listen without a port") << true << QString() << QString() << "No Port Specified";
    QTest::newRow("SConnect without port or address asks only for the port")
        << false << QString() << QString() << "No Port Specified";
    QTest::newRow("SConnect without a port") << false << QString() << "127.0.0.1" << "No Port Specified";
    QTest::newRow("SConnect without an address") << false << "80" << QString() << "No IP Address Specified";
    QTest::newRow("SConnect to a host name that cannot be resolved")
        << false << "80" << "no such host!" << "Cannot convert host address";
}

void TestSockets::ownBoxesStopTheOperationWhateverHandlerIsAssigned()
{
    QFETCH(bool, listen);
    QFETCH(QString, port);
    QFETCH(QString, host);
    QFETCH(QString, box);
    MessageBoxRecorder boxes;
    TSockets sockets;
    EventLog log;
    log.attach(sockets);
    sockets.Port = port;
    sockets.IPAddr = host;
    listen ? sockets.Listen() : sockets.SConnect();
    QCOMPARE(boxes.boxes.size(), size_t(1));
    QCOMPARE(boxes.boxes[0].text, box);
    QCOMPARE(boxes.boxes[0].title, kWinsockError);
    QCOMPARE(boxes.boxes[0].buttons, seams::Buttons::OkCancel);
    QCOMPARE(sockets.ListeningSocket(), -1);
    QCOMPARE(sockets.ConnectedSocket(), -1);
    settle();
    QCOMPARE(log.kinds(), QStringList());
}

void TestSockets::aPortThatIsNeitherServiceNorNumberFailsTheConversionInTheCaller_data()
{
    QTest::addColumn<bool>("listen");
    QTest::newRow("Listen") << true;
    QTest::newRow("SConnect") << false;
}

void TestSockets::aPortThatIsNeitherServiceNorNumberFailsTheConversionInTheCaller()
{
    QFETCH(bool, listen);
    MessageBoxRecorder boxes;
    TSockets sockets;
    EventLog log;
    log.attach(sockets);
    sockets.Port = QStringLiteral("no-such-service");
    sockets.IPAddr = QStringLiteral("127.0.0.1");
    QVERIFY_THROWS_EXCEPTION(EConvertError, listen ? sockets.Listen() : sockets.SConnect());
    QCOMPARE(sockets.ListeningSocket(), -1);
    QCOMPARE(sockets.ConnectedSocket(), -1);
    QVERIFY(boxes.boxes.empty());
    QCOMPARE(log.kinds(), QStringList());
}

void TestSockets::aServiceNameListensOnThatServicesPort()
{
    // Any known service whose port is free here will do.
    for (const char *name : {"x11", "http-alt", "postgresql", "mysql"}) {
        const servent *entry = ::getservbyname(name, "tcp");
        if (!entry)
            continue;
        TSockets sockets;
        EventLog log;
        log.attach(sockets);
        sockets.Port = QString::fromLatin1(name);
        sockets.Listen();
        if (log.errors().value(0) == sockets::WSAEADDRINUSE)
            continue;
        QCOMPARE(log.errors(), QList<int>());
        QCOMPARE(boundPort(sockets.ListeningSocket()), ntohs(quint16(entry->s_port)));
        return;
    }
    QSKIP("no free port of a known service here");
}

void TestSockets::listenerAndConnectorExchangeTextWithEveryEventInOrder_data()
{
    QTest::addColumn<QString>("host");
    QTest::newRow("dotted address") << "127.0.0.1";
    QTest::newRow("host name") << "localhost";
}

void TestSockets::listenerAndConnectorExchangeTextWithEveryEventInOrder()
{
    QFETCH(QString, host);
    EventLog serverLog, clientLog;
    TSockets server, client;
    serverLog.attach(server);
    clientLog.attach(client);
    int accepted = -1;
    serverLog.react = [&](const SocketEvent &e) {
        if (e.kind == QLatin1String("SessionAvailable"))
            accepted = server.Accept();
    };
    server.Port = QStringLiteral("0");
    server.Listen();
    QVERIFY(server.ListeningSocket() > 0);
    client.IPAddr = host;
    client.Port = QString::number(boundPort(server.ListeningSocket()));
    client.SConnect();
    QVERIFY(client.ConnectedSocket() > 0);

    QTRY_COMPARE_WITH_TIMEOUT(serverLog.kinds(), QStringList({"SessionAvailable", "DataNeeded"}), 5000);
    QTRY_COMPARE_WITH_TIMEOUT(clientLog.kinds(), QStringList({"SessionConnected", "DataNeeded"}), 5000);
    QCOMPARE(serverLog.events[0].socket, server.ListeningSocket());
    QVERIFY(accepted > 0);
    QCOMPARE(server.ConnectedSocket(), accepted);
    QCOMPARE(serverLog.events[1].socket, accepted);
    QCOMPARE(clientLog.events[0].socket, client.ConnectedSocket());
    QCOMPARE(clientLog.events[1].socket, client.ConnectedSocket());

    client.SetText(QStringLiteral("hello\r"));
    QTRY_COMPARE_WITH_TIMEOUT(serverLog.count("DataAvailable"), 1, 5000);
    QCOMPARE(serverLog.events.last().socket, accepted);
    QCOMPARE(server.GetText(), QStringLiteral("hello\r"));

    server.SetText(QStringLiteral("world"));
    QTRY_COMPARE_WITH_TIMEOUT(clientLog.count("DataAvailable"), 1, 5000);
    QCOMPARE(client.GetText(), QStringLiteral("world"));

    settle();
    QCOMPARE(serverLog.kinds(), QStringList({"SessionAvailable", "DataNeeded", "DataAvailable"}));
    QCOMPARE(clientLog.kinds(), QStringList({"SessionConnected", "DataNeeded", "DataAvailable"}));
}

void TestSockets::aLargeSendArrivesAsChunksOfAtMostMaximumReceiveLength()
{
    Pair pair;
    QVERIFY(pair.connect());
    QList<QString> chunks;
    qsizetype total = 0;
    pair.serverLog.react = [&](const SocketEvent &e) {
        if (e.kind == QLatin1String("DataAvailable")) {
            chunks << pair.server.GetText();
            total += chunks.last().size();
        }
    };
    // Every byte value but zero, so the text also has to survive 8 bits.
    const QByteArray sent = cycleOf1To255(20000);
    pair.client.SetText(sockets::fromWindows1252(sent.constData(), sent.size()));
    QTRY_COMPARE_WITH_TIMEOUT(total, qsizetype(20000), 5000);
    QVERIFY2(chunks.size() >= 3, qPrintable(QString::number(chunks.size())));
    for (const QString &chunk : chunks)
        QVERIFY(!chunk.isEmpty() && chunk.size() <= TSockets::kDefaultReceiveLength);
    QCOMPARE(sockets::toWindows1252(chunks.join(QString())), sent);
    QCOMPARE(pair.serverLog.count("DataAvailable"), chunks.size());
}

void TestSockets::dataIsAnnouncedOnceAndAgainOnlyAfterGetText()
{
    Pair pair;
    QVERIFY(pair.connect());
    pair.server.MaximumReceiveLength = 4;
    pair.client.SetText(QStringLiteral("abcdefghij"));
    QTRY_COMPARE_WITH_TIMEOUT(pendingBytes(pair.accepted), 10, 5000);
    QTRY_COMPARE_WITH_TIMEOUT(pair.serverLog.count("DataAvailable"), 1, 5000);
    settle();
    QCOMPARE(pair.serverLog.count("DataAvailable"), 1);

    QCOMPARE(pair.server.GetText(), QStringLiteral("abcd"));
    QTRY_COMPARE_WITH_TIMEOUT(pair.serverLog.count("DataAvailable"), 2, 5000);
    settle();
    QCOMPARE(pair.serverLog.count("DataAvailable"), 2);

    QCOMPARE(pair.server.GetText(), QStringLiteral("efgh"));
    QTRY_COMPARE_WITH_TIMEOUT(pair.serverLog.count("DataAvailable"), 3, 5000);
    QCOMPARE(pair.server.GetText(), QStringLiteral("ij"));
    settle();
    QCOMPARE(pair.serverLog.count("DataAvailable"), 3);
    QCOMPARE(pair.serverLog.errors(), QList<int>());
}

void TestSockets::receivedTextEndsAtTheFirstZeroByte_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    QTest::newRow("zero in the middle") << QByteArray("abc\0def", 7) << "abc";
    QTest::newRow("zero first") << QByteArray("\0abc", 4) << "";
    QTest::newRow("zero last") << QByteArray("abc\0", 4) << "abc";
    QTest::newRow("several zeros") << QByteArray("a\0b\0c", 5) << "a";
}

void TestSockets::receivedTextEndsAtTheFirstZeroByte()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    Pair pair;
    QVERIFY(pair.connect());
    pair.client.SetText(QString::fromLatin1(bytes));
    QTRY_COMPARE_WITH_TIMEOUT(pendingBytes(pair.accepted), int(bytes.size()), 5000);
    QTRY_COMPARE_WITH_TIMEOUT(pair.serverLog.count("DataAvailable"), 1, 5000);
    QCOMPARE(pair.server.GetText(), text);
    // What followed the zero went with the same receive.
    QCOMPARE(pendingBytes(pair.accepted), 0);
    pair.client.SetText(QStringLiteral("next"));
    QTRY_COMPARE_WITH_TIMEOUT(pair.serverLog.count("DataAvailable"), 2, 5000);
    QCOMPARE(pair.server.GetText(), QStringLiteral("next"));
}

void TestSockets::aReceiveLengthOfZeroOrLessIsRefusedAndTheDataKept_data()
{
    QTest::addColumn<int>("length");
    QTest::newRow("zero") << 0;
    QTest::newRow("minus one") << -1;
    QTest::newRow("smallest integer") << INT_MIN;
}

void TestSockets::aReceiveLengthOfZeroOrLessIsRefusedAndTheDataKept()
{
    QFETCH(int, length);
    Pair pair;
    QVERIFY(pair.connect());
    pair.client.SetText(QStringLiteral("kept"));
    QTRY_COMPARE_WITH_TIMEOUT(pair.serverLog.count("DataAvailable"), 1, 5000);
    pair.server.MaximumReceiveLength = length;
    QCOMPARE(pair.server.GetText(), QString());
    const auto errors = pair.serverLog.ofKind("Error");
    QCOMPARE(errors.size(), 1);
    QCOMPARE(errors[0].socket, pair.accepted);
    QCOMPARE(errors[0].error, sockets::WSAEINVAL);
    QCOMPARE(errors[0].msg, QStringLiteral("Invalid argument"));
    pair.server.MaximumReceiveLength = TSockets::kDefaultReceiveLength;
    QCOMPARE(pair.server.GetText(), QStringLiteral("kept"));
}

enum class Call { GetText, SetText, Disconnect, Accept, CancelListen, CancelListenTwice };
Q_DECLARE_METATYPE(Call)

void TestSockets::callsWithoutASocketAreReportedAsNotASocket_data()
{
    QTest::addColumn<Call>("call");
    QTest::addColumn<QList<int>>("sockets"); // of the reports, in order
    QTest::newRow("GetText returns nothing and reports nothing") << Call::GetText << QList<int>();
    QTest::newRow("SetText") << Call::SetText << QList<int>({-1});
    QTest::newRow("Disconnect") << Call::Disconnect << QList<int>({-1});
    QTest::newRow("Accept before Listen") << Call::Accept << QList<int>({-1});
    QTest::newRow("CancelListen before Listen") << Call::CancelListen << QList<int>({-1});
    QTest::newRow("CancelListen twice leaves handle 0 alone") << Call::CancelListenTwice << QList<int>({-1, 0});
}

void TestSockets::callsWithoutASocketAreReportedAsNotASocket()
{
    QFETCH(Call, call);
    QFETCH(QList<int>, sockets);
    TSockets component;
    EventLog log;
    log.attach(component);
    const int stdinFlags = ::fcntl(0, F_GETFD);
    switch (call) {
    case Call::GetText:
        QCOMPARE(component.GetText(), QString());
        break;
    case Call::SetText:
        component.SetText(QStringLiteral("x"));
        break;
    case Call::Disconnect:
        component.Disconnect();
        QCOMPARE(component.ConnectedSocket(), -1);
        break;
    case Call::Accept:
        QCOMPARE(component.Accept(), -1);
        QCOMPARE(component.ConnectedSocket(), -1);
        break;
    case Call::CancelListen:
        component.CancelListen();
        QCOMPARE(component.ListeningSocket(), 0);
        break;
    case Call::CancelListenTwice:
        component.CancelListen();
        component.CancelListen();
        QCOMPARE(component.ListeningSocket(), 0);
        QCOMPARE(::fcntl(0, F_GETFD), stdinFlags);
        break;
    }
    QList<int> reported;
    for (const SocketEvent &e : log.ofKind("Error")) {
        reported << e.socket;
        QCOMPARE(e.error, sockets::WSAENOTSOCK);
        QCOMPARE(e.msg, QStringLiteral("Socket operation on non-socket"));
    }
    QCOMPARE(reported, sockets);
    QCOMPARE(log.count("Error"), log.events.size());
}

void TestSockets::aFailedStepIsReportedAndTheOperationGoesOn()
{
    RawListener taken;
    TSockets sockets;
    EventLog log;
    log.attach(sockets);
    sockets.Port = QString::number(taken.port);
    sockets.Listen();
    // Bind fails, then listen on the unbound socket fails in its turn.
    QCOMPARE(log.errors(), QList<int>({sockets::WSAEADDRINUSE, sockets::WSAEINVAL}));
    QCOMPARE(log.events[0].msg, QStringLiteral("Address already in use"));
    QVERIFY(sockets.ListeningSocket() > 0);
    QCOMPARE(log.events[0].socket, sockets.ListeningSocket());
    QCOMPARE(log.events[1].socket, sockets.ListeningSocket());
}

void TestSockets::aRefusedConnectIsAnErrorAndNeverSessionConnected()
{
    TSockets client;
    EventLog log;
    log.attach(client);
    client.IPAddr = QStringLiteral("127.0.0.1");
    client.Port = QString::number(unusedPort());
    client.SConnect();
    const int socket = client.ConnectedSocket();
    QVERIFY(socket > 0);
    QTRY_COMPARE_WITH_TIMEOUT(log.count("Error"), 1, 5000);
    settle();
    QCOMPARE(log.kinds(), QStringList({"Error"}));
    QCOMPARE(log.events[0].socket, socket);
    QCOMPARE(log.events[0].error, sockets::WSAECONNREFUSED);
    QCOMPARE(log.events[0].msg, QStringLiteral("Connection refused"));
    // The failed socket stays until Disconnect or the next SConnect.
    QCOMPARE(client.ConnectedSocket(), socket);
}

void TestSockets::aPeerDisconnectArrivesAsResetAndSendingAfterItIsReported_data()
{
    QTest::addColumn<bool>("clientDisconnects");
    QTest::newRow("connector disconnects") << true;
    QTest::newRow("listener disconnects") << false;
}

void TestSockets::aPeerDisconnectArrivesAsResetAndSendingAfterItIsReported()
{
    QFETCH(bool, clientDisconnects);
    Pair pair;
    QVERIFY(pair.connect());
    TSockets &closer = clientDisconnects ? pair.client : pair.server;
    TSockets &other = clientDisconnects ? pair.server : pair.client;
    EventLog &closerLog = clientDisconnects ? pair.clientLog : pair.serverLog;
    EventLog &otherLog = clientDisconnects ? pair.serverLog : pair.clientLog;
    const int otherSocket = other.ConnectedSocket();
    const auto before = closerLog.events.size();
    // Like any owner, the other side takes what is announced.
    otherLog.react = [&](const SocketEvent &e) {
        if (e.kind == QLatin1String("DataAvailable"))
            other.GetText();
    };

    closer.SetText(QStringLiteral("may or may not arrive"));
    closer.Disconnect();
    QCOMPARE(closer.ConnectedSocket(), -1);
    QCOMPARE(closer.GetText(), QString());

    QTRY_COMPARE_WITH_TIMEOUT(otherLog.count("Error"), 1, 5000);
    const SocketEvent reset = otherLog.ofKind("Error")[0];
    QCOMPARE(reset.socket, otherSocket);
    QCOMPARE(reset.error, sockets::WSAECONNRESET);
    QCOMPARE(reset.msg, QStringLiteral("Connection reset by peer"));
    QCOMPARE(otherLog.count("SessionClosed"), 0);

    // No SIGPIPE: the send fails like any other.
    other.SetText(QStringLiteral("anyone there?"));
    QCOMPARE(otherLog.errors(), QList<int>({sockets::WSAECONNRESET, sockets::WSAECONNRESET}));
    QCOMPARE(otherLog.ofKind("Error")[1].socket, otherSocket);
    settle();
    QCOMPARE(otherLog.count("SessionClosed"), 0);
    QCOMPARE(closerLog.events.size(), before);
}

void TestSockets::aCleanCloseIsAnnouncedOnceNothingIsLeftToRead_data()
{
    QTest::addColumn<QByteArray>("lastWords");
    QTest::newRow("with unread data") << QByteArray("bye\r");
    QTest::newRow("with nothing to read") << QByteArray();
}

void TestSockets::aCleanCloseIsAnnouncedOnceNothingIsLeftToRead()
{
    QFETCH(QByteArray, lastWords);
    TSockets server;
    EventLog log;
    log.attach(server);
    log.react = [&](const SocketEvent &e) {
        if (e.kind == QLatin1String("SessionAvailable"))
            server.Accept();
    };
    server.Port = QStringLiteral("0");
    server.Listen();
    const int peer = rawConnect(boundPort(server.ListeningSocket()));
    QVERIFY(peer >= 0);
    QTRY_COMPARE_WITH_TIMEOUT(log.count("DataNeeded"), 1, 5000);
    if (!lastWords.isEmpty())
        QVERIFY(rawSend(peer, lastWords));
    rawClose(peer);

    if (!lastWords.isEmpty()) {
        QTRY_COMPARE_WITH_TIMEOUT(log.count("DataAvailable"), 1, 5000);
        settle();
        QCOMPARE(log.count("SessionClosed"), 0);
        QCOMPARE(server.GetText(), QString::fromLatin1(lastWords));
    }
    QTRY_COMPARE_WITH_TIMEOUT(log.count("SessionClosed"), 1, 5000);
    QCOMPARE(log.ofKind("SessionClosed")[0].socket, server.ConnectedSocket());
    // The peer has gone: a receive gives the empty text, without an error.
    QCOMPARE(server.GetText(), QString());
    settle();
    QCOMPARE(log.count("SessionClosed"), 1);
    QCOMPARE(log.errors(), QList<int>());
}

void TestSockets::anUnacceptedConnectionIsAnnouncedOnlyOnceUntilAccept()
{
    TSockets server;
    EventLog log;
    log.attach(server);
    server.Port = QStringLiteral("0");
    server.Listen();
    const quint16 port = boundPort(server.ListeningSocket());
    const int first = rawConnect(port);
    const int second = rawConnect(port);
    QVERIFY(first >= 0 && second >= 0);
    QTRY_COMPARE_WITH_TIMEOUT(log.count("SessionAvailable"), 1, 5000);
    settle();
    QCOMPARE(log.count("SessionAvailable"), 1);

    QVERIFY(server.Accept() > 0);
    QTRY_COMPARE_WITH_TIMEOUT(log.count("SessionAvailable"), 2, 5000);
    QVERIFY(server.Accept() > 0);
    settle();
    QCOMPARE(log.count("SessionAvailable"), 2);

    // Nothing waiting: the accept fails, and still re-arms the announcement.
    QCOMPARE(server.Accept(), -1);
    QCOMPARE(log.ofKind("Error").size(), 1);
    QCOMPARE(log.ofKind("Error")[0].socket, -1);
    QCOMPARE(log.ofKind("Error")[0].error, sockets::WSAEWOULDBLOCK);
    const int third = rawConnect(port);
    QTRY_COMPARE_WITH_TIMEOUT(log.count("SessionAvailable"), 3, 5000);
    for (const SocketEvent &e : log.ofKind("SessionAvailable"))
        QCOMPARE(e.socket, server.ListeningSocket());
    rawClose(first);
    rawClose(second);
    rawClose(third);
}

// FD_WRITE for an accepted socket is posted by the accept itself; closing the
// socket and accepting again (the lowest free handle comes back) must not
// let that old notification pass for the new connection.
void TestSockets::notificationsPostedBeforeDisconnectNeverReachAReusedHandle()
{
    TSockets server;
    EventLog log;
    log.attach(server);
    int dropped = -1, kept = -1;
    log.react = [&](const SocketEvent &e) {
        if (e.kind == QLatin1String("SessionAvailable") && dropped < 0) {
            dropped = server.Accept();
            server.Disconnect();
            kept = server.Accept();
        }
    };
    server.Port = QStringLiteral("0");
    server.Listen();
    const quint16 port = boundPort(server.ListeningSocket());
    const int first = rawConnect(port);
    const int second = rawConnect(port);
    QTRY_VERIFY_WITH_TIMEOUT(kept > 0, 5000);
    QTRY_COMPARE_WITH_TIMEOUT(log.count("DataNeeded"), 1, 5000);
    settle();
    QCOMPARE(dropped, kept); // the handle really was reused
    QCOMPARE(log.ofKind("DataNeeded").size(), 1);
    QCOMPARE(log.ofKind("DataNeeded")[0].socket, kept);
    QCOMPARE(log.errors(), QList<int>());
    // The first peer was reset, the second is served.
    QVERIFY(rawSend(second, "still here"));
    QTRY_COMPARE_WITH_TIMEOUT(log.count("DataAvailable"), 1, 5000);
    QCOMPARE(server.GetText(), QStringLiteral("still here"));
    rawClose(first);
    rawClose(second);
}

void TestSockets::cancelListenKeepsTheConnectionAndThePortCanBeListenedAgain()
{
    Pair pair;
    QVERIFY(pair.connect());
    pair.server.CancelListen();
    QCOMPARE(pair.server.ListeningSocket(), 0);
    QCOMPARE(pair.serverLog.errors(), QList<int>());

    pair.client.SetText(QStringLiteral("still connected"));
    QTRY_COMPARE_WITH_TIMEOUT(pair.serverLog.count("DataAvailable"), 1, 5000);
    QCOMPARE(pair.server.GetText(), QStringLiteral("still connected"));

    // The accepted connection still holds the port.
    pair.server.Port = QString::number(pair.port);
    pair.server.Listen();
    QCOMPARE(pair.serverLog.errors(), QList<int>());
    QCOMPARE(boundPort(pair.server.ListeningSocket()), pair.port);
    const int peer = rawConnect(pair.port);
    QTRY_COMPARE_WITH_TIMEOUT(pair.serverLog.count("SessionAvailable"), 2, 5000);
    rawClose(peer);
}

// Even while another instance keeps the service in use, as two copies of
// the program in one test process do.
void TestSockets::aFinishedConnectionIsReleasedWhenTheNextReplacesIt()
{
    EventLog log;
    TSockets server;
    log.attach(server);
    log.react = [&](const SocketEvent &e) {
        if (e.kind == QLatin1String("SessionAvailable"))
            server.Accept();
    };
    server.Port = QStringLiteral("0");
    server.Listen();
    const quint16 port = boundPort(server.ListeningSocket());

    // Each peer connects and leaves cleanly; the next accept replaces its handle.
    int afterFirst = 0;
    for (int peer = 1; peer <= 20; ++peer) {
        const int fd = rawConnect(port);
        QVERIFY(fd >= 0);
        QTRY_COMPARE_WITH_TIMEOUT(log.count("SessionAvailable"), peer, 5000);
        rawClose(fd);
        QTRY_COMPARE_WITH_TIMEOUT(log.count("SessionClosed"), peer, 5000);
        if (peer == 1)
            afterFirst = openDescriptors();
    }
    QCOMPARE(openDescriptors(), afterFirst);
    QCOMPARE(log.errors(), QList<int>());
}

void TestSockets::aLiveConnectionStaysOpenWhenTheNextReplacesIt()
{
    Pair pair;
    QVERIFY(pair.connect());
    const int first = pair.client.ConnectedSocket();
    const int firstAccepted = pair.accepted;
    pair.client.SConnect(); // a second attempt, as a second press of Connect makes
    QTRY_COMPARE_WITH_TIMEOUT(pair.clientLog.count("SessionConnected"), 2, 5000);
    QVERIFY(pair.client.ConnectedSocket() != first);
    QVERIFY(pair.accepted != firstAccepted);

    // Both ends of the first connection still work, each naming its own handle.
    QVERIFY(::fcntl(first, F_GETFD) != -1);
    QCOMPARE(::send(first, "x", 1, MSG_NOSIGNAL), ssize_t(1));
    QTRY_COMPARE_WITH_TIMEOUT(pair.serverLog.count("DataAvailable"), 1, 5000);
    QCOMPARE(pair.serverLog.ofKind("DataAvailable").first().socket, firstAccepted);
}

// Nothing tells of a peer whose machine has gone: the kernel must ask it
// while we wait, and give up on bytes it never acknowledges, on the accepted
// and the connected end alike. The path itself is tried in tst_vanished_peer.
void TestSockets::everySessionSocketGivesUpOnAVanishedPeerWithin45Seconds()
{
    Pair pair;
    QVERIFY(pair.connect());
    for (const int fd : {pair.accepted, pair.client.ConnectedSocket()}) {
        const auto option = [fd](int level, int name) {
            int value = -1;
            socklen_t length = sizeof value;
            return ::getsockopt(fd, level, name, &value, &length) == 0 ? value : -1;
        };
        QCOMPARE(option(SOL_SOCKET, SO_KEEPALIVE), 1);
        const int idle = option(IPPROTO_TCP, TCP_KEEPIDLE);
        const int interval = option(IPPROTO_TCP, TCP_KEEPINTVL);
        const int probes = option(IPPROTO_TCP, TCP_KEEPCNT);
        QVERIFY(idle > 0 && interval > 0 && probes > 0);
        QVERIFY2(idle + interval * probes <= 45, qPrintable(QStringLiteral("%1 + %2 x %3 s").arg(idle).arg(interval).arg(probes)));
        const int unacknowledged = option(IPPROTO_TCP, TCP_USER_TIMEOUT);
        QVERIFY2(unacknowledged > 0 && unacknowledged <= 45000, qPrintable(QString::number(unacknowledged)));
    }
}

void TestSockets::destroyingTheComponentReleasesItsSockets()
{
    Pair survivor;
    QVERIFY(survivor.connect());
    auto server = std::make_unique<TSockets>();
    EventLog log;
    log.attach(*server);
    log.react = [&](const SocketEvent &e) {
        if (e.kind == QLatin1String("SessionAvailable"))
            server->Accept();
    };
    server->Port = QStringLiteral("0");
    server->Listen();
    const quint16 port = boundPort(server->ListeningSocket());
    const int peer = rawConnect(port);
    QTRY_COMPARE_WITH_TIMEOUT(log.count("DataNeeded"), 1, 5000);
    server.reset();
    QCOMPARE(rawRead(peer), QByteArray()); // end of stream
    char byte;
    QCOMPARE(::recv(peer, &byte, 1, MSG_DONTWAIT), ssize_t(0));
    rawClose(peer);
    QCOMPARE(rawConnect(port), -1); // nobody listens there any more

    survivor.client.SetText(QStringLiteral("unaffected"));
    QTRY_COMPARE_WITH_TIMEOUT(survivor.serverLog.count("DataAvailable"), 1, 5000);
    QCOMPARE(survivor.server.GetText(), QStringLiteral("unaffected"));
}

void TestSockets::aHandlerWhoseConversionFailsEndsThereAndEventsGoOn()
{
    ConversionErrorRecorder conversions;
    Pair pair;
    QVERIFY(pair.connect());
    int handled = 0;
    pair.server.OnDataAvailable = [&](QObject *, int) {
        ++handled;
        const QString text = pair.server.GetText();
        StrToInt(text);
    };
    pair.client.SetText(QStringLiteral("x"));
    QTRY_COMPARE_WITH_TIMEOUT(conversions.messages, QStringList({"'x' is not a valid integer value"}), 5000);
    pair.client.SetText(QStringLiteral("y"));
    QTRY_COMPARE_WITH_TIMEOUT(handled, 2, 5000);
    QCOMPARE(conversions.messages.size(), 2);
}

void TestSockets::withoutErrorHandlerAFailureShowsItsBoxAndEndsTheProgram_data()
{
    QTest::addColumn<QString>("scenario");
    QTest::addColumn<QStringList>("boxes");
    QTest::newRow("refused connect")
        << "refused" << QStringList({"WINSOCK ERROR|Error 10061 in function FD_CONNECT\\r\\nConnection refused"});
    QTest::newRow("peer reset")
        << "reset" << QStringList({"WINSOCK ERROR|Error 10054 in function FD_CLOSE\\r\\nConnection reset by peer"});
    QTest::newRow("send without a connection")
        << "send"
        << QStringList({"WINSOCK ERROR|Error 10038 in function SetText (Send)\\r\\nSocket operation on non-socket"});
    QTest::newRow("bind to a taken port")
        << "bind" << QStringList({"WINSOCK ERROR|Error 10048 in function Bind\\r\\nAddress already in use"});
    QTest::newRow("blocking accept timed out: the cancel box, then the accept's own report")
        << "timeout"
        << QStringList({"WINSOCK CALL CANCELED|Error 10060\\r\\nBlocking call timed out",
                        "WINSOCK ERROR|Error 10004 in function Accept\\r\\nInterrupted system call"});
}

void TestSockets::withoutErrorHandlerAFailureShowsItsBoxAndEndsTheProgram()
{
    QFETCH(QString, scenario);
    QFETCH(QStringList, boxes);
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TST_SOCKETS_CHILD"), scenario);
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(), QStringList());
    QVERIFY(child.waitForFinished(20000));
    const QStringList lines = QString::fromLatin1(child.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(lines, boxes);
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    QCOMPARE(child.exitCode(), 0);
}

void TestSockets::withoutErrorHandlerAFailureEndsThroughTheProgramsHandler_data()
{
    QTest::addColumn<QString>("scenario");
    QTest::addColumn<QString>("box");
    QTest::newRow("send without a connection")
        << "send" << "WINSOCK ERROR: Error 10038 in function SetText (Send)\r\nSocket operation on non-socket";
    QTest::newRow("bind to a taken port")
        << "bind" << "WINSOCK ERROR: Error 10048 in function Bind\r\nAddress already in use";
}

// The component itself never ends the process: it asks the program, which
// here is a recorder, so this test is still running to check the order.
void TestSockets::withoutErrorHandlerAFailureEndsThroughTheProgramsHandler()
{
    QFETCH(QString, scenario);
    QFETCH(QString, box);
    MessageBoxRecorder boxes;
    QList<int> exitCodes;
    qsizetype boxesAtEnd = -1;
    ScopedSeam ending(seams::setEndProgramHandler, [&](int code) {
        if (exitCodes.isEmpty())
            boxesAtEnd = qsizetype(boxes.boxes.size());
        exitCodes << code;
    });
    RawListener taken;
    TSockets sockets;
    if (scenario == QLatin1String("send")) {
        sockets.SetText(QStringLiteral("x"));
    } else {
        sockets.Port = QString::number(taken.port);
        sockets.Listen();
    }
    QVERIFY(!exitCodes.isEmpty());
    QCOMPARE(exitCodes.first(), 0);
    QCOMPARE(boxesAtEnd, qsizetype(1)); // the box first, then the end
    QCOMPARE(boxes.shown().value(0), box);
}

namespace {
// The child side: runs one failure with no OnErrorOccurred, printing each
// box as "title|text" (CR LF escaped). Reaching the end means the program
// went on, which the parent sees as a wrong exit code.
int runChild(int argc, char **argv, const QString &scenario)
{
    QApplication app(argc, argv);
    installWidgetSeams(); // the program's own end, as the game installs it
    seams::setMessageBoxHandler([](const seams::MessageBoxRequest &box) {
        if (box.buttons != seams::Buttons::OkCancel)
            std::printf("not OK and Cancel: ");
        QString text = box.text;
        text.replace(QLatin1String("\r"), QLatin1String("\\r")).replace(QLatin1String("\n"), QLatin1String("\\n"));
        std::printf("%s|%s\n", qPrintable(box.title), qPrintable(text));
        std::fflush(stdout);
    });
    TSockets sockets;
    RawListener raw;
    if (scenario == QLatin1String("refused")) {
        sockets.IPAddr = QStringLiteral("127.0.0.1");
        sockets.Port = QString::number(unusedPort());
        sockets.SConnect();
    } else if (scenario == QLatin1String("reset")) {
        sockets.OnSessionConnected = [&](QObject *, int) { loopback::resetClose(raw.accept()); };
        sockets.IPAddr = QStringLiteral("127.0.0.1");
        sockets.Port = QString::number(raw.port);
        sockets.SConnect();
    } else if (scenario == QLatin1String("send")) {
        sockets.SetText(QStringLiteral("x"));
    } else if (scenario == QLatin1String("bind")) {
        sockets.Port = QString::number(raw.port);
        sockets.Listen();
    } else if (scenario == QLatin1String("timeout")) {
        sockets.SetNonBlocking(false);
        sockets.Timeout = 1;
        sockets.Port = QStringLiteral("0");
        sockets.Listen();
        sockets.Accept();
    }
    QTimer::singleShot(5000, &app, [] {
        std::printf("went on\n");
        QCoreApplication::exit(3);
    });
    return app.exec();
}
} // namespace

int main(int argc, char **argv)
{
    const QString scenario = qEnvironmentVariable("TST_SOCKETS_CHILD");
    if (!scenario.isEmpty())
        return runChild(argc, argv, scenario);
    QApplication app(argc, argv);
    TestSockets test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_sockets.moc"
