// Faults around the one connection that must leave a copy running
// with nothing lost: a reset, a taken port, many short-lived peers, a peer
// that trickles single bytes and one that never reads. Afterwards the copy
// still plays.
#include "support/controls_of.h"
#include "support/copies.h"
#include "support/peer.h"
#include "support/raw_peer.h"
#include "support/recorders.h"
#include "support/socket_fixture.h"
#include "support/views.h"
#include "support/wait.h"
#include "net/message_joiner.h"
#include "net/wire.h"
#include "seams/clock.h"
#include "seams/peer_boxes.h"
#include "sockets/socket_component.h"
#include "sockets/error_codes.h"

#include <QApplication>
#include <QTcpServer>
#include <QtTest>

#include <sys/socket.h>

namespace {

using sockettest::RawPeer;

const QByteArray kAnswer = wire::handshakeAnswer().toLatin1();

// A new peer connects to the listening copy, passes its check and gets its
// first move onto the board: the copy still plays.
bool aNewPeerPlays(GameWindow &copy, int column)
{
    ScriptedPeer peer;
    if (!peer.connectTo(listeningPort(copy)) || !peer.waitFor("VER\r"))
        return false;
    peer.send(kAnswer);
    if (!waitUntil([&] { return copy.core().rules().peerVerified; }))
        return false;
    peer.send(moveLine(column, 8, 2));
    return waitUntil([&] { return copy.core().rules().cell(column, 8) == Cell::Player2; });
}

} // namespace

class FaultsTest : public QObject {
    Q_OBJECT

private slots:
    void aResetMidGameKeepsTheChatAndTheCopyConnectsAgain();
    void aTakenPortIsLoggedAndServerModeUnticked();
    void twoHundredPeersThatComeAndGoLeaveNoDescriptorBehind();
    void aPeerSendingOneByteAtATimeHasEachByteHandledAsAMove();
    void aPeerThatNeverReadsGetsWholeLinesInOrderUntilTheConnectionEnds();
};

void FaultsTest::aResetMidGameKeepsTheChatAndTheCopyConnectsAgain()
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
        control<GlyphButton>(*copy, "ColumnButton1")->click();
        QVERIFY(peer.waitFor("1:8,2[redraw|Show\r"));
        peer.send("Chat<Bo> one more?");
        QTRY_VERIFY_WITH_TIMEOUT(lines(control<TextBox>(*copy, "ChatLog")).contains(QStringLiteral("<Bo> one more?")), 5000);
        peer.abort();
        QTRY_COMPARE_WITH_TIMEOUT(rec.boxes.shown(),
                                  QStringList{QStringLiteral("Error in connection:: Connection reset by peer.")}, 5000);
    }
    // The game is over with the session; what was said and logged stays.
    QCOMPARE(copy->core().rules().cell(1, 8), Cell::Empty);
    QVERIFY(lines(control<TextBox>(*copy, "ChatLog")).contains(QStringLiteral("<Bo> one more?")));
    QVERIFY(lines(control<TextBox>(*copy, "StatusLogView")).contains(QStringLiteral("Its your move.")));
    QCOMPARE(control<sockets::SocketComponent>(*copy, "Network")->connectedSocket(), -1);
    QVERIFY(shown(*copy, control<GlyphButton>(*copy, "ConnectButton")));

    ScriptedPeer next;
    QVERIFY(next.listen(0));
    copy->core().setPort(QString::number(next.port()));
    control<GlyphButton>(*copy, "ConnectButton")->click();
    QVERIFY(next.waitConnected());
    next.send("VER\r");
    QVERIFY(next.waitFor(kAnswer));
    QCOMPARE(copy->core().rules().lastGameMoves, 1); // the unfinished game
    QCOMPARE(copy->core().rules().moveCount, 0);
    control<GlyphButton>(*copy, "ColumnButton3")->click(); // player 2 moves first in the new game
    QVERIFY(next.waitFor("3:8,2[redraw|Show\r"));
    next.send("2:8,1[redraw|Show\r");
    QTRY_COMPARE_WITH_TIMEOUT(copy->core().rules().cell(2, 8), Cell::Player1, 5000);
    QCOMPARE(rec.boxes.shown().size(), 1);
}

