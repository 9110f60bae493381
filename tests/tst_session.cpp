// Setting up and losing the one connection on the game port: the
// connect button, the "Server Mode" box, the socket failures the player is
// told about, and how each session ends.
#include "sockets/error_codes.h"
#include "support/controls_of.h"
#include "support/recorders.h"
#include "support/seat.h"
#include "support/socket_fixture.h"
#include "support/views.h"

#include <QTcpSocket>
#include <QtTest>

namespace {

// True only for an outright refusal. A timeout or another error gives false, so a port that merely
// stays silent does not pass as closed.
bool refusesConnections(quint16 port)
{
    QTcpSocket probe;
    probe.connectToHost(QHostAddress::LocalHost, port);
    return !probe.waitForConnected(5000) && probe.error() == QAbstractSocket::ConnectionRefusedError;
}

} // namespace

// Each test brings a copy into a session through Seat or the connect button, ends or disturbs that
// session in one way, and checks what is left: log lines, visible controls, board and peer count.
// The role matters throughout. A listening copy is player 1 and keeps waiting for a peer, while a
// connecting copy is player 2, moves first and gets its host field and Connect button back. Socket
// events arrive through the event loop, so their effects are polled before the remaining state is
// compared directly.
class SessionTest : public QObject {
    Q_OBJECT

private slots:
    void anEmptyHostIsRefusedBeforeAnythingHappens();
    void aRefusedConnectionIsShownAndTheCopyMayTryAgain();
    void anUnresolvableHostShowsTheComponentsBoxThenTheAttempt();
    void aResetOfAPlayingPeerIsShownOnceAndEndsTheSession_data();
    void aResetOfAPlayingPeerIsShownOnceAndEndsTheSession();
    void aCleanCloseEndsTheSessionAndTheCopyWaitsInItsRole_data();
    void aCleanCloseEndsTheSessionAndTheCopyWaitsInItsRole();
    void uncheckingServerModeEndsTheSessionAndStartsFromZero();
    void aJoinerWhileOneIsPlayingIsTurnedAwayAndTheNextIsTaken();
    void aSocketErrorOnTheLiveSessionEndsItWithALine_data();
    void aSocketErrorOnTheLiveSessionEndsItWithALine();
};

void SessionTest::anEmptyHostIsRefusedBeforeAnythingHappens()
{
    SeamRecorders rec;
    auto copy = makeCopy();
    QTest::mouseClick(control<GlyphButton>(*copy, "ConnectButton"), Qt::LeftButton);
    QCOMPARE(rec.boxes.shown(), QStringList{QStringLiteral("Error: You need an ip fool")});
    QCOMPARE(rec.boxes.boxes.front().buttons, seams::Buttons::Ok);
    // Not even the "Attempting to connect" line is written, so the check on the host comes before
    // the attempt.
    QVERIFY(lines(control<TextBox>(*copy, "StatusLogView")).isEmpty());
    QVERIFY(shown(*copy, control<GlyphButton>(*copy, "ConnectButton")));
    QVERIFY(shown(*copy, control<QCheckBox>(*copy, "ServerModeBox")));
}

void SessionTest::aRefusedConnectionIsShownAndTheCopyMayTryAgain()
{
    SeamRecorders rec;
    auto copy = makeCopy();
    // Nobody listens on this port yet, so the first attempt is refused. The peer later listens on
    // the same one, so a second click is enough.
    const quint16 port = sockettest::unusedPort();
    connectTo(*copy, port);
    // The refusal comes back through the event loop after the click has returned, so the box is
    // waited for.
    QTRY_COMPARE_WITH_TIMEOUT(rec.boxes.shown(), QStringList{QStringLiteral("Error in connection:: Connection refused.")},
                              5000);
    // Written right after the attempt starts, with no space before the host.
    QCOMPARE(lines(control<TextBox>(*copy, "StatusLogView")), QStringList{QStringLiteral("Attempting to connect to127.0.0.1")});
    for (QWidget *w : {control<QWidget>(*copy, "HostField"), control<QWidget>(*copy, "ConnectButton"),
                       control<QWidget>(*copy, "HostLabel"), control<QWidget>(*copy, "ServerModeBox")})
        QVERIFY2(shown(*copy, w), qPrintable(w->objectName()));
    QVERIFY(!shown(*copy, control<TextBox>(*copy, "ChatLog")));

    // A second attempt, now with someone there, gets through.
    ScriptedPeer peer;
    QVERIFY(peer.listen(port));
    QTest::mouseClick(control<GlyphButton>(*copy, "ConnectButton"), Qt::LeftButton);
    QVERIFY(peer.waitConnected());
    // The connecting copy is player 2 and opens the game, so this line shows that the session is
    // fully up.
    QTRY_VERIFY_WITH_TIMEOUT(lines(control<TextBox>(*copy, "StatusLogView")).contains(QStringLiteral("Its your move.")), 5000);
    // Still the one box from the refused attempt; the successful one adds none.
    QCOMPARE(rec.boxes.shown().size(), 1);
}

