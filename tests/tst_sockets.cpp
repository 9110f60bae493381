// The socket component in its default, non-blocking mode over real loopback TCP.
#include "app/widget_seams.h"
#include "seams/convert.h"
#include "seams/end_program.h"
#include "sockets/socket_component.h"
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
// Shared title of the component's failure boxes. The tests compare it apart from the text, because
// a missing port, a missing address and an unresolvable host differ only in their text.
const QString kWinsockError = QStringLiteral("WINSOCK ERROR");

// A raw listener bound to an ephemeral loopback port.
struct RawListener {
    int fd = -1;
    quint16 port = 0;
    RawListener()
    {
        // Close-on-exec keeps this descriptor out of programs the test process starts, so a child
        // cannot keep the port occupied after the listener is gone.
        fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // Zero initialisation leaves sin_port at 0, which makes the kernel choose a free port on
        // bind. The choice is known only afterwards, so the port is read back from the socket at
        // the end of the constructor.
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        // Binding to every local address makes a later bind to the same port collide whichever
        // address it names. The taken-port tests depend on that collision.
        sa.sin_addr.s_addr = htonl(INADDR_ANY);
        ::bind(fd, reinterpret_cast<sockaddr *>(&sa), sizeof sa);
        ::listen(fd, 5);
        port = boundPort(fd);
    }
    ~RawListener() { rawClose(fd); }
    // Blocks until a connection is queued, because the listening descriptor is in blocking mode.
    // The child's reset scenario calls it from onConnected, when the kernel has already completed
    // the connection, so there it does not wait.
    int accept() { return ::accept4(fd, nullptr, nullptr, SOCK_CLOEXEC); }
};

// Builds a pattern that has no zero byte, since a receive cuts its text at the first zero. Byte i
// is 1 + i % 255: index 0 gives 1, index 254 gives 255 and index 255 starts again at 1. With a
// length of 20000 the last index, 19999, leaves a remainder of 109 and so gives 110. A lost or
// swapped chunk therefore shows up in the comparison.
QByteArray cycleOf1To255(int length)
{
    QByteArray bytes(length, Qt::Uninitialized);
    for (int i = 0; i < length; ++i)
        bytes[i] = char(1 + i % 255);
    return bytes;
}
} // namespace

// QTest runs these slots in the order declared and takes the rows of a test from the slot of the
// same name with _data appended. Notifications arrive through the event loop, so the tests wait
// with QTRY macros, which keep that loop running. Where an exact count matters, settle() comes
// before the check so that a surplus event has a chance to appear first.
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
    void aLargeSendArrivesAsChunksOfAtMostTheReceiveLength();
    void dataIsAnnouncedOnceAndAgainOnlyAfterAReceive();
    void receivedTextEndsAtTheFirstZeroByte_data();
    void receivedTextEndsAtTheFirstZeroByte();
    void aReceiveLengthOfZeroOrLessIsRefusedAndTheDataKept_data();
    void aReceiveLengthOfZeroOrLessIsRefusedAndTheDataKept();
    void callsWithoutASocketAreReportedAsNotASocket_data();
    void callsWithoutASocketAreReportedAsNotASocket();
    void aFailedStepIsReportedAndTheOperationGoesOn();
    void aRefusedConnectIsAnErrorAndNeverSessionConnected();
    void aPeerAbortArrivesAsResetAndSendingAfterItIsReported_data();
    void aPeerAbortArrivesAsResetAndSendingAfterItIsReported();
    void aCleanCloseIsAnnouncedOnceNothingIsLeftToRead_data();
    void aCleanCloseIsAnnouncedOnceNothingIsLeftToRead();
    void anUnacceptedConnectionIsAnnouncedOnlyOnceUntilAccept();
    void notificationsPostedBeforeAnAbortNeverReachAReusedHandle();
    void stopListeningKeepsTheConnectionAndThePortCanBeListenedAgain();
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
    sockets::SocketComponent sockets;
    QCOMPARE(sockets.maxReceiveLength, 8192);
    QCOMPARE(sockets.host, QString());
    QCOMPARE(sockets.port, QString());
    QVERIFY(sockets.nonBlocking());
    QCOMPARE(sockets.timeoutSeconds, 30);
    QCOMPARE(sockets.connectedSocket(), -1);
    // The listening handle has two values for "none": -1 until it is first used, and 0 after
    // stopListening(). Code that tests for a live listener has to compare with > 0, as the tests
    // here do.
    QCOMPARE(sockets.listeningSocket(), -1);
    // The missing onError is more than a neutral default. Without it a failure shows a box and
    // asks the program to end, as the last tests of this class check.
    QVERIFY(!sockets.onDataAvailable && !sockets.onReadyToSend && !sockets.onPeerClosed
            && !sockets.onJoinerWaiting && !sockets.onConnected && !sockets.onError);
    sockets.setNonBlocking(false);
    QVERIFY(!sockets.nonBlocking());
    sockets.setNonBlocking(true);
    QVERIFY(sockets.nonBlocking());
}

void TestSockets::ownBoxesStopTheOperationWhateverHandlerIsAssigned_data()
{
    QTest::addColumn<bool>("listen");
    QTest::addColumn<QString>("port");
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("box");
    QTest::newRow("listen without a port") << true << QString() << QString() << "No Port Specified";
    // With port and address both missing a single box is expected, and it names the port. This row
    // and the next fix the order of the two checks: the port is looked at before the address.
    QTest::newRow("connectToHost without port or address asks only for the port")
        << false << QString() << QString() << "No Port Specified";
    QTest::newRow("connectToHost without a port") << false << QString() << "127.0.0.1" << "No Port Specified";
    QTest::newRow("connectToHost without an address") << false << "80" << QString() << "No IP Address Specified";
    QTest::newRow("connectToHost to a host name that cannot be resolved")
        << false << "80" << "no such host!" << "Cannot convert host address";
}

