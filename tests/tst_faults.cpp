// Faults around the one connection that must leave a copy running
// with nothing lost: a peer process killed mid-game, a reset, a taken port,
// many short-lived peers, a peer that trickles single bytes and one that never
// reads. Afterwards the copy still plays.
//
// The binary doubles as the peer process: `tst_faults --copy listen` or
// `tst_faults --copy connect PORT` runs a real copy of the game that answers
// every received move in the same column and reports on stdout what it did;
// a listening one says "listening PORT" once its bind has succeeded.
#include "support/copies.h"
#include "support/peer.h"
#include "support/recorders.h"
#include "support/socket_fixture.h"
#include "support/views.h"
#include "net/wire.h"
#include "sockets/Sockets.h"

#include <QApplication>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QtTest>

#include <arpa/inet.h>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <linux/sockios.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

const QByteArray kAnswer = wire::handshakeAnswer().toLatin1();

// A new peer connects to the listening copy, passes its check and gets its
// first move onto the board: the copy still plays.
bool aNewPeerPlays(TForm1 &copy, int column)
{
    ScriptedPeer peer;
    if (!peer.connectTo(listeningPort(copy)) || !peer.waitFor("VER\r"))
        return false;
    peer.send(kAnswer);
    if (!waitUntil([&] { return copy.State.PeerVerified == 'Y'; }))
        return false;
    peer.send(moveLine(column, 8, 2));
    return waitUntil([&] { return copy.State.cell(column, 8) == '2'; });
}

// ---- the peer process ------------------------------------------------------