void SessionTest::anUnresolvableHostShowsTheComponentsBoxThenTheAttempt()
{
    SeamRecorders rec;
    auto copy = makeCopy();
    QStringList logWhenBoxShown;
    // Replaces the recorder so that the log can be read at the moment the box opens, and stores
    // the request itself because the recorder is bypassed. The old handler is kept to be put back.
    const seams::MessageBoxHandler recorder = seams::setMessageBoxHandler([&](const seams::MessageBoxRequest &r) {
        logWhenBoxShown = lines(control<TextBox>(*copy, "StatusLogView"));
        rec.boxes.boxes.push_back(r);
    });
    // Names under .invalid are reserved and never resolve. The lookup fails and its box is shown
    // before this call returns, which is why nothing is polled below.
    connectTo(*copy, sockettest::unusedPort(), QStringLiteral("no-such-host.invalid"));
    // Put back at once, since the replacement refers to locals of this test.
    seams::setMessageBoxHandler(recorder);

    QCOMPARE(rec.boxes.shown(), QStringList{QStringLiteral("WINSOCK ERROR: Cannot convert host address")});
    // The socket component's own box offers OK and Cancel, while the game's boxes have OK alone.
    QCOMPARE(rec.boxes.boxes.front().buttons, seams::Buttons::OkCancel);
    // The box comes first and the attempt line second, so the log was still empty when the box
    // opened.
    QVERIFY(logWhenBoxShown.isEmpty());
    QCOMPARE(lines(control<TextBox>(*copy, "StatusLogView")), QStringList{QStringLiteral("Attempting to connect tono-such-host.invalid")});
    QVERIFY(shown(*copy, control<GlyphButton>(*copy, "ConnectButton")));
    QVERIFY(shown(*copy, control<QCheckBox>(*copy, "ServerModeBox")));
}

void SessionTest::aResetOfAPlayingPeerIsShownOnceAndEndsTheSession_data()
{
    QTest::addColumn<bool>("listening");
    QTest::newRow("the listening copy's peer resets") << true;
    QTest::newRow("the connecting copy's peer resets") << false;
}

