// What the kernel does not take at once waits in the component and leaves
// in order as the socket becomes writable; a peer that never reads ends the
// connection with an error instead of losing or cutting a message.
#include "sockets/socket_component.h"
#include "sockets/error_codes.h"
#include "sockets/socket_service.h"
#include "sockets/windows1252.h"
#include "support/socket_fixture.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTest>
#include <QTimer>

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace sockettest;

namespace {
constexpr int kLines = 600;
constexpr int kLineLength = 8192;

// A chat-sized line that says which one it is, every byte printable.
QByteArray lineNumber(int i)
{
    QByteArray line = "Chat" + QByteArray::number(i).rightJustified(4, '0') + ':';
    while (line.size() < kLineLength)
        line += char('a' + (line.size() + i) % 26);
    return line;
}

void shrinkSendBuffer(int fd)
{
    const int small = 4096;
    ::setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
}

// A raw peer that reads only once told to, with a small receive window
// when it is to hold up the sender.
struct SlowPeer {
    int fd = -1;
    QByteArray received;
    bool ended = false;
    bool reset = false;
    std::unique_ptr<QSocketNotifier> notifier;

    bool connect(quint16 port, bool smallWindow)
    {
        fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const int small = 4096;
        if (smallWindow)
            ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_port = htons(port);
        sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        return ::connect(fd, reinterpret_cast<sockaddr *>(&sa), sizeof sa) == 0;
    }
    // From now on reads whatever has arrived whenever something arrives.
    void startReading()
    {
        notifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
        QObject::connect(notifier.get(), &QSocketNotifier::activated, notifier.get(), [this] {
            for (;;) {
                char buffer[65536];
                const ssize_t n = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
                if (n > 0) {
                    received.append(buffer, n);
                    continue;
                }
                if (n == 0 || errno != EWOULDBLOCK) {
                    ended = true;
                    reset = n < 0 && errno == ECONNRESET;
                    notifier->setEnabled(false);
                }
                return;
            }
        });
    }
    ~SlowPeer() { rawClose(fd); }
};

// A listening component that has accepted the slow peer.
struct Sender {
    EventLog log;
    sockets::SocketComponent sockets;
    SlowPeer peer;
    bool start(bool smallWindow = true)
    {
        if (!peer.connect(listenAccepting(log, sockets), smallWindow))
            return false;
        if (!QTest::qWaitFor([&] { return log.count(QStringLiteral("DataNeeded")) == 1; }, 5000))
            return false;
        shrinkSendBuffer(sockets.connectedSocket());
        return true;
    }
    qsizetype queued() const { return sockets::SocketService::instance().queuedBytes(sockets.connectedSocket()); }
};
} // namespace

class TestSocketsSending : public QObject {
    Q_OBJECT
private slots:
    void textTheKernelCannotTakeLeavesLaterInOrderThenDataNeeded();
    void longChatLinesToASlowPeerArriveWholeInOrderOrTheConnectionEnds_data();
    void longChatLinesToASlowPeerArriveWholeInOrderOrTheConnectionEnds();
    void aPeerThatResetsWhileTextWaitsIsReportedOnceAsAReset();
};

void TestSocketsSending::textTheKernelCannotTakeLeavesLaterInOrderThenDataNeeded()
{
    Sender sender;
    QVERIFY(sender.start());
    QByteArray all;
    for (int i = 0; i < 40; ++i) {
        const QByteArray line = lineNumber(i);
        sender.sockets.send(sockets::fromWindows1252(line.constData(), line.size()));
        all += line;
    }
    QCOMPARE(sender.log.errors(), QList<int>());
    QVERIFY(sender.queued() > 0); // the kernel really did refuse some
    settle();
    QCOMPARE(sender.log.count("DataNeeded"), 1); // not while text still waits

    sender.peer.startReading();
    QTRY_COMPARE_WITH_TIMEOUT(sender.peer.received.size(), all.size(), 20000);
    QCOMPARE(sender.peer.received, all);
    QTRY_COMPARE_WITH_TIMEOUT(sender.log.count("DataNeeded"), 2, 5000);
    QCOMPARE(sender.log.ofKind("DataNeeded")[1].socket, sender.sockets.connectedSocket());
    QCOMPARE(sender.queued(), qsizetype(0));

    // With the queue empty, the next text goes straight out again.
    sender.sockets.send(QStringLiteral("1:8,2[redraw|Show\r"));
    QTRY_VERIFY_WITH_TIMEOUT(sender.peer.received.endsWith("1:8,2[redraw|Show\r"), 5000);
    QCOMPARE(sender.log.errors(), QList<int>());
}