void say(const char *line)
{
    std::fputs(line, stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

int runPeerCopy(int argc, char **argv, bool listen, quint16 port)
{
    QApplication app(argc, argv);
    seams::setMessageBoxHandler([](const seams::MessageBoxRequest &) {});
    seams::setSoundHandler([](const QString &) {});
    seams::setConversionErrorHandler([](const QString &) {});
    TForm1 copy;
    bool verifiedSaid = false;
    const auto handled = copy.Sockets1->OnDataAvailable;
    copy.Sockets1->OnDataAvailable = [&](QObject *sender, int socket) {
        const int movesBefore = copy.State.MoveCount;
        handled(sender, socket);
        if (copy.State.PeerVerified == 'Y' && !verifiedSaid) {
            verifiedSaid = true;
            say("verified");
        }
        // The connecting copy opens the game once the listener has taken its
        // answer, which a "Bombless game" listener confirms; a move sent
        // right after the answer could arrive in the answer's chunk and be lost.
        const bool opening = !listen && copy.State.Received.startsWith(QLatin1String("BOMBLESS"));
        const bool moved = copy.State.MoveCount > movesBefore && copy.State.MoveColumn >= 1
                           && copy.State.MoveColumn <= 8;
        const int column = opening ? 4 : copy.State.MoveColumn;
        if ((opening || moved) && copy.ColumnButton(column)->isVisibleTo(&copy)) {
            copy.ColumnButton(column)->click();
            say("moved");
        }
    };
    if (listen) {
        const quint16 bound = becomeListener(copy);
        if (bound == 0)
            return 1;
        say(QByteArray("listening " + QByteArray::number(bound)).constData());
    } else {
        const auto connected = copy.Sockets1->OnSessionConnected;
        copy.Sockets1->OnSessionConnected = [connected](QObject *sender, int socket) {
            connected(sender, socket);
            say("connected");
        };
        connectTo(copy, port);
    }
    return QApplication::exec();
}

class PeerProcess {
public:
    // A listening copy, or one that connects to port.
    explicit PeerProcess(quint16 connectTo = 0)
    {
        m_process.setProgram(QCoreApplication::applicationFilePath());
        m_process.setArguments(connectTo == 0 ? QStringList{QStringLiteral("--copy"), QStringLiteral("listen")}
                                              : QStringList{QStringLiteral("--copy"), QStringLiteral("connect"),
                                                            QString::number(connectTo)});
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start();
    }
    ~PeerProcess() { kill(); }
    bool waitForLine(const QByteArray &line, int ms = 15000)
    {
        return waitUntil([&] {
            m_output += m_process.readAllStandardOutput();
            return m_output.split('\n').contains(line);
        }, ms);
    }
    // The port a listening copy reported, 0 if it did not within the bound.
    quint16 waitListening(int ms = 15000)
    {
        quint16 port = 0;
        waitUntil([&] {
            m_output += m_process.readAllStandardOutput();
            for (const QByteArray &line : m_output.split('\n'))
                if (line.startsWith("listening "))
                    port = quint16(line.mid(10).toUInt());
            return port != 0;
        }, ms);
        return port;
    }
    qint64 pid() const { return m_process.processId(); }
    void stop() { ::kill(pid_t(pid()), SIGSTOP); }
    void kill()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        ::kill(pid_t(pid()), SIGKILL);
        m_process.waitForFinished(5000);
    }

private:
    QProcess m_process;
    QByteArray m_output;
};

// Bytes the kernel holds, unread, for the far end of the copy's connection.
int unreadByPeer(int copySocket)
{
    sockaddr_in local{}, remote{};
    socklen_t length = sizeof local;
    if (::getsockname(copySocket, reinterpret_cast<sockaddr *>(&local), &length) != 0)
        return -1;
    length = sizeof remote;
    if (::getpeername(copySocket, reinterpret_cast<sockaddr *>(&remote), &length) != 0)
        return -1;
    // The peer's socket: local port = our remote port, remote port = our local one.
    const QString mine = QStringLiteral(":%1").arg(ntohs(remote.sin_port), 4, 16, QLatin1Char('0')).toUpper();
    const QString theirs = QStringLiteral(":%1").arg(ntohs(local.sin_port), 4, 16, QLatin1Char('0')).toUpper();
    // A dual-stack listener's connections are listed with the IPv6 ones.
    for (const char *name : {"/proc/net/tcp", "/proc/net/tcp6"}) {
        QFile table(QString::fromLatin1(name));
        if (!table.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray &row : table.readAll().split('\n')) {
            const QStringList f = QString::fromLatin1(row).split(QLatin1Char(' '), Qt::SkipEmptyParts);
            if (f.size() > 4 && f[1].endsWith(mine) && f[2].endsWith(theirs))
                return f[4].section(QLatin1Char(':'), 1).toInt(nullptr, 16);
        }
    }
    return -1;
}

// ---- a raw peer for the connect/drop cycles ---------------------------------

class RawPeer {
public:
    explicit RawPeer(quint16 port)
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(port);
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        m_connected = ::connect(m_fd, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0;
        ::fcntl(m_fd, F_SETFL, O_NONBLOCK);
    }
    ~RawPeer() { ::close(m_fd); }
    bool connected() const { return m_connected; }
    void send(const QByteArray &bytes) { (void)::send(m_fd, bytes.constData(), size_t(bytes.size()), MSG_NOSIGNAL); }
    // Reads what is there; true once the copy has closed or reset.
    bool poll()
    {
        char buffer[512];
        for (;;) {
            const ssize_t n = ::recv(m_fd, buffer, sizeof buffer, 0);
            if (n > 0) {
                received.append(buffer, int(n));
                continue;
            }
            if (n == 0 || errno != EAGAIN)
                m_closed = true;
            return m_closed;
        }
    }
    bool waitFor(const QByteArray &bytes)
    {
        return waitUntil([&] { poll(); return received.contains(bytes); });
    }
    bool waitClosed()
    {
        return waitUntil([&] { return poll(); });
    }
    QByteArray received;

private:
    int m_fd = -1;
    bool m_connected = false;
    bool m_closed = false;
};

} // namespace

