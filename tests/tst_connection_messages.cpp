// What a connection sends acts on that connection's session only: what is
// left of a chunk when its session ends, and whatever a peer sends after
// "QUIT", never reaches the next player; and a message that arrives in more
// than one receive is read as one.
#include "support/controls_of.h"
#include "support/copies.h"
#include "support/peer.h"
#include "support/recorders.h"
#include "support/seat.h"
#include "support/views.h"
#include "net/message_joiner.h"
#include "net/wire.h"
#include "seams/clock.h"
#include "sockets/socket_component.h"

#include <QtTest>

#include <memory>

namespace {

const QByteArray kAnswer = wire::handshakeAnswer().toLatin1();
const QByteArray kHonestFirstMove = "4:8,2[redraw|Show\r";
const QString kHackerLine = QStringLiteral("The player who we connected to was found to be a hacker, discarded.");

// A peer that joins a listening copy and gives the handshake answer.
bool joinVerified(GameWindow &listener, ScriptedPeer &peer, quint16 port)
{
    return peer.connectTo(port) && peer.waitFor("VER\r") && (peer.send(kAnswer), true)
           && waitUntil([&] {
                  return listener.core().rules().link == SessionLink::Accepted && listener.core().rules().peerVerified;
              });
}

// Counts the copy's data notifications, so that a test knows a piece was
// received before it sends the next.
struct NotificationCount {
    explicit NotificationCount(GameWindow &f)
    {
        const sockets::SocketComponent::SocketHandler handler = control<sockets::SocketComponent>(f, "Network")->onDataAvailable;
        control<sockets::SocketComponent>(f, "Network")->onDataAvailable = [this, handler](int socket) {
            ++count;
            handler(socket);
        };
    }
    int count = 0;
};

} // namespace

class ConnectionMessagesTest : public QObject {
    Q_OBJECT

private slots:
    void whatIsLeftOfAResetPeersChunkNeverActsOnTheNextPeer_data();
    void whatIsLeftOfAResetPeersChunkNeverActsOnTheNextPeer();
    void afterQuitTheConnectionIsClosedAndNotRead_data();
    void afterQuitTheConnectionIsClosedAndNotRead();
    void aMessageInSeveralReceivesIsReadAsOne_data();
    void aMessageInSeveralReceivesIsReadAsOne();
    void aPieceWithoutItsRestIsHandledAloneOnceItsHoldIsOver();
    void chatIsNeverHeld();
    void aHeldPieceGoesWithItsSession_data();
    void aHeldPieceGoesWithItsSession();
};

// The listener's answer to "VER" meets the reset, so "Connection reset by
// peer." opens while the chunk is handled; the next peer joins and is
// verified while the box is open.
void ConnectionMessagesTest::whatIsLeftOfAResetPeersChunkNeverActsOnTheNextPeer_data()
{
    QTest::addColumn<QByteArray>("tail");
    QTest::newRow("a move") << QByteArray("4:8,2[redraw|Show\r");
    QTest::newRow("QUIT") << QByteArray("QUIT\r");
    QTest::newRow("the points cheat three times and a win") << QByteArray("points\rpoints\rpoints\rWin:Player 1 has won!\r");
}

void ConnectionMessagesTest::whatIsLeftOfAResetPeersChunkNeverActsOnTheNextPeer()
{
    QFETCH(QByteArray, tail);
    SeamRecorders rec;
    auto copy = makeCopy();
    const quint16 port = becomeListener(*copy);
    QVERIFY(port != 0);
    ScriptedPeer first;
    QVERIFY(joinVerified(*copy, first, port));

    ScriptedPeer next;
    bool nextJoined = false;
    rec.boxes.whenShown = [&](const seams::MessageBoxRequest &box) {
        if (box.text == QLatin1String("Connection reset by peer."))
            nextJoined = joinVerified(*copy, next, port);
    };
    first.send("VER\r" + tail);
    first.abort();
    QTRY_VERIFY_WITH_TIMEOUT(!rec.boxes.boxes.empty(), 5000);
    QCOMPARE(rec.boxes.shown(), QStringList{QStringLiteral("Error in connection:: Connection reset by peer.")});
    QVERIFY(nextJoined);
    QCoreApplication::processEvents();

    // The next peer's session is as it began.
    QCOMPARE(copy->core().rules().link, SessionLink::Accepted);
    QCOMPARE(copy->core().rules().peerCount, 1);
    QVERIFY(next.connected());
    QCOMPARE(boardRows(*copy), QStringList(8, QStringLiteral("........")));
    QCOMPARE(copy->core().rules().player2Points, 0);
    QCOMPARE(copy->core().rules().player1Wins, 0);
    QCOMPARE(copy->core().rules().gamesPlayed, 0);

    // Its honest first move is its own.
    next.send(kHonestFirstMove);
    QTRY_COMPARE_WITH_TIMEOUT(copy->core().rules().cell(4, 8), Cell::Player2, 5000);
    QVERIFY(!next.received.contains("Hackers not welcome."));
    QVERIFY(!lines(control<TextBox>(*copy, "StatusLogView")).contains(kHackerLine));
    QVERIFY(next.connected());
    QVERIFY(rec.conversions.messages.isEmpty());
}