void SessionTest::aResetOfAPlayingPeerIsShownOnceAndEndsTheSession()
{
    QFETCH(bool, listening);
    SeamRecorders rec;
    Seat s;
    // Seat 1 listens and seat 2 connects.
    QVERIFY(s.asPlayer(listening ? 1 : 2));
    GameWindow &copy = *s.copy;
    if (!listening) { // player 2 moves first
        control<GlyphButton>(copy, "ColumnButton1")->click();
        QVERIFY(s.peer.waitFor("1:8,2[redraw|Show\r"));
    }
    // The peer plays the other number: 2 against a listener, 1 against a connector. The disc gives
    // the board something to lose when the session ends.
    QVERIFY(s.deliver(moveLine(4, 8, listening ? 2 : 1)));
    QCOMPARE(copy.core().rules().cell(4, 8), listening ? Cell::Player2 : Cell::Player1);

    // Aborting resets the connection instead of closing it in order, which is what makes the copy
    // show a box.
    s.peer.abort();
    QTRY_COMPARE_WITH_TIMEOUT(rec.boxes.shown(),
                              QStringList{QStringLiteral("Error in connection:: Connection reset by peer.")}, 5000);
    const QStringList log = lines(control<TextBox>(copy, "StatusLogView"));
    // Ending a session writes two lines on a listening copy and one on a connecting copy, so that
    // many are taken from the end of the log.
    QCOMPARE(log.mid(log.size() - (listening ? 2 : 1)), sessionEndLines(copy, "Connection lost: Connection reset by peer."));
    QCOMPARE(copy.core().rules().peerCount, 0);
    // Eight rows of eight empty cells: the disc in column 4 is gone.
    QCOMPARE(boardRows(copy), QStringList(8, QStringLiteral("........")));
    QVERIFY(discsShowTheBoard(copy));
    // The next game opens with player 2, so the connector may pick a column at once while the
    // listener waits for a peer to move.
    QCOMPARE(columnButtons(copy), listening ? QStringLiteral("hidden") : QStringLiteral("shown"));
    // A listener goes on listening; a connector may connect again.
    QVERIFY(shown(copy, control<QCheckBox>(copy, "ServerModeBox")));
    QCOMPARE(shown(copy, control<GlyphButton>(copy, "ConnectButton")), !listening);
    QCOMPARE(shown(copy, control<QLineEdit>(copy, "HostField")), !listening);
    // A listener keeps its chat line after a reset, whereas a clean close hides it in both roles.
    QCOMPARE(shown(copy, control<TextBox>(copy, "ChatLine")), listening);
    QCOMPARE(control<sockets::SocketComponent>(copy, "Network")->connectedSocket(), -1); // its descriptor is gone too
}

// The wording depends on the role: a listener loses an opponent, a connector loses its server.
void SessionTest::aCleanCloseEndsTheSessionAndTheCopyWaitsInItsRole_data()
{
    QTest::addColumn<bool>("listening");
    QTest::addColumn<QString>("logged");
    QTest::newRow("the listening copy's peer closes") << true << QStringLiteral("The opponent has left the game.");
    QTest::newRow("the connecting copy's peer closes") << false << QStringLiteral("The server has disconnected you.");
}

void SessionTest::aCleanCloseEndsTheSessionAndTheCopyWaitsInItsRole()
{
    QFETCH(bool, listening);
    QFETCH(QString, logged);
    SeamRecorders rec;
    Seat s;
    QVERIFY(s.asPlayer(listening ? 1 : 2));
    GameWindow &copy = *s.copy;

    s.peer.close();
    auto *const statusLogView = control<TextBox>(copy, "StatusLogView");
    // The log is read afresh on every try, because the closing lines may arrive after the first
    // look. Two lines are expected from a listener and one from a connector.
    QTRY_COMPARE_WITH_TIMEOUT(lines(statusLogView).mid(lines(statusLogView).size() - (listening ? 2 : 1)),
                              sessionEndLines(copy, logged), 5000);
    for (QWidget *w : {control<QWidget>(copy, "ChatLog"), control<QWidget>(copy, "ChatLine"),
                       control<QWidget>(copy, "ChatLabel")})
        QVERIFY2(!shown(copy, w), qPrintable(w->objectName()));
    // No host field or Connect on a copy that still listens.
    for (QWidget *w : {control<QWidget>(copy, "HostField"), control<QWidget>(copy, "HostLabel"),
                       control<QWidget>(copy, "ConnectButton")})
        QCOMPARE(shown(copy, w), !listening);
    QVERIFY(shown(copy, control<QCheckBox>(copy, "ServerModeBox")));
    // The role outlives the session: a listener stays ticked and listening, a connector stays
    // unticked.
    QCOMPARE(control<QCheckBox>(copy, "ServerModeBox")->isChecked(), listening);
    QCOMPARE(copy.core().rules().listening, listening);
    QCOMPARE(copy.core().rules().peerCount, 0);
    QCOMPARE(control<sockets::SocketComponent>(copy, "Network")->connectedSocket(), -1);
    // Unlike a reset, an orderly close is reported in the log alone.
    QVERIFY(rec.boxes.shown().isEmpty());
}