class FaultsTest : public QObject {
    Q_OBJECT

private slots:
    void aKilledPeerProcessLeavesTheCopyAsItsHandlersSay_data();
    void aKilledPeerProcessLeavesTheCopyAsItsHandlersSay();
    void aResetMidGameLosesNothingAndTheCopyConnectsAgain();
    void aTakenPortIsIgnoredAndTheCopyStillSaysPlayerOne();
    void twoHundredPeersThatComeAndGoLeaveNoDescriptorBehind();
    void aPeerSendingOneByteAtATimeHasEachByteHandledAsAMove();
    void aPeerThatNeverReadsGetsWholeLinesInOrderUntilTheConnectionEnds();
};

void FaultsTest::aKilledPeerProcessLeavesTheCopyAsItsHandlersSay_data()
{
    QTest::addColumn<bool>("copyListens");
    QTest::addColumn<bool>("unreadData");
    QTest::newRow("copy connects, peer killed with nothing unread: clean close") << false << false;
    QTest::newRow("copy connects, peer killed with a move unread: reset") << false << true;
    QTest::newRow("copy listens, peer killed with nothing unread: clean close") << true << false;
    QTest::newRow("copy listens, peer killed with a move unread: reset") << true << true;
}

void FaultsTest::aKilledPeerProcessLeavesTheCopyAsItsHandlersSay()
{
    QFETCH(bool, copyListens);
    QFETCH(bool, unreadData);
    SeamRecorders rec;
    auto copy = makeCopy();
    std::unique_ptr<PeerProcess> peer;

    // Mid-game: each side has dropped a disc in column 4.
    if (copyListens) {
        copy->CheckBox3->setChecked(true);
        const quint16 port = becomeListener(*copy);
        QVERIFY(port != 0);
        peer = std::make_unique<PeerProcess>(port);
        QVERIFY(peer->waitForLine("moved"));
        QTRY_COMPARE_WITH_TIMEOUT(copy->State.cell(4, 8), '2', 5000);
        QCOMPARE(copy->State.PeerVerified, 'Y');
    } else {
        peer = std::make_unique<PeerProcess>();
        const quint16 port = peer->waitListening();
        QVERIFY(port != 0);
        connectTo(*copy, port);
        QVERIFY(peer->waitForLine("verified"));
    }
    copy->BitBtn8->click();
    QTRY_COMPARE_WITH_TIMEOUT(copy->State.cell(4, copyListens ? 6 : 7), copyListens ? '2' : '1', 5000);

    if (unreadData) {
        peer->stop();
        copy->BitBtn8->click();
        const int socket = copy->Sockets1->ConnectedSocket();
        QTRY_VERIFY_WITH_TIMEOUT(unreadByPeer(socket) > 0, 5000);
    }
    const QStringList logBefore = lines(copy->Memo2);
    const QByteArray boardBefore(&copy->State.Board[0][0], 64);
    peer->kill();

    if (unreadData) {
        // Unread data turns the kernel's close into a reset: the box, nothing else.
        QTRY_COMPARE_WITH_TIMEOUT(rec.boxes.shown(),
                                  QStringList{QStringLiteral("Error in connection:: Connection reset by peer.")}, 5000);
        QCOMPARE(lines(copy->Memo2), logBefore);
        QVERIFY(shown(*copy, copy->Memo3));
        QVERIFY(!shown(*copy, copy->Edit1));
    } else {
        QTRY_COMPARE_WITH_TIMEOUT(lines(copy->Memo2).value(logBefore.size()),
                                  QStringLiteral("The server has disconnected you."), 5000);
        QVERIFY(rec.boxes.shown().isEmpty());
        QVERIFY(!shown(*copy, copy->Memo3));
        QVERIFY(shown(*copy, copy->Edit1) && shown(*copy, copy->BitBtn2));
    }
    QCOMPARE(QByteArray(&copy->State.Board[0][0], 64), boardBefore);
    QCOMPARE(copy->State.PeerCount, copyListens ? 1 : 0);

    if (copyListens) {
        // The peer left without "QUIT": this copy takes nobody until restarted.
        PeerProcess knocking(listeningPort(*copy));
        QVERIFY(knocking.waitForLine("connected"));
        QTRY_VERIFY_WITH_TIMEOUT(
            lines(copy->Memo2).contains(QStringLiteral("Incoming connection Discarded, too many players.")), 5000);
    }
    if (!copyListens && !unreadData) {
        // Host field and Connect are back and it is still this copy's turn. The
        // new peer's board is empty, so the next game goes into an empty column.
        peer = std::make_unique<PeerProcess>();
        const quint16 port = peer->waitListening();
        QVERIFY(port != 0);
        copy->GamePort = QString::number(port);
        copy->BitBtn2->click();
        QVERIFY(peer->waitForLine("verified"));
        QVERIFY(shown(*copy, copy->BitBtn6));
        copy->BitBtn6->click();
        QTRY_COMPARE_WITH_TIMEOUT(copy->State.cell(2, 7), '1', 5000);
        return;
    }
    // Nothing on the screen leads on from here: the player restarts the
    // program, which gets the port back and plays.
    copy.reset();
    peer.reset();
    copy = makeCopy();
    if (copyListens) {
        copy->CheckBox3->setChecked(true);
        const quint16 port = becomeListener(*copy);
        QVERIFY(port != 0);
        peer = std::make_unique<PeerProcess>(port);
        QTRY_COMPARE_WITH_TIMEOUT(copy->State.cell(4, 8), '2', 5000);
        copy->BitBtn8->click();
        QTRY_COMPARE_WITH_TIMEOUT(copy->State.cell(4, 6), '2', 5000);
    } else {
        peer = std::make_unique<PeerProcess>();
        const quint16 port = peer->waitListening();
        QVERIFY(port != 0);
        connectTo(*copy, port);
        QVERIFY(peer->waitForLine("verified"));
        copy->BitBtn8->click();
        QTRY_COMPARE_WITH_TIMEOUT(copy->State.cell(4, 7), '1', 5000);
    }
}