void ConnectionMessagesTest::afterQuitTheConnectionIsClosedAndNotRead_data()
{
    QTest::addColumn<QByteArrayList>("after");
    QTest::newRow("two moves") << QByteArrayList{"4:8,2[redraw|Show\r", "5:8,2[redraw|Show\r"};
    QTest::newRow("the points cheat") << QByteArrayList{"points\r", "points\r"};
    QTest::newRow("a win") << QByteArrayList{"Win:Player 1 has won!\r"};
}

void ConnectionMessagesTest::afterQuitTheConnectionIsClosedAndNotRead()
{
    QFETCH(QByteArrayList, after);
    SeamRecorders rec;
    Seat s;
    QVERIFY(s.asListener());
    GameWindow &f = *s.copy;
    s.peer.send("QUIT\r");
    for (const QByteArray &message : after)
        s.peer.send(message);
    QVERIFY(s.peer.waitDisconnected());
    QVERIFY(lines(control<TextBox>(f, "StatusLogView")).contains(QStringLiteral("The opponent has left the game.")));
    QCOMPARE(f.core().rules().link, SessionLink::None);
    QCOMPARE(control<sockets::SocketComponent>(f, "Network")->connectedSocket(), -1);
    QCOMPARE(boardRows(f), QStringList(8, QStringLiteral("........")));
    QCOMPARE(columnButtons(f), QStringLiteral("hidden"));
    QCOMPARE(f.core().rules().player2Points, 0);
    QCOMPARE(f.core().rules().player1Wins, 0);
    QCOMPARE(f.core().rules().gamesPlayed, 0);
    QVERIFY(rec.conversions.messages.isEmpty());

    // The next joiner is taken.
    ScriptedPeer next;
    QVERIFY(joinVerified(f, next, s.port));
}

void ConnectionMessagesTest::aMessageInSeveralReceivesIsReadAsOne_data()
{
    QTest::addColumn<QByteArrayList>("pieces");
    QTest::addColumn<int>("restAfterMs"); // how long each later piece is on its way
    QTest::newRow("column and colon, then the rest") << QByteArrayList{"4:", "8,2[redraw|Show\r"} << 0;
    QTest::newRow("cut inside the text") << QByteArrayList{"4:8,2[re", "draw|Show\r"} << 0;
    QTest::newRow("three pieces") << QByteArrayList{"4", ":8", ",2[redraw|Show\r"} << 0;
    QTest::newRow("the rest shares its receive with the next message")
        << QByteArrayList{"4:8,2", "[redraw|Show\rChat<b> hi"} << 0;
    // A lost segment on a long path comes again a retransmission later.
    QTest::newRow("the rest 0.7 s later") << QByteArrayList{"4:", "8,2[redraw|Show\r"} << 700;
    QTest::newRow("a chat and the move after it, brought together by a retransmission")
        << QByteArrayList{"Chat<b> hi4:8,2[redraw|Show\r"} << 0;
}