void SessionTest::uncheckingServerModeEndsTheSessionAndStartsFromZero()
{
    SeamRecorders rec;
    Seat s;
    QVERIFY(s.asListener());
    const auto &copy = s.copy;
    ScriptedPeer &peer = s.peer;
    // Column 4, row 8, player 2: a move from the peer, so that there is a board to clear.
    peer.send("4:8,2[redraw|Show\r");
    QTRY_COMPARE_WITH_TIMEOUT(copy->core().rules().cell(4, 8), Cell::Player2, 5000);

    control<QCheckBox>(*copy, "ServerModeBox")->click();
    QVERIFY(!copy->core().rules().listening);
    // The rules fall back to player 2 as soon as listening stops, although the label names no
    // number yet.
    QCOMPARE(copy->core().rules().playerNumber(), QStringLiteral("2"));
    QCOMPARE(control<QLabel>(*copy, "PlayerNumberLabel")->text(), QStringLiteral("No player number yet")); // no role until it connects or listens again
    QVERIFY(peer.waitDisconnected());
    QCOMPARE(copy->core().rules().peerCount, 0);
    QCOMPARE(boardRows(*copy), QStringList(8, QStringLiteral("........")));
    QVERIFY(discsShowTheBoard(*copy));
    QCOMPARE(columnButtons(*copy), QStringLiteral("shown"));
    for (QWidget *w : {control<QWidget>(*copy, "HostField"), control<QWidget>(*copy, "HostLabel"),
                       control<QWidget>(*copy, "ConnectButton")})
        QVERIFY2(shown(*copy, w), qPrintable(w->objectName()));
    QVERIFY(!shown(*copy, control<TextBox>(*copy, "ChatLog")));
    // Checks the port itself and not just the flag: a new connection must be refused outright.
    QVERIFY(refusesConnections(s.port));

    // Ticking it again listens anew and takes the next peer.
    control<QCheckBox>(*copy, "ServerModeBox")->click();
    QVERIFY(copy->core().rules().listening);
    QCOMPARE(control<QLabel>(*copy, "PlayerNumberLabel")->text(), QStringLiteral("You are player number: 1"));
    QCOMPARE(columnButtons(*copy), QStringLiteral("hidden"));
    QVERIFY(!shown(*copy, control<QLineEdit>(*copy, "HostField")));
    ScriptedPeer next;
    // The port is asked for again, since this is a new listening socket and the seat's stored
    // number belongs to the old one.
    QVERIFY(next.connectTo(listeningPort(*copy)));
    // The copy greets a peer it has accepted with "VER", so this proves the peer was taken and not
    // merely connected.
    QVERIFY(next.waitFor("VER\r"));
    QCOMPARE(copy->core().rules().peerCount, 1);
    QVERIFY(rec.boxes.shown().isEmpty());
}

void SessionTest::aJoinerWhileOneIsPlayingIsTurnedAwayAndTheNextIsTaken()
{
    SeamRecorders rec;
    Seat s;
    QVERIFY(s.asListener());
    const auto &copy = s.copy;
    ScriptedPeer &first = s.peer;
    const QString discarded = QStringLiteral("Incoming connection Discarded, too many players.");
    const QString accepted = QStringLiteral("Session Accepted, online.");

    // Each is closed at once, cleanly, and told nothing else.
    ScriptedPeer second, third;
    QVERIFY(second.connectTo(s.port));
    // Waiting for each close before the next joiner keeps the two refusals apart.
    QVERIFY(second.waitDisconnected());
    QVERIFY(third.connectTo(s.port));
    QVERIFY(third.waitDisconnected());
    // A reset would also count as disconnected, so it is ruled out separately.
    QVERIFY(!second.wasReset() && !third.wasReset());
    // Not even the "VER" greeting goes to a joiner that is turned away.
    QVERIFY(second.received.isEmpty() && third.received.isEmpty());
    QCOMPARE(lines(control<TextBox>(*copy, "StatusLogView")).count(discarded), 2);
    QCOMPARE(copy->core().rules().peerCount, 1);

    // The playing peer is undisturbed; once it leaves, the next one is taken.
    QVERIFY(s.deliver("4:8,2[redraw|Show\r"));
    QCOMPARE(copy->core().rules().cell(4, 8), Cell::Player2);
    // The peer says it is leaving but keeps its socket open, so the count drops on the message
    // alone.
    first.send("QUIT\r");
    QTRY_COMPARE_WITH_TIMEOUT(copy->core().rules().peerCount, 0, 5000);
    ScriptedPeer next;
    QVERIFY(next.connectTo(s.port));
    QVERIFY(next.waitFor("VER\r"));
    // One for the first peer and one for this one; the two that were turned away were never logged
    // as accepted.
    QCOMPARE(lines(control<TextBox>(*copy, "StatusLogView")).count(accepted), 2);
    QCOMPARE(copy->core().rules().peerCount, 1);
    QVERIFY(first.waitDisconnected()); // the one that left is let go when the next comes
    QVERIFY(rec.boxes.shown().isEmpty());
}

