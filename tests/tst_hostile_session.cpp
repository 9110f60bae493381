// Peers that attack the session set-up: joiners that reset before or as
// they are accepted, as fast as loopback allows, and a player pressing
// Connect again and again at a host that never answers. No box opens, no
// descriptor piles up, and the next honest peer plays.
#include "seams/clock.h"
#include "support/controls_of.h"
#include "support/copies.h"
#include "support/peer.h"
#include "support/raw_peer.h"
#include "support/recorders.h"
#include "support/socket_fixture.h"
#include "support/views.h"
#include "net/wire.h"
#include "sockets/socket_component.h"

#include <QElapsedTimer>
#include <QtTest>

#include <sys/socket.h>
#include <unistd.h>

namespace {

// Connects, and resets the connection as soon as it is made.
void connectAndReset(quint16 port, bool *made)
{
    const int fd = sockettest::rawConnect(port);
    *made = fd >= 0;
    if (!*made)
        return;
    loopback::resetClose(fd);
}

} // namespace

class HostileSessionTest : public QObject {
    Q_OBJECT

private slots:
    void aJoinerGoneBeforeItsVersionQueryIsLoggedNotBoxed();
    void aThousandConnectAndResetCyclesLeaveNoBoxAndNoDescriptor();
    void connectPressedAgainWhileAnAttemptStallsKeepsOneSocket();
    void aJoinersGameMessagesBeforeItsAnswerAreRefused_data();
    void aJoinersGameMessagesBeforeItsAnswerAreRefused();
};

void HostileSessionTest::aJoinerGoneBeforeItsVersionQueryIsLoggedNotBoxed()
{
    SeamRecorders rec;
    auto copy = makeCopy();
    const quint16 port = becomeListener(*copy);
    QVERIFY(port != 0);
    // Connected and reset before the copy's event loop has run at all.
    bool made = false;
    connectAndReset(port, &made);
    QVERIFY(made);
    auto *const statusLogView = control<TextBox>(*copy, "StatusLogView");
    QTRY_VERIFY_WITH_TIMEOUT(lines(statusLogView).contains(QStringLiteral("Session Accepted, online.")), 5000);
    QTRY_COMPARE_WITH_TIMEOUT(copy->core().rules().link, SessionLink::None, 5000);
    QCOMPARE(lines(statusLogView).mid(lines(statusLogView).size() - 2),
             sessionEndLines(*copy, "Connection lost: Connection reset by peer."));
    QCOMPARE(copy->core().rules().peerCount, 0);
    QVERIFY(!control<seams::OneShot>(*copy, "HandshakeTimer")->isActive());
    QVERIFY(rec.boxes.shown().isEmpty());

    ScriptedPeer next;
    QVERIFY(next.connectTo(port));
    QVERIFY(next.waitFor("VER\r"));
    QCOMPARE(copy->core().rules().peerCount, 1);
}