// Every row has the log attached, so an error sent through onError would be recorded. The empty
// log at the end shows that these preconditions are answered by the box alone, and the handles
// still at -1 show that no half-made socket is left behind.
void TestSockets::ownBoxesStopTheOperationWhateverHandlerIsAssigned()
{
    QFETCH(bool, listen);
    QFETCH(QString, port);
    QFETCH(QString, host);
    QFETCH(QString, box);
    MessageBoxRecorder boxes;
    sockets::SocketComponent sockets;
    EventLog log;
    log.attach(sockets);
    sockets.port = port;
    sockets.host = host;
    listen ? sockets.listen() : sockets.connectToHost();
    QCOMPARE(boxes.boxes.size(), size_t(1));
    QCOMPARE(boxes.boxes[0].text, box);
    QCOMPARE(boxes.boxes[0].title, kWinsockError);
    QCOMPARE(boxes.boxes[0].buttons, seams::Buttons::OkCancel);
    QCOMPARE(sockets.listeningSocket(), -1);
    QCOMPARE(sockets.connectedSocket(), -1);
    settle();
    QCOMPARE(log.kinds(), QStringList());
}

void TestSockets::aPortThatIsNeitherServiceNorNumberFailsTheConversionInTheCaller_data()
{
    QTest::addColumn<bool>("listen");
    QTest::newRow("listen") << true;
    QTest::newRow("connectToHost") << false;
}

void TestSockets::aPortThatIsNeitherServiceNorNumberFailsTheConversionInTheCaller()
{
    QFETCH(bool, listen);
    MessageBoxRecorder boxes;
    sockets::SocketComponent sockets;
    EventLog log;
    log.attach(sockets);
    sockets.port = QStringLiteral("no-such-service");
    sockets.host = QStringLiteral("127.0.0.1");
    // The host is a valid address, so the port text is the only input that can fail. The exception
    // has to leave listen() or connectToHost() and reach the caller, without a box or an event,
    // and with both handles still at -1.
    QVERIFY_THROWS_EXCEPTION(ConversionError, listen ? sockets.listen() : sockets.connectToHost());
    QCOMPARE(sockets.listeningSocket(), -1);
    QCOMPARE(sockets.connectedSocket(), -1);
    QVERIFY(boxes.boxes.empty());
    QCOMPARE(log.kinds(), QStringList());
}