// The component reports a failure of the connection itself, such as its
// send queue overflowing (10055) after it closed the connection: the session
// ends with a line. A send that would block loses nothing and changes nothing.
void SessionTest::aSocketErrorOnTheLiveSessionEndsItWithALine_data()
{
    QTest::addColumn<bool>("listening");
    QTest::addColumn<int>("error");
    // Whether the error finishes the session; the would-block row is the one that must leave it
    // running.
    QTest::addColumn<bool>("ends");
    QTest::newRow("listener, send queue full") << true << sockets::WSAENOBUFS << true;
    QTest::newRow("connector, send queue full") << false << sockets::WSAENOBUFS << true;
    QTest::newRow("connector, connection aborted") << false << sockets::WSAECONNABORTED << true;
    QTest::newRow("listener, would block") << true << sockets::WSAEWOULDBLOCK << false;
}

void SessionTest::aSocketErrorOnTheLiveSessionEndsItWithALine()
{
    QFETCH(bool, listening);
    QFETCH(int, error);
    QFETCH(bool, ends);
    SeamRecorders rec;
    Seat s;
    QVERIFY(s.asPlayer(listening ? 1 : 2));
    GameWindow &copy = *s.copy;
    if (!listening) { // player 2 moves first
        control<GlyphButton>(copy, "ColumnButton1")->click();
        QVERIFY(s.peer.waitFor("1:8,2[redraw|Show\r"));
    }
    QVERIFY(s.deliver(moveLine(4, 8, listening ? 2 : 1)));
    auto *const statusLogView = control<TextBox>(copy, "StatusLogView");
    const QStringList before = lines(statusLogView);
    auto *const network = control<sockets::SocketComponent>(copy, "Network");
    // Kept now because the component gives -1 once the session is over, and the late reset below
    // has to name the old socket.
    const int socket = network->connectedSocket();
    const QString text = sockets::SocketComponent::errorText(error);

    // Raised by hand, since a full send queue is hard to provoke on loopback. It is handled before
    // the call returns, so the log can be compared straight away.
    network->onError(socket, error, text);
    if (ends) {
        // Comparing the full log shows that the closing lines are added once and nothing else is.
        QCOMPARE(lines(statusLogView), before + sessionEndLines(copy, QStringLiteral("Connection lost: ") + text + QStringLiteral(".")));
        QCOMPARE(copy.core().rules().link, SessionLink::None);
        QCOMPARE(copy.core().rules().peerCount, 0);
        QCOMPARE(boardRows(copy), QStringList(8, QStringLiteral("........")));
        // The peer learns of the close through its own socket, so this one is waited for.
        QVERIFY(s.peer.waitDisconnected());
    } else {
        QCOMPARE(lines(statusLogView), before);
        // peerCount covers peers a listener has accepted, so it is 0 on a connector even in the
        // middle of a game.
        QCOMPARE(copy.core().rules().peerCount, listening ? 1 : 0);
        QCOMPARE(copy.core().rules().cell(4, 8), listening ? Cell::Player2 : Cell::Player1);
    }
    // A reset after the session ended is no news; while it lasts, it is.
    network->onError(socket, sockets::WSAECONNRESET,
                                   sockets::SocketComponent::errorText(sockets::WSAECONNRESET));
    // For example, the queue-full rows end the session first and the reset then shows no box,
    // while the would-block row is still in session and shows one.
    QCOMPARE(rec.boxes.shown(), ends ? QStringList() : QStringList{QStringLiteral("Error in connection:: Connection reset by peer.")});
}

QTEST_MAIN(SessionTest)
#include "tst_session.moc"
