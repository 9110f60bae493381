// Setting up and losing the one connection on the game port: the
// connect button, the "Server Mode" box and the socket failures the player
// is told about.
#include "support/recorders.h"
#include "support/seat.h"
#include "support/socket_fixture.h"
#include "support/views.h"

#include <QTcpSocket>
#include <QtTest>

namespace {

bool refusesConnections(quint16 port)
{
    QTcpSocket probe;
    probe.connectToHost(QHostAddress::LocalHost, port);
    return !probe.waitForConnected(5000) && probe.error() == QAbstractSocket::ConnectionRefusedError;
}

} // namespace

class SessionTest : public QObject {
    Q_OBJECT

private slots:
    void anEmptyHostIsRefusedBeforeAnythingHappens();
    void aRefusedConnectionIsShownAndTheCopyMayTryAgain();
    void anUnresolvableHostShowsTheComponentsBoxThenTheAttempt();
    void aResetConnectionIsShownAndChangesNothing_data();
    void aResetConnectionIsShownAndChangesNothing();
    void aCleanCloseShowsTheHostFieldAgain_data();
    void aCleanCloseShowsTheHostFieldAgain();
    void uncheckingServerModeStopsListeningButKeepsThePeer();
    void aQueuedSecondPeerBlocksTheListenerUntilServerModeIsTickedAgain();
};

void SessionTest::anEmptyHostIsRefusedBeforeAnythingHappens()
{
    SeamRecorders rec;
    auto copy = makeCopy();
    QTest::mouseClick(copy->BitBtn2, Qt::LeftButton);
    QCOMPARE(rec.boxes.shown(), QStringList{QStringLiteral("Error: You need an ip fool")});
    QCOMPARE(rec.boxes.boxes.front().buttons, seams::Buttons::Ok);
    QVERIFY(lines(copy->Memo2).isEmpty());
    QVERIFY(shown(*copy, copy->BitBtn2));
    QVERIFY(shown(*copy, copy->CheckBox1));
}

void SessionTest::aRefusedConnectionIsShownAndTheCopyMayTryAgain()
{
    SeamRecorders rec;
    auto copy = makeCopy();
    const quint16 port = sockettest::unusedPort();
    connectTo(*copy, port);
    QTRY_COMPARE_WITH_TIMEOUT(rec.boxes.shown(), QStringList{QStringLiteral("Error in connection:: Connection refused.")},
                              5000);
    // Written right after the attempt starts, with no space before the host.
    QCOMPARE(lines(copy->Memo2), QStringList{QStringLiteral("Attempting to connect to127.0.0.1")});
    for (QWidget *w : {static_cast<QWidget *>(copy->Edit1), static_cast<QWidget *>(copy->BitBtn2),
                       static_cast<QWidget *>(copy->Label1), static_cast<QWidget *>(copy->CheckBox1)})
        QVERIFY2(shown(*copy, w), qPrintable(w->objectName()));
    QVERIFY(!shown(*copy, copy->Memo3));

    // A second attempt, now with someone there, gets through.
    ScriptedPeer peer;
    QVERIFY(peer.listen(port));
    QTest::mouseClick(copy->BitBtn2, Qt::LeftButton);
    QVERIFY(peer.waitConnected());
    QTRY_VERIFY_WITH_TIMEOUT(lines(copy->Memo2).contains(QStringLiteral("Its your move.")), 5000);
    QCOMPARE(rec.boxes.shown().size(), 1);
}