void TestSocketsSending::longChatLinesToASlowPeerArriveWholeInOrderOrTheConnectionEnds_data()
{
    QTest::addColumn<bool>("peerReadsMeanwhile");
    QTest::addColumn<bool>("mustEnd");
    // 4.9 MB against a 1 MB queue and windows of a few KB: it can't all wait.
    QTest::newRow("a peer that never reads: the connection ends with the error") << false << true;
    QTest::newRow("a peer that reads, late, while the lines go: every line arrives") << true << false;
}

void TestSocketsSending::longChatLinesToASlowPeerArriveWholeInOrderOrTheConnectionEnds()
{
    QFETCH(bool, peerReadsMeanwhile);
    QFETCH(bool, mustEnd);
    Sender sender;
    QVERIFY(sender.start(!peerReadsMeanwhile));
    const int socket = sender.sockets.connectedSocket();
    QByteArray all;
    for (int i = 0; i < kLines; ++i)
        all += lineNumber(i);

    int sent = 0;
    qsizetype mostQueued = 0;
    auto sendOne = [&] {
        const QByteArray line = lineNumber(sent++);
        sender.sockets.send(sockets::fromWindows1252(line.constData(), line.size()));
        mostQueued = qMax(mostQueued, sender.queued());
    };
    if (peerReadsMeanwhile) {
        // One line per turn of the event loop, as typed lines go; the peer
        // starts reading a little late, once the kernel is full.
        QTimer ticker;
        ticker.setInterval(0);
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            if (sent == 50)
                sender.peer.startReading();
            if (sent < kLines && sender.log.count("Error") == 0)
                sendOne();
            else
                ticker.stop();
        });
        ticker.start();
        QTRY_VERIFY_WITH_TIMEOUT(!ticker.isActive(), 60000);
    } else {
        while (sent < kLines && sender.log.count("Error") == 0)
            sendOne();
        sender.peer.startReading();
    }
    const bool ended = sender.log.count("Error") > 0;
    QCOMPARE(ended, mustEnd);
    QVERIFY(mostQueued > 0);
    QVERIFY(mostQueued <= sockets::kSendQueueLimit);
    if (ended) {
        QCOMPARE(sender.log.kinds(), QStringList({"SessionAvailable", "DataNeeded", "Error"}));
        const SocketEvent error = sender.log.ofKind("Error")[0];
        QCOMPARE(error.socket, socket);
        QCOMPARE(error.error, sockets::WSAENOBUFS);
        QCOMPARE(error.msg, QStringLiteral("No buffer space available"));
        QCOMPARE(sender.sockets.connectedSocket(), -1); // closed abortively, at once
        QTRY_VERIFY_WITH_TIMEOUT(sender.peer.ended, 20000);
        QVERIFY(sender.peer.reset); // the peer can tell the text wasn't whole
    } else {
        QTRY_COMPARE_WITH_TIMEOUT(sender.peer.received.size(), all.size(), 30000);
    }
    // Whatever arrived is the lines in order, none missing, none merged into the next.
    QVERIFY(!sender.peer.received.isEmpty());
    QVERIFY2(all.startsWith(sender.peer.received),
             qPrintable(QStringLiteral("%1 bytes arrived, not a run of whole lines").arg(sender.peer.received.size())));
}

void TestSocketsSending::aPeerThatResetsWhileTextWaitsIsReportedOnceAsAReset()
{
    Sender sender;
    QVERIFY(sender.start());
    const int socket = sender.sockets.connectedSocket();
    for (int i = 0; i < 40; ++i) {
        const QByteArray line = lineNumber(i);
        sender.sockets.send(sockets::fromWindows1252(line.constData(), line.size()));
    }
    QVERIFY(sender.queued() > 0);
    const linger abortive{1, 0};
    ::setsockopt(sender.peer.fd, SOL_SOCKET, SO_LINGER, &abortive, sizeof abortive);
    ::close(sender.peer.fd);
    sender.peer.fd = -1;
    QTRY_COMPARE_WITH_TIMEOUT(sender.log.count("Error"), 1, 5000);
    settle();
    QCOMPARE(sender.log.kinds(), QStringList({"SessionAvailable", "DataNeeded", "Error"}));
    QCOMPARE(sender.log.ofKind("Error")[0].socket, socket);
    QCOMPARE(sender.log.ofKind("Error")[0].error, sockets::WSAECONNRESET);
    QCOMPARE(sender.queued(), qsizetype(0)); // nothing left to go anywhere
    // A later send is refused as on any reset connection, and nothing else follows.
    sender.sockets.send(QStringLiteral("anyone there?"));
    settle();
    QCOMPARE(sender.log.errors(), QList<int>({sockets::WSAECONNRESET, sockets::WSAECONNRESET}));
}

QTEST_GUILESS_MAIN(TestSocketsSending)
#include "tst_sockets_sending.moc"