void TestSockets::aServiceNameListensOnThatServicesPort()
{
    // Any known service whose port is free here will do.
    for (const char *name : {"x11", "http-alt", "postgresql", "mysql"}) {
        // The lookup depends on the machine's services database and gives null for a name it does
        // not list, so such a name is passed over and the next one tried.
        const servent *entry = ::getservbyname(name, "tcp");
        if (!entry)
            continue;
        sockets::SocketComponent sockets;
        EventLog log;
        log.attach(sockets);
        sockets.port = QString::fromLatin1(name);
        sockets.listen();
        // value(0) gives 0 when no error was logged, so a successful listen falls through to the
        // checks. Only a port in use moves on to the next name; any other error fails the test at
        // the next comparison.
        if (log.errors().value(0) == sockets::WSAEADDRINUSE)
            continue;
        QCOMPARE(log.errors(), QList<int>());
        // servent keeps the port in network byte order. Without ntohs the comparison would fail on
        // a little-endian machine although the right port was bound.
        QCOMPARE(boundPort(sockets.listeningSocket()), ntohs(quint16(entry->s_port)));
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
    sockets::SocketComponent server, client;
    serverLog.attach(server);
    clientLog.attach(client);
    int accepted = -1;
    // The connection is accepted inside the announcement, as an owner would do it. The accept is
    // what makes the server's DataNeeded event possible, so without this reaction the server's
    // list would stop at SessionAvailable.
    serverLog.react = [&](const SocketEvent &e) {
        if (e.kind == QLatin1String("SessionAvailable"))
            accepted = server.accept();
    };
    server.port = QStringLiteral("0");
    server.listen();
    QVERIFY(server.listeningSocket() > 0);
    client.host = host;
    client.port = QString::number(boundPort(server.listeningSocket()));
    client.connectToHost();
    // The handle is set as soon as connectToHost() returns, before the connection is known to
    // stand. Success is told later by SessionConnected, so a positive handle alone does not mean
    // connected.
    QVERIFY(client.connectedSocket() > 0);

    QTRY_COMPARE_WITH_TIMEOUT(serverLog.kinds(), QStringList({"SessionAvailable", "DataNeeded"}), 5000);
    QTRY_COMPARE_WITH_TIMEOUT(clientLog.kinds(), QStringList({"SessionConnected", "DataNeeded"}), 5000);
    // Each event names the handle it concerns: SessionAvailable the listening one, DataNeeded the
    // accepted one. An owner with several sockets can tell them apart only by this argument.
    QCOMPARE(serverLog.events[0].socket, server.listeningSocket());
    QVERIFY(accepted > 0);
    QCOMPARE(server.connectedSocket(), accepted);
    QCOMPARE(serverLog.events[1].socket, accepted);
    QCOMPARE(clientLog.events[0].socket, client.connectedSocket());
    QCOMPARE(clientLog.events[1].socket, client.connectedSocket());

    client.send(QStringLiteral("hello\r"));
    QTRY_COMPARE_WITH_TIMEOUT(serverLog.count("DataAvailable"), 1, 5000);
    QCOMPARE(serverLog.events.last().socket, accepted);
    QCOMPARE(server.receive(), QStringLiteral("hello\r"));

    server.send(QStringLiteral("world"));
    QTRY_COMPARE_WITH_TIMEOUT(clientLog.count("DataAvailable"), 1, 5000);
    QCOMPARE(client.receive(), QStringLiteral("world"));

    // The complete lists are compared again after a pause. DataNeeded must still stand there once
    // on each side: neither the sends nor the receives may announce it a second time.
    settle();
    QCOMPARE(serverLog.kinds(), QStringList({"SessionAvailable", "DataNeeded", "DataAvailable"}));
    QCOMPARE(clientLog.kinds(), QStringList({"SessionConnected", "DataNeeded", "DataAvailable"}));
}

void TestSockets::aLargeSendArrivesAsChunksOfAtMostTheReceiveLength()
{
    Pair pair;
    QVERIFY(pair.connect());
    QList<QString> chunks;
    qsizetype total = 0;
    // Receiving inside the handler drives the transfer, since the next DataAvailable comes only
    // after a receive. If this reaction skipped its receive, the total would stop growing and the
    // wait below would run out.
    pair.serverLog.react = [&](const SocketEvent &e) {
        if (e.kind == QLatin1String("DataAvailable")) {
            chunks << pair.server.receive();
            total += chunks.last().size();
        }
    };
    // Every byte value but zero, so the text also has to survive 8 bits.
    const QByteArray sent = cycleOf1To255(20000);
    pair.client.send(sockets::fromWindows1252(sent.constData(), sent.size()));
    QTRY_COMPARE_WITH_TIMEOUT(total, qsizetype(20000), 5000);
    // At most 8192 bytes come with one receive, and 20000 / 8192 is about 2.4, so at least three
    // chunks are needed. TCP may split the stream further, which is why this is a lower bound and
    // not an exact count.
    QVERIFY2(chunks.size() >= 3, qPrintable(QString::number(chunks.size())));
    for (const QString &chunk : chunks)
        QVERIFY(!chunk.isEmpty() && chunk.size() <= sockets::SocketComponent::kDefaultReceiveLength);
    QCOMPARE(sockets::toWindows1252(chunks.join(QString())), sent);
    // One announcement belongs to one receive. More announcements than chunks would mean that an
    // event was repeated without a receive in between.
    QCOMPARE(pair.serverLog.count("DataAvailable"), chunks.size());
}

void TestSockets::dataIsAnnouncedOnceAndAgainOnlyAfterAReceive()
{
    Pair pair;
    QVERIFY(pair.connect());
    pair.server.maxReceiveLength = 4;
    pair.client.send(QStringLiteral("abcdefghij"));
    // All ten bytes have to be in the receiver's buffer first. Otherwise the first receive could
    // find fewer than four bytes, and the exact chunks "abcd", "efgh" and "ij" would depend on
    // timing.
    QTRY_COMPARE_WITH_TIMEOUT(pendingBytes(pair.accepted), 10, 5000);
    QTRY_COMPARE_WITH_TIMEOUT(pair.serverLog.count("DataAvailable"), 1, 5000);
    settle();
    QCOMPARE(pair.serverLog.count("DataAvailable"), 1);

    QCOMPARE(pair.server.receive(), QStringLiteral("abcd"));
    QTRY_COMPARE_WITH_TIMEOUT(pair.serverLog.count("DataAvailable"), 2, 5000);
    settle();
    QCOMPARE(pair.serverLog.count("DataAvailable"), 2);

    QCOMPARE(pair.server.receive(), QStringLiteral("efgh"));
    QTRY_COMPARE_WITH_TIMEOUT(pair.serverLog.count("DataAvailable"), 3, 5000);
    QCOMPARE(pair.server.receive(), QStringLiteral("ij"));
    // The last receive took the remaining two bytes and emptied the buffer. It allows a new
    // announcement, but nothing is left to announce, so the count stays at three.
    settle();
    QCOMPARE(pair.serverLog.count("DataAvailable"), 3);
    QCOMPARE(pair.serverLog.errors(), QList<int>());
}

void TestSockets::receivedTextEndsAtTheFirstZeroByte_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    // The length is passed explicitly because a QByteArray made from the bare literal would end at
    // the first zero, and the bytes after it would never be sent.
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
    pair.client.send(QString::fromLatin1(bytes));
    // The wait asks for the full byte count, 7 in the first row, so the zeros have to survive the
    // conversion to QString and the send. It also makes sure that one receive finds the zero
    // together with what follows it.
    QTRY_COMPARE_WITH_TIMEOUT(pendingBytes(pair.accepted), int(bytes.size()), 5000);
    QTRY_COMPARE_WITH_TIMEOUT(pair.serverLog.count("DataAvailable"), 1, 5000);
    QCOMPARE(pair.server.receive(), text);
    // What followed the zero went with the same receive.
    QCOMPARE(pendingBytes(pair.accepted), 0);
    // A second message shows that the cut does not harm the stream. This matters most for the row
    // with the zero first, where receive() returned an empty text although the connection is still
    // open.
    pair.client.send(QStringLiteral("next"));
    QTRY_COMPARE_WITH_TIMEOUT(pair.serverLog.count("DataAvailable"), 2, 5000);
    QCOMPARE(pair.server.receive(), QStringLiteral("next"));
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
    pair.client.send(QStringLiteral("kept"));
    QTRY_COMPARE_WITH_TIMEOUT(pair.serverLog.count("DataAvailable"), 1, 5000);
    pair.server.maxReceiveLength = length;
    // The length is checked before anything is read: the call returns an empty text and reports
    // WSAEINVAL. The bytes stay in the socket, so once the length is valid again a plain receive
    // gets "kept" without waiting for another announcement.
    QCOMPARE(pair.server.receive(), QString());
    const auto errors = pair.serverLog.ofKind("Error");
    QCOMPARE(errors.size(), 1);
    QCOMPARE(errors[0].socket, pair.accepted);
    QCOMPARE(errors[0].error, sockets::WSAEINVAL);
    QCOMPARE(errors[0].msg, QStringLiteral("Invalid argument"));
    pair.server.maxReceiveLength = sockets::SocketComponent::kDefaultReceiveLength;
    QCOMPARE(pair.server.receive(), QStringLiteral("kept"));
}