void HostileSessionTest::aThousandConnectAndResetCyclesLeaveNoBoxAndNoDescriptor()
{
    MessageBoxRecorder boxes;
    ConversionErrorRecorder conversions;
    auto copy = makeCopy();
    const quint16 port = becomeListener(*copy);
    QVERIFY(port != 0);
    const int descriptors = sockettest::openDescriptors();

    // Each joiner is gone before the copy hears of it; the next one comes as
    // soon as the copy has let the last one go.
    int knocks = 0;
    const sockets::SocketComponent::SocketHandler available = control<sockets::SocketComponent>(*copy, "Network")->onJoinerWaiting;
    control<sockets::SocketComponent>(*copy, "Network")->onJoinerWaiting = [&](int socket) {
        ++knocks;
        available(socket);
    };
    for (int cycle = 0; cycle < 1000; ++cycle) {
        bool made = false;
        connectAndReset(port, &made);
        QVERIFY(made);
        QVERIFY2(waitUntil([&] { return knocks == cycle + 1 && copy->core().rules().link == SessionLink::None; }, 2000),
                 qPrintable(QStringLiteral("cycle %1").arg(cycle)));
        QCOMPARE(copy->core().rules().peerCount, 0);
    }
    QTRY_COMPARE_WITH_TIMEOUT(copy->core().rules().link, SessionLink::None, 5000);
    QCOMPARE(copy->core().rules().peerCount, 0);
    QTRY_COMPARE_WITH_TIMEOUT(sockettest::openDescriptors(), descriptors, 5000);
    QVERIFY(lines(control<TextBox>(*copy, "StatusLogView")).contains(QStringLiteral("Session Accepted, online.")));
    QVERIFY(boxes.shown().isEmpty());

    // The next honest joiner is taken, verified and plays.
    auto joiner = makeCopy();
    connectTo(*joiner, port);
    QTRY_VERIFY_WITH_TIMEOUT(copy->core().rules().peerVerified, 5000);
    QCOMPARE(copy->core().rules().peerCount, 1);
    QTRY_VERIFY_WITH_TIMEOUT(shown(*joiner, control<TextBox>(*joiner, "ChatLine")), 5000);
    QVERIFY(shown(*joiner, control<GlyphButton>(*joiner, "ColumnButton3")));
    QTest::mouseClick(control<GlyphButton>(*joiner, "ColumnButton3"), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(copy->core().rules().cell(3, 8), Cell::Player2, 5000);
    QVERIFY(boxes.shown().isEmpty());
    QVERIFY(conversions.messages.isEmpty());
}

// A press while an attempt is under way closes that attempt and tries the
// host now in the field: a stalled or mistyped host never holds the copy,
// and the attempts never pile up.
void HostileSessionTest::connectPressedAgainWhileAnAttemptStallsKeepsOneSocket()
{
    SeamRecorders rec;
    sockettest::StalledListener stalled;
    QVERIFY(stalled.port() != 0);
    auto copy = makeCopy();
    const int descriptors = sockettest::openDescriptors();
    for (int press = 0; press < 30; ++press) {
        connectTo(*copy, stalled.port());
        QCoreApplication::processEvents();
        QCOMPARE(copy->core().rules().link, SessionLink::Connecting);
        QVERIFY(sockettest::openDescriptors() <= descriptors + 1);
    }
    QCOMPARE(lines(control<TextBox>(*copy, "StatusLogView")).count(QStringLiteral("Attempting to connect to127.0.0.1")), 30);

    // The newest attempt goes to a host that answers.
    ScriptedPeer host;
    QVERIFY(host.listen(0));
    connectTo(*copy, host.port());
    QVERIFY(host.waitConnected());
    QTRY_COMPARE_WITH_TIMEOUT(copy->core().rules().link, SessionLink::Connected, 5000);
    host.send("VER\r");
    QVERIFY(host.waitFor(wire::handshakeAnswer().toLatin1()));

    // While the session lasts a press changes nothing.
    const int live = control<sockets::SocketComponent>(*copy, "Network")->connectedSocket();
    control<GlyphButton>(*copy, "ConnectButton")->click();
    QCOMPARE(control<sockets::SocketComponent>(*copy, "Network")->connectedSocket(), live);
    QCOMPARE(copy->core().rules().link, SessionLink::Connected);
    QVERIFY(host.connected());
    QVERIFY(rec.boxes.shown().isEmpty());
}

// Real time: the copy's own three-second timer lets go the rows not refused
// at once.
void HostileSessionTest::aJoinersGameMessagesBeforeItsAnswerAreRefused_data()
{
    QTest::addColumn<QByteArray>("chunk");
    QTest::addColumn<bool>("refused"); // at once; else it goes at the three seconds
    QTest::newRow("a bomb 0.2 s after the accept") << QByteArray("Bomb:4\r") << false;
    QTest::newRow("a move") << QByteArray("4:8,2[redraw|Show\r") << false;
    QTest::newRow("a rematch") << QByteArray("AGAIN\r") << false;
    QTest::newRow("a result") << QByteArray("Win:Player 1 has won!\r") << false;
    QTest::newRow("the points cheat nine times") << QByteArray("points\r").repeated(9) << true;
}

// Before the version answer no game message of the joiner acts: a few wait
// for the answer and go with a joiner that never gives it, more are refused
// as a move out of turn is; the next joiner plays.
void HostileSessionTest::aJoinersGameMessagesBeforeItsAnswerAreRefused()
{
    QFETCH(QByteArray, chunk);
    QFETCH(bool, refused);
    SeamRecorders rec;
    auto copy = makeCopy();
    const quint16 port = becomeListener(*copy);
    QVERIFY(port != 0);
    ScriptedPeer joiner;
    QElapsedTimer sinceConnect;
    sinceConnect.start();
    QVERIFY(joiner.connectTo(port));
    QVERIFY(joiner.waitFor("VER\r"));
    QTest::qWait(200);
    joiner.send(chunk);
    QVERIFY(joiner.waitDisconnected(6000));
    QCOMPARE(sinceConnect.elapsed() < 2500, refused);
    const QStringList log = lines(control<TextBox>(*copy, "StatusLogView"));
    QCOMPARE(log.contains(QStringLiteral("The player who we connected to was found to be a hacker, discarded.")), refused);
    QCOMPARE(log.contains(QStringLiteral("Incoming player discarded: hacking")), !refused);
    QVERIFY(!log.contains(QStringLiteral("Column: 4 was just nuked!")));
    QCOMPARE(copy->core().rules().gamesPlayed, 0);
    QCOMPARE(copy->core().rules().player2Points, 0);
    QCOMPARE(copy->core().rules().moveCount, 0);
    QVERIFY(rec.boxes.shown().isEmpty());
    QVERIFY(rec.conversions.messages.isEmpty());

    ScriptedPeer next;
    QVERIFY(next.connectTo(port));
    QVERIFY(next.waitFor("VER\r"));
}

QTEST_MAIN(HostileSessionTest)
#include "tst_hostile_session.moc"