void FaultsTest::aResetMidGameLosesNothingAndTheCopyConnectsAgain()
{
    SeamRecorders rec;
    auto copy = makeCopy();
    {
        ScriptedPeer peer;
        QVERIFY(peer.listen(0));
        connectTo(*copy, peer.port());
        QVERIFY(peer.waitConnected());
        peer.send("VER\r");
        QVERIFY(peer.waitFor(kAnswer));
        copy->BitBtn5->click();
        QVERIFY(peer.waitFor("1:8,2[redraw|Show\r"));
        peer.send("Chat<Bo> one more?");
        QTRY_VERIFY_WITH_TIMEOUT(lines(copy->Memo3).contains(QStringLiteral("<Bo> one more?")), 5000);
        peer.abort();
        QTRY_COMPARE_WITH_TIMEOUT(rec.boxes.shown(),
                                  QStringList{QStringLiteral("Error in connection:: Connection reset by peer.")}, 5000);
    }
    QCOMPARE(copy->State.cell(1, 8), '2');
    QVERIFY(lines(copy->Memo3).contains(QStringLiteral("<Bo> one more?")));
    QVERIFY(lines(copy->Memo2).contains(QStringLiteral("Its your move.")));

    // The dead socket stays with the component until the next connect replaces it.
    ScriptedPeer next;
    QVERIFY(next.listen(0));
    copy->GamePort = QString::number(next.port());
    copy->BitBtn2Click(copy->BitBtn2);
    QVERIFY(next.waitConnected());
    next.send("VER\r");
    QVERIFY(next.waitFor(kAnswer));
    next.send("2:8,1[redraw|Show\r");
    QTRY_COMPARE_WITH_TIMEOUT(copy->State.cell(2, 8), '1', 5000);
    QCOMPARE(rec.boxes.shown().size(), 1);
}