void ConnectionMessagesTest::aMessageInSeveralReceivesIsReadAsOne()
{
    QFETCH(QByteArrayList, pieces);
    QFETCH(int, restAfterMs);
    SeamRecorders rec;
    Seat s;
    QVERIFY(s.asListener());
    GameWindow &f = *s.copy;
    NotificationCount notifications(f);
    for (const QByteArray &piece : pieces) {
        if (piece != pieces.first() && restAfterMs > 0) {
            QTest::qWait(restAfterMs);
            // Meanwhile the peer's turn goes on.
            QCOMPARE(f.core().rules().moveCount, 0);
            QCOMPARE(columnButtons(f), QStringLiteral("hidden"));
        }
        const int before = notifications.count;
        s.peer.send(piece);
        QTRY_COMPARE_WITH_TIMEOUT(notifications.count, before + 1, 5000);
    }
    QTRY_COMPARE_WITH_TIMEOUT(f.core().rules().cell(4, 8), Cell::Player2, 5000);
    QCOMPARE(f.core().rules().moveCount, 1);
    QVERIFY(rec.conversions.messages.isEmpty());
    QVERIFY(!s.peer.received.contains("Hackers not welcome."));
    QVERIFY(s.peer.connected());
    if (pieces.last().contains("Chat"))
        QCOMPARE(lines(control<TextBox>(f, "ChatLog")), QStringList{QStringLiteral("<b> hi")});
}

void ConnectionMessagesTest::aPieceWithoutItsRestIsHandledAloneOnceItsHoldIsOver()
{
    SeamRecorders rec;
    Seat s;
    QVERIFY(s.asListener());
    GameWindow &f = *s.copy;
    NotificationCount notifications(f);
    seams::ManualClock clock;
    s.peer.send("xy"); // read as a move line, whose last character is taken for the CR
    QTRY_COMPARE_WITH_TIMEOUT(notifications.count, 1, 5000);
    clock.advance(wire::MessageJoiner::kHoldMs - 1);
    QVERIFY(rec.conversions.messages.isEmpty());
    clock.advance(1);
    QCOMPARE(rec.conversions.messages, QStringList{"'x' is not a valid integer value"});
    QCOMPARE(f.core().rules().moveCount, 0); // unreadable: no move, and the turn stays
    QCOMPARE(f.core().rules().phase, TurnPhase::PeerMove);
}

void ConnectionMessagesTest::chatIsNeverHeld()
{
    SeamRecorders rec;
    Seat s;
    QVERIFY(s.asListener());
    GameWindow &f = *s.copy;
    NotificationCount notifications(f);
    s.peer.send("Chat<b> well played");
    QTRY_COMPARE_WITH_TIMEOUT(notifications.count, 1, 5000);
    QCOMPARE(lines(control<TextBox>(f, "ChatLog")), QStringList{QStringLiteral("<b> well played")});
}

// A piece the first peer left unfinished is not the start of the next
// peer's first message, its handshake answer.
void ConnectionMessagesTest::aHeldPieceGoesWithItsSession_data()
{
    QTest::addColumn<QByteArray>("piece");
    QTest::newRow("the version query without its CR") << QByteArray("VER");
    QTest::newRow("the points cheat without its CR") << QByteArray("points");
}

void ConnectionMessagesTest::aHeldPieceGoesWithItsSession()
{
    QFETCH(QByteArray, piece);
    SeamRecorders rec;
    seams::ManualClock clock; // the piece's hold passes when the test says
    auto copy = makeCopy();
    const quint16 port = becomeListener(*copy);
    QVERIFY(port != 0);
    NotificationCount notifications(*copy);
    {
        ScriptedPeer first;
        QVERIFY(joinVerified(*copy, first, port));
        const int before = notifications.count;
        first.send(piece);
        QTRY_COMPARE_WITH_TIMEOUT(notifications.count, before + 1, 5000);
        first.close();
        QTRY_COMPARE_WITH_TIMEOUT(copy->core().rules().link, SessionLink::None, 5000);
    }
    ScriptedPeer next;
    QVERIFY(joinVerified(*copy, next, port));
    QCOMPARE(copy->core().rules().player2Points, 0);
    // A while longer than a piece is held: nothing more comes of it.
    clock.advance(wire::MessageJoiner::kHoldMs * 2);
    QTest::qWait(50); // what the copy would send meanwhile
    QCOMPARE(next.received, QByteArray("VER\r"));
    QCOMPARE(copy->core().rules().player2Points, 0);
    QVERIFY(copy->core().rules().peerVerified);
    QVERIFY(rec.conversions.messages.isEmpty());
}

QTEST_MAIN(ConnectionMessagesTest)
#include "tst_connection_messages.moc"