// Lets a data row name the operation to try. The metatype declaration that follows is needed
// because QTest stores the column's values by their metatype; a new enumerator also needs its case
// in the switch of the test.
enum class Call { Receive, Send, Abort, Accept, StopListening, StopListeningTwice };
Q_DECLARE_METATYPE(Call)

void TestSockets::callsWithoutASocketAreReportedAsNotASocket_data()
{
    QTest::addColumn<Call>("call");
    QTest::addColumn<QList<int>>("sockets"); // of the reports, in order
    QTest::newRow("a receive returns nothing and reports nothing") << Call::Receive << QList<int>();
    QTest::newRow("a send") << Call::Send << QList<int>({-1});
    QTest::newRow("an abort") << Call::Abort << QList<int>({-1});
    QTest::newRow("an accept before listening") << Call::Accept << QList<int>({-1});
    QTest::newRow("stop listening before listening") << Call::StopListening << QList<int>({-1});
    // The first call reports the initial handle -1 and leaves 0 behind, so the second call reports
    // 0. That number is also the descriptor of standard input, which the component must not close
    // by mistake.
    QTest::newRow("stop listening twice leaves handle 0 alone") << Call::StopListeningTwice << QList<int>({-1, 0});
}

void TestSockets::callsWithoutASocketAreReportedAsNotASocket()
{
    QFETCH(Call, call);
    QFETCH(QList<int>, sockets);
    // The fetched list has the same name as the namespace. In front of :: the compiler looks only
    // for namespaces, types and templates, so sockets:: still means the namespace here, while a
    // plain sockets means the list of expected handles.
    sockets::SocketComponent component;
    EventLog log;
    log.attach(component);
    // Taken before the calls as the reference value. fcntl gives -1 for a closed descriptor, so an
    // unchanged result after the second stopListening() shows that descriptor 0 was left open.
    const int stdinFlags = ::fcntl(0, F_GETFD);
    switch (call) {
    case Call::Receive:
        QCOMPARE(component.receive(), QString());
        break;
    case Call::Send:
        component.send(QStringLiteral("x"));
        break;
    case Call::Abort:
        component.abort();
        QCOMPARE(component.connectedSocket(), -1);
        break;
    case Call::Accept:
        QCOMPARE(component.accept(), -1);
        QCOMPARE(component.connectedSocket(), -1);
        break;
    case Call::StopListening:
        component.stopListening();
        QCOMPARE(component.listeningSocket(), 0);
        break;
    case Call::StopListeningTwice:
        component.stopListening();
        component.stopListening();
        QCOMPARE(component.listeningSocket(), 0);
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
    // The number of errors equals the number of all events, so a call without a socket causes no
    // other kind of event besides its report.
    QCOMPARE(log.count("Error"), log.events.size());
}

void TestSockets::aFailedStepIsReportedAndTheOperationGoesOn()
{
    RawListener taken;
    sockets::SocketComponent sockets;
    EventLog log;
    log.attach(sockets);
    sockets.port = QString::number(taken.port);
    sockets.listen();
    // Bind fails, then listen on the unbound socket fails in its turn.
    QCOMPARE(log.errors(), QList<int>({sockets::WSAEADDRINUSE, sockets::WSAEINVAL}));
    QCOMPARE(log.events[0].msg, QStringLiteral("Address already in use"));
    // The failed bind does not undo the socket. The handle stays set and both reports name it, so
    // an owner who sees these errors still has a listening handle above 0 to close with
    // stopListening().
    QVERIFY(sockets.listeningSocket() > 0);
    QCOMPARE(log.events[0].socket, sockets.listeningSocket());
    QCOMPARE(log.events[1].socket, sockets.listeningSocket());
}

void TestSockets::aRefusedConnectIsAnErrorAndNeverSessionConnected()
{
    sockets::SocketComponent client;
    EventLog log;
    log.attach(client);
    client.host = QStringLiteral("127.0.0.1");
    client.port = QString::number(unusedPort());
    client.connectToHost();
    // The connect is non-blocking, so the handle exists before the refusal is known. It is kept
    // here to check that the later error names this same socket.
    const int socket = client.connectedSocket();
    QVERIFY(socket > 0);
    QTRY_COMPARE_WITH_TIMEOUT(log.count("Error"), 1, 5000);
    settle();
    // The end of a connect attempt gives exactly one of two events. A refusal comes as Error
    // alone, with neither SessionConnected nor DataNeeded beside it.
    QCOMPARE(log.kinds(), QStringList({"Error"}));
    QCOMPARE(log.events[0].socket, socket);
    QCOMPARE(log.events[0].error, sockets::WSAECONNREFUSED);
    QCOMPARE(log.events[0].msg, QStringLiteral("Connection refused"));
    // The failed socket stays until abort or the next connectToHost.
    QCOMPARE(client.connectedSocket(), socket);
}

void TestSockets::aPeerAbortArrivesAsResetAndSendingAfterItIsReported_data()
{
    QTest::addColumn<bool>("clientDisconnects");
    QTest::newRow("connector disconnects") << true;
    QTest::newRow("listener disconnects") << false;
}

void TestSockets::aPeerAbortArrivesAsResetAndSendingAfterItIsReported()
{
    QFETCH(bool, clientDisconnects);
    Pair pair;
    QVERIFY(pair.connect());
    sockets::SocketComponent &closer = clientDisconnects ? pair.client : pair.server;
    sockets::SocketComponent &other = clientDisconnects ? pair.server : pair.client;
    EventLog &closerLog = clientDisconnects ? pair.clientLog : pair.serverLog;
    EventLog &otherLog = clientDisconnects ? pair.serverLog : pair.clientLog;
    const int otherSocket = other.connectedSocket();
    // The count is taken after the pair has connected, so that the last check can show that the
    // closing side gets no event from its own abort.
    const auto before = closerLog.events.size();
    // Like any owner, the other side takes what is announced.
    otherLog.react = [&](const SocketEvent &e) {
        if (e.kind == QLatin1String("DataAvailable"))
            other.receive();
    };

    // The abort may overtake this text, because a reset lets the receiving side drop data it has
    // not read yet. The test therefore asserts nothing about its arrival; the reaction above only
    // takes it if it is announced.
    closer.send(QStringLiteral("may or may not arrive"));
    closer.abort();
    QCOMPARE(closer.connectedSocket(), -1);
    QCOMPARE(closer.receive(), QString());

    QTRY_COMPARE_WITH_TIMEOUT(otherLog.count("Error"), 1, 5000);
    const SocketEvent reset = otherLog.ofKind("Error")[0];
    QCOMPARE(reset.socket, otherSocket);
    QCOMPARE(reset.error, sockets::WSAECONNRESET);
    QCOMPARE(reset.msg, QStringLiteral("Connection reset by peer"));
    QCOMPARE(otherLog.count("SessionClosed"), 0);

    // No SIGPIPE: the send fails like any other.
    other.send(QStringLiteral("anyone there?"));
    // The second error is compared without waiting, so send() has to report it before it returns.
    // The first reset did not clear the handle either, and the new report still names the same
    // socket.
    QCOMPARE(otherLog.errors(), QList<int>({sockets::WSAECONNRESET, sockets::WSAECONNRESET}));
    QCOMPARE(otherLog.ofKind("Error")[1].socket, otherSocket);
    settle();
    // A reset and a clean close exclude each other: a connection lost by reset is told as an error
    // and must not also be announced as SessionClosed, even after a pause.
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
    sockets::SocketComponent server;
    EventLog log;
    log.attach(server);
    log.react = [&](const SocketEvent &e) {
        if (e.kind == QLatin1String("SessionAvailable"))
            server.accept();
    };
    server.port = QStringLiteral("0");
    server.listen();
    const int peer = rawConnect(boundPort(server.listeningSocket()));
    QVERIFY(peer >= 0);
    QTRY_COMPARE_WITH_TIMEOUT(log.count("DataNeeded"), 1, 5000);
    if (!lastWords.isEmpty())
        QVERIFY(rawSend(peer, lastWords));
    rawClose(peer);

    if (!lastWords.isEmpty()) {
        QTRY_COMPARE_WITH_TIMEOUT(log.count("DataAvailable"), 1, 5000);
        settle();
        // The peer has already closed, yet the close is held back while "bye\r" is unread. An
        // owner that gives up the socket on SessionClosed thus cannot lose the last words. The
        // receive that follows empties the buffer and lets the announcement through.
        QCOMPARE(log.count("SessionClosed"), 0);
        QCOMPARE(server.receive(), QString::fromLatin1(lastWords));
    }
    QTRY_COMPARE_WITH_TIMEOUT(log.count("SessionClosed"), 1, 5000);
    // The handle stays set after the close, so connectedSocket() going to -1 is no sign of a
    // departed peer. The socket is let go by an abort, by a replacement or by the component's end.
    QCOMPARE(log.ofKind("SessionClosed")[0].socket, server.connectedSocket());
    // The peer has gone: a receive gives the empty text, without an error.
    QCOMPARE(server.receive(), QString());
    settle();
    QCOMPARE(log.count("SessionClosed"), 1);
    QCOMPARE(log.errors(), QList<int>());
}

void TestSockets::anUnacceptedConnectionIsAnnouncedOnlyOnceUntilAccept()
{
    sockets::SocketComponent server;
    EventLog log;
    log.attach(server);
    server.port = QStringLiteral("0");
    server.listen();
    const quint16 port = boundPort(server.listeningSocket());
    const int first = rawConnect(port);
    const int second = rawConnect(port);
    QVERIFY(first >= 0 && second >= 0);
    QTRY_COMPARE_WITH_TIMEOUT(log.count("SessionAvailable"), 1, 5000);
    settle();
    // Two peers are queued but one announcement is made. The first accept allows the second one
    // for the peer still waiting; the second accept empties the queue, so the count stays at 2.
    QCOMPARE(log.count("SessionAvailable"), 1);

    QVERIFY(server.accept() > 0);
    QTRY_COMPARE_WITH_TIMEOUT(log.count("SessionAvailable"), 2, 5000);
    QVERIFY(server.accept() > 0);
    settle();
    QCOMPARE(log.count("SessionAvailable"), 2);

    // Nothing waiting: the accept fails, and still re-arms the announcement.
    QCOMPARE(server.accept(), -1);
    QCOMPARE(log.ofKind("Error").size(), 1);
    // The report carries -1 and not the listening handle, so a handler cannot find the listener
    // from this event. WSAEWOULDBLOCK here means only that the queue was empty; the listener goes
    // on working, as the third peer shows.
    QCOMPARE(log.ofKind("Error")[0].socket, -1);
    QCOMPARE(log.ofKind("Error")[0].error, sockets::WSAEWOULDBLOCK);
    const int third = rawConnect(port);
    QTRY_COMPARE_WITH_TIMEOUT(log.count("SessionAvailable"), 3, 5000);
    for (const SocketEvent &e : log.ofKind("SessionAvailable"))
        QCOMPARE(e.socket, server.listeningSocket());
    rawClose(first);
    rawClose(second);
    rawClose(third);
}

// FD_WRITE for an accepted socket is posted by the accept itself; closing the
// socket and accepting again (the lowest free handle comes back) must not
// let that old notification pass for the new connection.
void TestSockets::notificationsPostedBeforeAnAbortNeverReachAReusedHandle()
{
    sockets::SocketComponent server;
    EventLog log;
    log.attach(server);
    int dropped = -1, kept = -1;
    log.react = [&](const SocketEvent &e) {
        // The guard limits this to the first announcement. Accept, abort and accept run in one
        // handler call, so the notification of the dropped connection is still undelivered when
        // its handle number comes back. Both peers connect before the test begins to wait, so that
        // the second accept finds one queued.
        if (e.kind == QLatin1String("SessionAvailable") && dropped < 0) {
            dropped = server.accept();
            server.abort();
            kept = server.accept();
        }
    };
    server.port = QStringLiteral("0");
    server.listen();
    const quint16 port = boundPort(server.listeningSocket());
    const int first = rawConnect(port);
    const int second = rawConnect(port);
    QTRY_VERIFY_WITH_TIMEOUT(kept > 0, 5000);
    QTRY_COMPARE_WITH_TIMEOUT(log.count("DataNeeded"), 1, 5000);
    settle();
    // POSIX gives out the lowest free descriptor, so the second accept gets the number just
    // closed. If the numbers differed, the test would pass without having tried the reuse at all,
    // hence this check of its own premise.
    QCOMPARE(dropped, kept); // the handle really was reused
    QCOMPARE(log.ofKind("DataNeeded").size(), 1);
    QCOMPARE(log.ofKind("DataNeeded")[0].socket, kept);
    QCOMPARE(log.errors(), QList<int>());
    // The first peer was reset, the second is served.
    QVERIFY(rawSend(second, "still here"));
    QTRY_COMPARE_WITH_TIMEOUT(log.count("DataAvailable"), 1, 5000);
    QCOMPARE(server.receive(), QStringLiteral("still here"));
    rawClose(first);
    rawClose(second);
}

void TestSockets::stopListeningKeepsTheConnectionAndThePortCanBeListenedAgain()
{
    Pair pair;
    QVERIFY(pair.connect());
    pair.server.stopListening();
    QCOMPARE(pair.server.listeningSocket(), 0);
    QCOMPARE(pair.serverLog.errors(), QList<int>());

    pair.client.send(QStringLiteral("still connected"));
    QTRY_COMPARE_WITH_TIMEOUT(pair.serverLog.count("DataAvailable"), 1, 5000);
    QCOMPARE(pair.server.receive(), QStringLiteral("still connected"));

    // The accepted connection still holds the port.
    pair.server.port = QString::number(pair.port);
    // A plain bind would fail with "address in use" while a connection accepted on this port is
    // still open. The empty error list therefore depends on the component allowing the address to
    // be reused.
    pair.server.listen();
    QCOMPARE(pair.serverLog.errors(), QList<int>());
    QCOMPARE(boundPort(pair.server.listeningSocket()), pair.port);
    const int peer = rawConnect(pair.port);
    // The count is 2 because the pair's own connection was announced first. The second
    // announcement has to come from the new listener.
    QTRY_COMPARE_WITH_TIMEOUT(pair.serverLog.count("SessionAvailable"), 2, 5000);
    rawClose(peer);
}

// Even while another instance keeps the service in use, as two copies of
// the program in one test process do.
void TestSockets::aFinishedConnectionIsReleasedWhenTheNextReplacesIt()
{
    EventLog log;
    sockets::SocketComponent server;
    log.attach(server);
    log.react = [&](const SocketEvent &e) {
        if (e.kind == QLatin1String("SessionAvailable"))
            server.accept();
    };
    server.port = QStringLiteral("0");
    server.listen();
    const quint16 port = boundPort(server.listeningSocket());

    // Each peer connects and leaves cleanly; the next accept replaces its handle.
    int afterFirst = 0;
    for (int peer = 1; peer <= 20; ++peer) {
        const int fd = rawConnect(port);
        QVERIFY(fd >= 0);
        QTRY_COMPARE_WITH_TIMEOUT(log.count("SessionAvailable"), peer, 5000);
        rawClose(fd);
        QTRY_COMPARE_WITH_TIMEOUT(log.count("SessionClosed"), peer, 5000);
        // The baseline is taken after the first peer, not before it, because a finished connection
        // is kept until the next accept replaces it. From then on the number of descriptors is
        // steady; if replaced handles were not closed, the last count would be 19 higher.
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
    const int first = pair.client.connectedSocket();
    const int firstAccepted = pair.accepted;
    pair.client.connectToHost(); // a second attempt, as a second press of Connect makes
    QTRY_COMPARE_WITH_TIMEOUT(pair.clientLog.count("SessionConnected"), 2, 5000);
    QVERIFY(pair.client.connectedSocket() != first);
    // Both components now point at the second connection. The handles of the first are held only
    // in the local variables, which is why they were saved before the new attempt.
    QVERIFY(pair.accepted != firstAccepted);

    // Both ends of the first connection still work, each naming its own handle.
    QVERIFY(::fcntl(first, F_GETFD) != -1);
    // The raw call is needed because the component's own send() goes to its current connection.
    // MSG_NOSIGNAL turns a broken connection into a failed comparison; otherwise SIGPIPE would end
    // the test process.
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
    for (const int fd : {pair.accepted, pair.client.connectedSocket()}) {
        // Reads one integer option and gives -1 when the kernel refuses the query. An option that
        // cannot be read thus fails the checks for a positive value instead of passing as 0 or as
        // leftover memory.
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
        // This is the longest silence before keepalive gives up: the idle time, then one interval
        // for each unanswered probe. For example, 15 + 10 x 3 makes 45 s and passes, while 15 + 10
        // x 4 makes 55 s and fails. Raising any of the three values means lowering another.
        QVERIFY2(idle + interval * probes <= 45, qPrintable(QStringLiteral("%1 + %2 x %3 s").arg(idle).arg(interval).arg(probes)));
        // Keepalive covers an idle connection; this option covers bytes sent and not acknowledged.
        // It counts in milliseconds while the keepalive values are in seconds, hence 45000. Zero
        // means the system's default, so it must not pass.
        const int unacknowledged = option(IPPROTO_TCP, TCP_USER_TIMEOUT);
        QVERIFY2(unacknowledged > 0 && unacknowledged <= 45000, qPrintable(QString::number(unacknowledged)));
    }
}

void TestSockets::destroyingTheComponentReleasesItsSockets()
{
    // A second pair lives through the whole test, so that the destruction below can be shown to
    // release only the component's own sockets and leave the event delivery of others working.
    Pair survivor;
    QVERIFY(survivor.connect());
    auto server = std::make_unique<sockets::SocketComponent>();
    EventLog log;
    log.attach(*server);
    log.react = [&](const SocketEvent &e) {
        if (e.kind == QLatin1String("SessionAvailable"))
            server->accept();
    };
    server->port = QStringLiteral("0");
    server->listen();
    const quint16 port = boundPort(server->listeningSocket());
    const int peer = rawConnect(port);
    QTRY_COMPARE_WITH_TIMEOUT(log.count("DataNeeded"), 1, 5000);
    server.reset();
    QCOMPARE(rawRead(peer), QByteArray()); // end of stream
    char byte;
    // The result 0 means an orderly end of stream. A connection still open with nothing to read
    // would give -1 here, and so would one that was reset, so this tells the three cases apart
    // where an empty read alone might not.
    QCOMPARE(::recv(peer, &byte, 1, MSG_DONTWAIT), ssize_t(0));
    rawClose(peer);
    QCOMPARE(rawConnect(port), -1); // nobody listens there any more

    survivor.client.send(QStringLiteral("unaffected"));
    QTRY_COMPARE_WITH_TIMEOUT(survivor.serverLog.count("DataAvailable"), 1, 5000);
    QCOMPARE(survivor.server.receive(), QStringLiteral("unaffected"));
}

void TestSockets::aHandlerWhoseConversionFailsEndsThereAndEventsGoOn()
{
    ConversionErrorRecorder conversions;
    Pair pair;
    QVERIFY(pair.connect());
    int handled = 0;
    int ended = 0;
    // This replaces the handler the pair's log had attached, so the test counts its calls itself
    // instead of asking serverLog.
    pair.server.onDataAvailable = [&](int) {
        ++handled;
        sockets::SocketComponent listener; // a port that is no number fails its conversion here
        // The receive happens before the conversion fails, so the text is consumed and the next
        // announcement is allowed. That is why "y" can arrive later; a handler that failed before
        // its receive would not be called again for new data.
        listener.port = pair.server.receive();
        listener.listen();
        ++ended;
    };
    pair.client.send(QStringLiteral("x"));
    QTRY_COMPARE_WITH_TIMEOUT(conversions.messages, QStringList({"'x' is not a valid integer value"}), 5000);
    pair.client.send(QStringLiteral("y"));
    QTRY_COMPARE_WITH_TIMEOUT(handled, 2, 5000);
    QCOMPARE(conversions.messages.size(), 2);
    // The exception leaves the handler at listen(), so the line after it does not run in either
    // call. The failure is recorded once for each handler call and stops there, without reaching
    // the test or stopping the event loop.
    QCOMPARE(ended, 0);
}

void TestSockets::withoutErrorHandlerAFailureShowsItsBoxAndEndsTheProgram_data()
{
    QTest::addColumn<QString>("scenario");
    // The expected lines in the order the child prints them, each as title|text. The backslashes
    // are doubled because the child writes CR and LF as visible escapes, which keeps a box on one
    // line of output.
    QTest::addColumn<QStringList>("boxes");
    QTest::newRow("refused connect")
        << "refused" << QStringList({"WINSOCK ERROR|Error 10061 in function FD_CONNECT\\r\\nConnection refused"});
    QTest::newRow("peer reset")
        << "reset" << QStringList({"WINSOCK ERROR|Error 10054 in function FD_CLOSE\\r\\nConnection reset by peer"});
    QTest::newRow("send without a connection")
        << "send"
        << QStringList({"WINSOCK ERROR|Error 10038 in function SetText (Send)\\r\\nSocket operation on non-socket"});
    // With a handler the same situation logs two errors, the bind and then the listen. Here one
    // box is expected, because the program ends at the first failure and the second is not
    // reached.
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
    // The same executable serves as parent and child. This variable makes main() run a single
    // scenario; without it the child would run the whole test class and start children of its own.
    env.insert(QStringLiteral("TST_SOCKETS_CHILD"), scenario);
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(), QStringList());
    // The limit lies well above the child's own five-second fallback. A child that wrongly goes on
    // thus ends with its own message and exit code, which tell more than a time-out here.
    QVERIFY(child.waitForFinished(20000));
    const QStringList lines = QString::fromLatin1(child.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    // The comparison covers the entire output, so an extra box, a "went on" line or the prefix for
    // wrong buttons fails it as well as a wrong text does.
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
    // The recorder returns, so the component carries on after asking for the end, which it cannot
    // do in the real program. In the bind row further reports may therefore follow. The number of
    // boxes is taken at the first request only, and the checks below look at the first exit code
    // and the first box.
    ScopedSeam ending(seams::setEndProgramHandler, [&](int code) {
        if (exitCodes.isEmpty())
            boxesAtEnd = qsizetype(boxes.boxes.size());
        exitCodes << code;
    });
    RawListener taken;
    sockets::SocketComponent sockets;
    if (scenario == QLatin1String("send")) {
        sockets.send(QStringLiteral("x"));
    } else {
        sockets.port = QString::number(taken.port);
        sockets.listen();
    }
    QVERIFY(!exitCodes.isEmpty());
    QCOMPARE(exitCodes.first(), 0);
    QCOMPARE(boxesAtEnd, qsizetype(1)); // the box first, then the end
    QCOMPARE(boxes.shown().value(0), box);
}

namespace {
// The child side: runs one failure with no onError, printing each
// box as "title|text" (CR LF escaped). Reaching the end means the program
// went on, which the parent sees as a wrong exit code.
int runChild(int argc, char **argv, const QString &scenario)
{
    QApplication app(argc, argv);
    installWidgetSeams(); // the program's own end, as the game installs it
    // Set after the widget seams, so that boxes go to standard output from here on. A real modal
    // box would wait for a click that nobody gives, and the child would hang.
    seams::setMessageBoxHandler([](const seams::MessageBoxRequest &box) {
        if (box.buttons != seams::Buttons::OkCancel)
            std::printf("not OK and Cancel: ");
        QString text = box.text;
        // The parent splits the output at line feeds, so a raw CR LF inside a text would turn one
        // box into two lines.
        text.replace(QLatin1String("\r"), QLatin1String("\\r")).replace(QLatin1String("\n"), QLatin1String("\\n"));
        std::printf("%s|%s\n", qPrintable(box.title), qPrintable(text));
        // Standard output is a pipe here and so is buffered in blocks. Flushing at once gets the
        // line to the parent however the program ends after the box.
        std::fflush(stdout);
    });
    sockets::SocketComponent sockets;
    RawListener raw;
    if (scenario == QLatin1String("refused")) {
        sockets.host = QStringLiteral("127.0.0.1");
        sockets.port = QString::number(unusedPort());
        sockets.connectToHost();
    } else if (scenario == QLatin1String("reset")) {
        // The peer's reset is made only after the connection stands, so the failure comes from an
        // established session and not from the connect. accept() takes the connection from the raw
        // listener's queue, and the descriptor goes straight to the closing call.
        sockets.onConnected = [&](int) { loopback::resetClose(raw.accept()); };
        sockets.host = QStringLiteral("127.0.0.1");
        sockets.port = QString::number(raw.port);
        sockets.connectToHost();
    } else if (scenario == QLatin1String("send")) {
        sockets.send(QStringLiteral("x"));
    } else if (scenario == QLatin1String("bind")) {
        sockets.port = QString::number(raw.port);
        sockets.listen();
    } else if (scenario == QLatin1String("timeout")) {
        // Blocking mode makes accept() wait for a peer. Nobody connects to the chosen port, so the
        // wait runs into the limit of one second, well before the five-second fallback below.
        sockets.setNonBlocking(false);
        sockets.timeoutSeconds = 1;
        sockets.port = QStringLiteral("0");
        sockets.listen();
        sockets.accept();
    }
    // The send, bind and timeout scenarios fail before exec() is reached, so the program's end
    // must also work without a running event loop. The refused and reset scenarios fail inside it.
    // This timer fires only when nothing has ended the program, and exit code 3 sets that apart
    // from the expected 0.
    QTimer::singleShot(5000, &app, [] {
        std::printf("went on\n");
        QCoreApplication::exit(3);
    });
    return app.exec();
}
} // namespace

int main(int argc, char **argv)
{
    // The check comes before the test object and QTest::qExec, so a child prints nothing but its
    // scenario's lines. Test output mixed in would break the parent's exact comparison.
    const QString scenario = qEnvironmentVariable("TST_SOCKETS_CHILD");
    if (!scenario.isEmpty())
        return runChild(argc, argv, scenario);
    QApplication app(argc, argv);
    TestSockets test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_sockets.moc"