void SessionTest::anUnresolvableHostShowsTheComponentsBoxThenTheAttempt()
{
    SeamRecorders rec;
    auto copy = makeCopy();
    QStringList logWhenBoxShown;
    const seams::MessageBoxHandler recorder = seams::setMessageBoxHandler([&](const seams::MessageBoxRequest &r) {
        logWhenBoxShown = lines(copy->Memo2);
        rec.boxes.boxes.push_back(r);
    });
    connectTo(*copy, sockettest::unusedPort(), QStringLiteral("no-such-host.invalid"));
    seams::setMessageBoxHandler(recorder);

    QCOMPARE(rec.boxes.shown(), QStringList{QStringLiteral("WINSOCK ERROR: Cannot convert host address")});
    QCOMPARE(rec.boxes.boxes.front().buttons, seams::Buttons::OkCancel);
    QVERIFY(logWhenBoxShown.isEmpty());
    QCOMPARE(lines(copy->Memo2), QStringList{QStringLiteral("Attempting to connect tono-such-host.invalid")});
    QVERIFY(shown(*copy, copy->BitBtn2));
    QVERIFY(shown(*copy, copy->CheckBox1));
}

void SessionTest::aResetConnectionIsShownAndChangesNothing_data()
{
    QTest::addColumn<bool>("listening");
    QTest::newRow("the listening copy's peer resets") << true;
    QTest::newRow("the connecting copy's peer resets") << false;
}

void SessionTest::aResetConnectionIsShownAndChangesNothing()
{
    QFETCH(bool, listening);
    SeamRecorders rec;
    Seat s;
    QVERIFY(s.asPlayer(listening ? 1 : 2));
    const auto &copy = s.copy;
    ScriptedPeer &peer = s.peer;
    const QStringList logBefore = lines(copy->Memo2);
    const int peersBefore = copy->State.PeerCount;

    peer.abort();
    QTRY_COMPARE_WITH_TIMEOUT(rec.boxes.shown(),
                              QStringList{QStringLiteral("Error in connection:: Connection reset by peer.")}, 5000);
    QCOMPARE(lines(copy->Memo2), logBefore);
    QCOMPARE(copy->State.PeerCount, peersBefore);
    QVERIFY(shown(*copy, copy->Memo3));
    QVERIFY(shown(*copy, copy->Memo4));
    QVERIFY(!shown(*copy, copy->Edit1));
    QVERIFY(!shown(*copy, copy->BitBtn2));
}

void SessionTest::aCleanCloseShowsTheHostFieldAgain_data()
{
    QTest::addColumn<bool>("listening");
    QTest::newRow("the listening copy's peer closes") << true;
    QTest::newRow("the connecting copy's peer closes") << false;
}

void SessionTest::aCleanCloseShowsTheHostFieldAgain()
{
    QFETCH(bool, listening);
    SeamRecorders rec;
    Seat s;
    QVERIFY(s.asPlayer(listening ? 1 : 2));
    const auto &copy = s.copy;
    ScriptedPeer &peer = s.peer;
    const int peersBefore = copy->State.PeerCount;

    peer.close();
    QTRY_COMPARE_WITH_TIMEOUT(lines(copy->Memo2).last(), QStringLiteral("The server has disconnected you."), 5000);
    for (QWidget *w : {static_cast<QWidget *>(copy->Memo3), static_cast<QWidget *>(copy->Memo4),
                       static_cast<QWidget *>(copy->Label2)})
        QVERIFY2(!shown(*copy, w), qPrintable(w->objectName()));
    for (QWidget *w : {static_cast<QWidget *>(copy->Edit1), static_cast<QWidget *>(copy->Label1),
                       static_cast<QWidget *>(copy->BitBtn2)})
        QVERIFY2(shown(*copy, w), qPrintable(w->objectName()));
    // The "Server Mode" box stays as it was: shown and ticked on the listener,
    // hidden for good on the connector.
    QCOMPARE(shown(*copy, copy->CheckBox1), listening);
    QCOMPARE(copy->State.ServerMode, listening ? QStringLiteral("Y") : QStringLiteral("N"));
    QCOMPARE(copy->State.PeerCount, peersBefore);
    QVERIFY(rec.boxes.shown().isEmpty());
}