void FaultsTest::aTakenPortIsIgnoredAndTheCopyStillSaysPlayerOne()
{
    SeamRecorders rec;
    auto squatter = std::make_unique<QTcpServer>();
    QVERIFY(squatter->listen(QHostAddress::Any, 0));
    auto copy = makeCopy();
    copy->GamePort = QString::number(squatter->serverPort());
    copy->CheckBox1->setChecked(true);
    QCOMPARE(copy->Label3->text(), QStringLiteral("You are player number: 1"));
    QVERIFY(rec.boxes.shown().isEmpty());
    QVERIFY(lines(copy->Memo2).isEmpty());
    QCOMPARE(copy->State.ServerMode, QStringLiteral("Y"));

    // Once the port is free, unticking and ticking the box listens for real.
    squatter.reset();
    copy->CheckBox1->setChecked(false);
    becomeListener(*copy);
    QVERIFY(aNewPeerPlays(*copy, 5));
    QVERIFY(rec.boxes.shown().isEmpty());
}

// Peers come and go in the three ways a listening copy lets one go: the one
// that never answered (the 3-second check, run here at once) and the one that
// sent an illegal move are closed by the copy; the one that says "QUIT" and
// leaves by itself keeps its socket until the next accept replaces it, which
// then closes it. Each brings PeerCount back to 0, so the next peer is accepted.
void FaultsTest::twoHundredPeersThatComeAndGoLeaveNoDescriptorBehind()
{
    SeamRecorders rec;
    auto copy = makeCopy();
    const quint16 port = becomeListener(*copy);
    QVERIFY(port != 0);
    const int descriptors = sockettest::openDescriptors();

    int silent = 0, hackers = 0, quitters = 0;
    for (int cycle = 0; cycle < 200; ++cycle) {
        RawPeer peer(port);
        QVERIFY(peer.connected());
        QVERIFY2(peer.waitFor("VER\r"), qPrintable(QStringLiteral("cycle %1").arg(cycle)));
        if (cycle % 3 == 0) {
            copy->Timer1Timer(copy->Timer1); // the deadline, without its 3 seconds
            QVERIFY(peer.waitClosed());
            ++silent;
        } else {
            peer.send(kAnswer);
            QVERIFY(waitUntil([&] { return copy->State.PeerVerified == 'Y'; }));
            if (cycle % 3 == 1) {
                peer.send("4:6,2[redraw|Show\r"); // would hang above an empty cell
                QVERIFY(peer.waitClosed());
                ++hackers;
            } else {
                peer.send("QUIT\r");
                QVERIFY(waitUntil([&] { return copy->State.PeerCount == 0; }));
                ++quitters;
            }
        }
        QCOMPARE(copy->State.PeerCount, 0);
    }
    // The last quitter's socket waits for the next accept; one more peer that
    // is dropped at once makes the count comparable.
    {
        RawPeer last(port);
        QVERIFY(last.waitFor("VER\r"));
        copy->Timer1Timer(copy->Timer1);
        QVERIFY(last.waitClosed());
        ++silent;
    }
    QTRY_COMPARE_WITH_TIMEOUT(sockettest::openDescriptors(), descriptors, 5000);
    QVERIFY(quitters > 60);
    QCOMPARE(lines(copy->Memo2).count(QStringLiteral("Incoming player discarded: hacking")), silent);
    QCOMPARE(lines(copy->Memo2).count(
                 QStringLiteral("The player who we connected to was found to be a hacker, discarded.")), hackers);
    QCOMPARE(lines(copy->Memo2).count(QStringLiteral("The opponent has left the game.")), quitters);

    // The next peer plays.
    QVERIFY(aNewPeerPlays(*copy, 4));
    QVERIFY(rec.boxes.shown().isEmpty());
}