void FaultsTest::aTakenPortIsLoggedAndServerModeUnticked()
{
    SeamRecorders rec;
    auto squatter = std::make_unique<QTcpServer>();
    QVERIFY(squatter->listen(QHostAddress::Any, 0));
    const QString port = QString::number(squatter->serverPort());
    auto copy = makeCopy();
    copy->core().setPort(port);
    auto *const serverModeBox = control<QCheckBox>(*copy, "ServerModeBox");
    serverModeBox->setChecked(true);
    auto *const statusLogView = control<TextBox>(*copy, "StatusLogView");
    QCOMPARE(lines(statusLogView),
             QStringList{QStringLiteral("Could not listen on port %1: Address already in use").arg(port)});
    QVERIFY(!serverModeBox->isChecked());
    QVERIFY(!copy->core().rules().listening);
    QCOMPARE(control<QLabel>(*copy, "PlayerNumberLabel")->text(), QStringLiteral("No player number yet"));
    QVERIFY(shown(*copy, control<GlyphButton>(*copy, "ConnectButton")) && shown(*copy, control<QLineEdit>(*copy, "HostField")));
    QCOMPARE(listeningPort(*copy), quint16(0)); // nothing half-open is left listening
    QVERIFY(rec.boxes.shown().isEmpty());

    // Once the port is free, ticking the box listens for real.
    squatter.reset();
    serverModeBox->setChecked(true);
    QCOMPARE(listeningPort(*copy), quint16(port.toUInt()));
    QVERIFY(aNewPeerPlays(*copy, 5));
    QCOMPARE(lines(statusLogView).size(), 3);
    QCOMPARE(lines(statusLogView).at(1), QStringLiteral("Waiting for a player on port ") + port);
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
    seams::ManualClock clock;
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
            clock.advance(GameCore::kHandshakeCheckMs); // the deadline, without its wait
            QVERIFY(peer.waitClosed());
            ++silent;
        } else {
            peer.send(kAnswer);
            QVERIFY(waitUntil([&] { return copy->core().rules().peerVerified; }));
            if (cycle % 3 == 1) {
                peer.send("4:6,2[redraw|Show\r"); // would hang above an empty cell
                QVERIFY(peer.waitClosed());
                ++hackers;
            } else {
                peer.send("QUIT\r");
                QVERIFY(waitUntil([&] { return copy->core().rules().peerCount == 0; }));
                ++quitters;
            }
        }
        QCOMPARE(copy->core().rules().peerCount, 0);
    }
    // The last quitter's socket waits for the next accept; one more peer that
    // is dropped at once makes the count comparable.
    {
        RawPeer last(port);
        QVERIFY(last.waitFor("VER\r"));
        clock.advance(GameCore::kHandshakeCheckMs);
        QVERIFY(last.waitClosed());
        ++silent;
    }
    QTRY_COMPARE_WITH_TIMEOUT(sockettest::openDescriptors(), descriptors, 5000);
    QVERIFY(quitters > 60);
    auto *const statusLogView = control<TextBox>(*copy, "StatusLogView");
    QCOMPARE(lines(statusLogView).count(QStringLiteral("Incoming player discarded: hacking")), silent);
    QCOMPARE(lines(statusLogView).count(
                 QStringLiteral("The player who we connected to was found to be a hacker, discarded.")), hackers);
    QCOMPARE(lines(statusLogView).count(QStringLiteral("The opponent has left the game.")), quitters);

    // The next peer plays.
    QVERIFY(aNewPeerPlays(*copy, 4));
    QVERIFY(rec.boxes.shown().isEmpty());
}