void SessionTest::uncheckingServerModeStopsListeningButKeepsThePeer()
{
    SeamRecorders rec;
    Seat s;
    QVERIFY(s.asListener());
    const auto &copy = s.copy;
    ScriptedPeer &peer = s.peer;
    peer.send("4:8,2[redraw|Show\r");
    QTRY_COMPARE_WITH_TIMEOUT(copy->State.cell(4, 8), '2', 5000);

    copy->CheckBox1->click();
    QCOMPARE(copy->State.ServerMode, QStringLiteral("N"));
    QCOMPARE(copy->State.PlayerNumber, QStringLiteral("2"));
    QCOMPARE(copy->Label3->text(), QStringLiteral("You are player number: 2"));
    QCOMPARE(copy->State.cell(4, 8), ' ');
    QCOMPARE(copy->Disc(4, 8)->brushColor(), clRed); // only the Board is emptied
    QCOMPARE(columnButtons(*copy), QStringLiteral("shown"));
    for (QWidget *w : {static_cast<QWidget *>(copy->Edit1), static_cast<QWidget *>(copy->Label1),
                       static_cast<QWidget *>(copy->BitBtn2)})
        QVERIFY2(shown(*copy, w), qPrintable(w->objectName()));
    QCOMPARE(copy->State.PeerCount, 1);
    QCOMPARE(copy->State.PeerVerified, 'Y');

    QVERIFY(refusesConnections(s.port));
    peer.send("Chat<a> still here");
    QTRY_COMPARE_WITH_TIMEOUT(lines(copy->Memo3), QStringList{QStringLiteral("<a> still here")}, 5000);

    // Ticking it again listens anew and empties the Board once more.
    copy->CheckBox1->click();
    QCOMPARE(copy->State.ServerMode, QStringLiteral("Y"));
    QCOMPARE(copy->Label3->text(), QStringLiteral("You are player number: 1"));
    QCOMPARE(columnButtons(*copy), QStringLiteral("hidden"));
    QVERIFY(!shown(*copy, copy->Edit1));
    QVERIFY(!refusesConnections(listeningPort(*copy)));
    QVERIFY(rec.boxes.shown().isEmpty());
}

void SessionTest::aQueuedSecondPeerBlocksTheListenerUntilServerModeIsTickedAgain()
{
    SeamRecorders rec;
    Seat s;
    QVERIFY(s.asListener());
    const auto &copy = s.copy;
    ScriptedPeer &first = s.peer;
    const QString discarded = QStringLiteral("Incoming connection Discarded, too many players.");
    const QString accepted = QStringLiteral("Session Accepted, online.");

    ScriptedPeer waiting;
    QVERIFY(waiting.connectTo(s.port));
    QTRY_COMPARE_WITH_TIMEOUT(lines(copy->Memo2).count(discarded), 1, 5000);

    // The first peer leaves; the one left queued is still never taken, and
    // neither is a newcomer: the listening socket announces nothing more.
    first.send("QUIT\r");
    QTRY_COMPARE_WITH_TIMEOUT(copy->State.PeerCount, 0, 5000);
    ScriptedPeer newcomer;
    QVERIFY(newcomer.connectTo(s.port));
    first.send("Chat<a> bye");
    QTRY_COMPARE_WITH_TIMEOUT(lines(copy->Memo3).size(), 1, 5000);
    QCOMPARE(lines(copy->Memo2).count(accepted), 1);
    QCOMPARE(lines(copy->Memo2).count(discarded), 1);
    QVERIFY(waiting.received.isEmpty());
    QVERIFY(newcomer.received.isEmpty());

    // A fresh listening socket takes the next peer, as PeerCount is 0.
    copy->CheckBox1->click();
    copy->CheckBox1->click();
    ScriptedPeer next;
    QVERIFY(next.connectTo(listeningPort(*copy)));
    QVERIFY(next.waitFor("VER\r"));
    QCOMPARE(lines(copy->Memo2).count(accepted), 2);
    QCOMPARE(copy->State.PeerCount, 1);
}

QTEST_MAIN(SessionTest)
#include "tst_session.moc"