// One byte is one chunk, and a one-byte chunk is a move line whose digits are
// missing once its last character is cut off: every byte counts a move, shows
// the column buttons and ends in a failed conversion; the board stays as it was.
void FaultsTest::aPeerSendingOneByteAtATimeHasEachByteHandledAsAMove()
{
    SeamRecorders rec;
    auto copy = makeCopy();
    ScriptedPeer peer;
    QVERIFY(peer.listen(0));
    connectTo(*copy, peer.port());
    QVERIFY(peer.waitConnected());

    const QByteArray trickle = "VER\r4:8,1[redraw|Show\r";
    for (int i = 0; i < trickle.size(); ++i) {
        peer.send(trickle.mid(i, 1));
        QTRY_COMPARE_WITH_TIMEOUT(int(rec.conversions.messages.size()), i + 1, 5000);
    }
    QCOMPARE(copy->State.MoveCount, int(trickle.size()));
    QVERIFY(rec.conversions.messages.count(QStringLiteral("'' is not a valid integer value")) == trickle.size());
    QCOMPARE(QByteArray(&copy->State.Board[0][0], 64), QByteArray(64, ' '));
    QVERIFY(!peer.received.contains(kAnswer)); // "VER" never arrived as one message
    QVERIFY(shown(*copy, copy->BitBtn5));

    // Whole messages still work.
    peer.send("VER\r");
    QVERIFY(peer.waitFor(kAnswer));
    peer.send("4:8,1[redraw|Show\r");
    QTRY_COMPARE_WITH_TIMEOUT(copy->State.cell(4, 8), '1', 5000);
    QVERIFY(rec.boxes.shown().isEmpty());
}

// A send the socket can't take at once is reported as 10035 and the text is
// lost; the handler ignores it and the copy goes on handling what arrives.
void FaultsTest::aPeerThatNeverReadsGetsWholeLinesInOrderUntilTheConnectionEnds()
{
    SeamRecorders rec;
    auto copy = makeCopy();
    ScriptedPeer peer;
    QVERIFY(peer.listen(0));
    connectTo(*copy, peer.port());
    QVERIFY(peer.waitConnected());
    peer.socket()->setReadBufferSize(1); // Qt stops reading from the kernel
    const int socket = copy->Sockets1->ConnectedSocket();
    const int small = 4096;
    ::setsockopt(socket, SOL_SOCKET, SO_SNDBUF, &small, sizeof small);

    QList<int> errors;
    const auto handler = copy->Sockets1->OnErrorOccurred;
    copy->Sockets1->OnErrorOccurred = [&](QObject *sender, int s, int error, const QString &msg) {
        errors << error;
        handler(sender, s, error, msg);
    };
    QByteArray wire;
    int sent = 0;
    while (errors.isEmpty() && sent < 20000) {
        const QString line = QString::number(sent).rightJustified(1000, QLatin1Char('x'));
        copy->Memo4->setText(line);
        QTest::keyClick(copy->Memo4, Qt::Key_Return);
        wire += wire::chatLine(copy->Edit3->text(), line).toLatin1();
        ++sent;
    }
    copy->Sockets1->OnErrorOccurred = handler; // errors goes before the copy does
    // Nothing is dropped quietly: the queue fills up and the connection ends.
    QCOMPARE(errors, QList<int>({10055}));
    QCOMPARE(copy->Sockets1->ConnectedSocket(), -1);
    QVERIFY(rec.boxes.shown().isEmpty());
    QCOMPARE(lines(copy->Memo3).size(), sent); // the copy's own lines are all shown

    // The peer catches up: the lines in order, none missing or merged, then a reset.
    peer.socket()->setReadBufferSize(0);
    QVERIFY(peer.waitDisconnected(10000));
    QVERIFY(peer.wasReset());
    QVERIFY(!peer.received.isEmpty());
    QVERIFY(wire.startsWith(peer.received));
}

int main(int argc, char **argv)
{
    if (argc >= 3 && std::strcmp(argv[1], "--copy") == 0) {
        const bool listen = std::strcmp(argv[2], "listen") == 0;
        return runPeerCopy(argc, argv, listen, listen || argc < 4 ? 0 : quint16(std::atoi(argv[3])));
    }
    QApplication app(argc, argv);
    FaultsTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_faults.moc"