// One byte is one chunk, and a one-byte chunk is a move line whose digits are
// missing once its last character is cut off: every byte ends in a failed
// conversion and changes nothing, the turn included; the board stays as it
// was. The first failure is boxed, the rest of the run is counted in the log.
void FaultsTest::aPeerSendingOneByteAtATimeHasEachByteHandledAsAMove()
{
    SeamRecorders rec;
    seams::ManualClock clock; // each byte waits out its hold on it
    auto copy = makeCopy();
    ScriptedPeer peer;
    QVERIFY(peer.listen(0));
    connectTo(*copy, peer.port());
    QVERIFY(peer.waitConnected());

    const QByteArray trickle = "VER\r4:8,1[redraw|Show\r";
    const quint64 handled = copy->core().rules().messagesHandled;
    const qint64 started = clock.now();
    for (int i = 0; i < trickle.size(); ++i) {
        peer.send(trickle.mid(i, 1));
        QVERIFY(waitMovingClock(clock, wire::MessageJoiner::kHoldMs,
                                [&] { return copy->core().rules().messagesHandled == handled + quint64(i) + 1; }));
    }
    QCOMPARE(copy->core().rules().moveCount, 0); // an unreadable move counts no move
    // Each byte is judged a hold after the last, so the peer's few boxes of
    // each minute open and the rest is counted in one line once it stops.
    const auto boxed = rec.conversions.messages.size() + rec.boxes.shown().size();
    const qsizetype minutes = (clock.now() - started) / 60000 + 1;
    QVERIFY2(boxed >= 1 && boxed <= seams::PeerBoxGate::kMostPerMinute * minutes, qPrintable(QString::number(boxed)));
    clock.advance(seams::PeerBoxGate::kQuietMs);
    int counted = 0;
    for (const QString &line : lines(control<TextBox>(*copy, "StatusLogView")))
        if (line.startsWith(QLatin1String("Unreadable messages from the opponent ignored: ")))
            counted += line.section(QLatin1Char(' '), -1).toInt();
    QCOMPARE(counted, int(trickle.size() - boxed));
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(copy->core().rules().board), 64), QByteArray(64, ' '));
    QVERIFY(!peer.received.contains(kAnswer)); // "VER" never arrived as one message
    QVERIFY(shown(*copy, control<GlyphButton>(*copy, "ColumnButton1")));

    // Whole messages still work, a move after this copy's own.
    peer.send("VER\r");
    QVERIFY(peer.waitFor(kAnswer));
    control<GlyphButton>(*copy, "ColumnButton3")->click();
    QVERIFY(peer.waitFor("3:8,2[redraw|Show\r"));
    peer.send("4:8,1[redraw|Show\r");
    QTRY_COMPARE_WITH_TIMEOUT(copy->core().rules().cell(4, 8), Cell::Player1, 5000);
    QVERIFY(rec.boxes.shown().isEmpty());
}

// What the kernel cannot take at once waits in the component's queue and
// leaves whole and in order; past the queue's bound the session ends.
void FaultsTest::aPeerThatNeverReadsGetsWholeLinesInOrderUntilTheConnectionEnds()
{
    SeamRecorders rec;
    auto copy = makeCopy();
    ScriptedPeer peer;
    QVERIFY(peer.listen(0));
    connectTo(*copy, peer.port());
    QVERIFY(peer.waitConnected());
    peer.socket()->setReadBufferSize(1); // Qt stops reading from the kernel
    auto *const network = control<sockets::SocketComponent>(*copy, "Network");
    const int socket = network->connectedSocket();
    const int small = 4096;
    ::setsockopt(socket, SOL_SOCKET, SO_SNDBUF, &small, sizeof small);

    QList<int> errors;
    const auto handler = network->onError;
    network->onError = [&](int s, int error, const QString &msg) {
        errors << error;
        handler(s, error, msg);
    };
    QByteArray wire;
    QString line;
    int sent = 0;
    while (errors.isEmpty() && sent < 20000) {
        line = QString::number(sent).rightJustified(1000, QLatin1Char('x'));
        control<TextBox>(*copy, "ChatLine")->setText(line);
        QTest::keyClick(control<TextBox>(*copy, "ChatLine"), Qt::Key_Return);
        wire += wire::chatLine(control<QLineEdit>(*copy, "NicknameField")->text(), line).toLatin1();
        ++sent;
    }
    network->onError = handler; // errors goes before the copy does
    // Nothing is dropped quietly: the queue fills up and the connection ends.
    QCOMPARE(errors, QList<int>({sockets::WSAENOBUFS}));
    QCOMPARE(network->connectedSocket(), -1);
    QVERIFY(rec.boxes.shown().isEmpty());
    QVERIFY(lines(control<TextBox>(*copy, "ChatLog")).last().endsWith(line)); // the copy's own lines are shown to the last

    // The peer catches up: the lines in order, none missing or merged, then a reset.
    peer.socket()->setReadBufferSize(0);
    QVERIFY(peer.waitDisconnected(10000));
    QVERIFY(peer.wasReset());
    QVERIFY(!peer.received.isEmpty());
    QVERIFY(wire.startsWith(peer.received));
}

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    FaultsTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_faults.moc"
