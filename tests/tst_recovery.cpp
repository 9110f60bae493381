// Every way a session ends leaves the copy ready for the next one: the next
// peer connects, is verified and plays a whole game on fresh boards; and a
// copy closes at once in any state, its parting line opening no box.
//
// The binary doubles as the peer process (see support/peer_process.h).
#include "seams/clock.h"
#include "support/controls_of.h"
#include "support/copies.h"
#include "support/peer.h"
#include "support/peer_process.h"
#include "support/recorders.h"
#include "support/views.h"
#include "net/wire.h"
#include "sockets/socket_component.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QtTest>

#include <optional>

namespace {

// Held as bytes because the scripted peers send and compare raw bytes. A listening copy counts its
// peer as verified once this has come in; a connecting copy sends it in reply to "VER".
const QByteArray kAnswer = wire::handshakeAnswer().toLatin1();
const QString kResetBox = QStringLiteral("Error in connection:: Connection reset by peer.");

// How the first session is ended. The two Within3s ends and the listener's Drop come from a peer
// that has not answered "VER", so the copy is left with a peer it accepted but did not verify.
enum class End { Quit, QuitWithin3s, IllegalMove, IllegalMoveWithin3s, CleanClose, Reset, Kill, Drop };

// What a fresh game looks like on a copy of either role; empty when it does.
QString freshGameProblems(const GameWindow &f)
{
    // Differences are gathered instead of asserted one by one, so a failed comparison with the
    // empty string prints the whole list at once.
    QStringList problems;
    if (boardRows(f) != QStringList(8, QStringLiteral("........")))
        problems << QStringLiteral("board: ") + boardRows(f).join(QLatin1Char('/'));
    // The rules' board and the discs on screen are checked apart: a reset that cleared the one and
    // forgot the other would otherwise pass.
    if (!discsShowTheBoard(f))
        problems << QStringLiteral("discs");
    // Player 2 is the connecting copy and moves first, so a fresh game shows column buttons there
    // and hides them on the listener.
    const bool listening = f.core().rules().listening;
    if (columnButtons(f) != (listening ? QStringLiteral("hidden") : QStringLiteral("shown")))
        problems << QStringLiteral("column buttons ") + columnButtons(f);
    if (shown(f, control<GlyphButton>(f, "PlayAgainButton")))
        problems << QStringLiteral("Play Again shown");
    // Equality is the fault here: the group has to be shown exactly when this copy's own box is
    // unticked. Hidden with the box unticked is how a bombless request that outlasted its session
    // would show.
    if (shown(f, control<QGroupBox>(f, "BombsGroup")) == control<QCheckBox>(f, "BomblessBox")->isChecked())
        problems << QStringLiteral("bombs group");
    // Visibility is asked relative to the group, so a bombless copy, whose whole group is hidden,
    // can still be checked for having its three discs back.
    for (const ShapeWidget *bomb : {control<ShapeWidget>(f, "BombDisc1"), control<ShapeWidget>(f, "BombDisc2"), control<ShapeWidget>(f, "BombDisc3")})
        if (!bomb->isVisibleTo(control<QGroupBox>(f, "BombsGroup")))
            problems << bomb->objectName() + QStringLiteral(" hidden");
    if (!control<QLabel>(f, "BombsLabel")->text().endsWith(QLatin1String(": 3")))
        problems << control<QLabel>(f, "BombsLabel")->text();
    return problems.join(QStringLiteral(", "));
}

// The next peer is a real copy: it is verified and plays a game that player 2
// wins down column 3, with both boards fresh at its start.
void nextPeerPlaysAGame(GameWindow &copy, bool copyListens)
{
    // The second peer is a full copy in this same process, taking whichever role the copy under
    // test does not have.
    auto other = makeCopy();
    GameWindow &listener = copyListens ? copy : *other;
    GameWindow &connector = copyListens ? *other : copy;
    quint16 port = listeningPort(listener);
    // A listening copy must still be listening after its session ended, so its port is merely read
    // above. When the copy under test connects, the new copy has to start listening first.
    if (!copyListens)
        port = becomeListener(listener);
    // A failed check in this helper returns from the helper alone. The calling test is marked as
    // failed but runs on to its next statement.
    QVERIFY(port != 0);
    QVERIFY2(shown(connector, control<GlyphButton>(connector, "ConnectButton")), "Connect is not offered");
    connector.core().setPort(QString::number(port));
    control<QLineEdit>(connector, "HostField")->setText(QStringLiteral("127.0.0.1"));
    QVERIFY(pressShown(connector, control<GlyphButton>(connector, "ConnectButton")));
    // Both conditions are needed: the link becomes Accepted as soon as the peer is taken in, while
    // peerVerified waits for the handshake answer.
    QTRY_VERIFY_WITH_TIMEOUT(listener.core().rules().link == SessionLink::Accepted && listener.core().rules().peerVerified, 5000);
    QCOMPARE(listener.core().rules().peerCount, 1);
    // The handshake ends at different moments on the two copies. The connector's log line is
    // awaited before the boards are compared, because the fresh check expects its column buttons
    // to be shown.
    QTRY_VERIFY_WITH_TIMEOUT(lines(control<TextBox>(connector, "StatusLogView")).contains(QStringLiteral("Its your move.")), 5000);
    QCOMPARE(freshGameProblems(listener), QString());
    QCOMPARE(freshGameProblems(connector), QString());
    QCOMPARE(listener.core().rules().moveCount, 0);
    QCOMPARE(connector.core().rules().moveCount, 0);

    // Each digit is a column, the connector first: player 2 drops into 3, 3, 3, 3 and player 1
    // into 4, 4, 4 in between, so the seventh move completes the four.
    QVERIFY(playMoves(connector, listener, QStringLiteral("3434343")));
    QTRY_VERIFY_WITH_TIMEOUT(lines(control<TextBox>(connector, "StatusLogView")).contains(QStringLiteral("Player 2 has won!")), 5000);
    // The first session plays no game to its end, so a count of 1 on the copy under test comes
    // from this game.
    for (GameWindow *f : {&listener, &connector}) {
        QCOMPARE(f->core().rules().player2Wins, 1);
        QVERIFY(shown(*f, control<GlyphButton>(*f, "PlayAgainButton")));
    }
    QCOMPARE(boardRows(listener), boardRows(connector));
    other.reset(); // a connecting copy says goodbye as it closes
}

} // namespace

// Two data-driven tests. One ends a session in each listed way and gives the surviving copy a
// second peer; the other runs the copy in a child process, because only from outside can it be
// seen that a process ends.
class RecoveryTest : public QObject {
    Q_OBJECT

private slots:
    void afterEveryEndTheNextPeerPlaysOnFreshBoards_data();
    void afterEveryEndTheNextPeerPlaysOnFreshBoards();
    void closingACopyEndsItsProcessPromptlyWithoutANewBox_data();
    void closingACopyEndsItsProcessPromptlyWithoutANewBox();
};

void RecoveryTest::afterEveryEndTheNextPeerPlaysOnFreshBoards_data()
{
    QTest::addColumn<End>("end");
    QTest::addColumn<bool>("copyListens");
    // The Within3s ends are paired with the listener alone, since it is the listening copy that
    // runs the three-second check on its peer.
    QTest::newRow("listener: QUIT") << End::Quit << true;
    QTest::newRow("listener: QUIT within 3 s") << End::QuitWithin3s << true;
    QTest::newRow("listener: illegal move within 3 s") << End::IllegalMoveWithin3s << true;
    QTest::newRow("listener: clean close without QUIT") << End::CleanClose << true;
    QTest::newRow("listener: reset") << End::Reset << true;
    QTest::newRow("listener: SIGKILL of the peer process") << End::Kill << true;
    QTest::newRow("listener: the 3-s drop") << End::Drop << true;
    QTest::newRow("connector: illegal move") << End::IllegalMove << false;
    QTest::newRow("connector: clean close") << End::CleanClose << false;
    QTest::newRow("connector: reset") << End::Reset << false;
    QTest::newRow("connector: SIGKILL of the peer process") << End::Kill << false;
    QTest::newRow("connector: dropped by the 3-s check") << End::Drop << false;
}

void RecoveryTest::afterEveryEndTheNextPeerPlaysOnFreshBoards()
{
    QFETCH(End, end);
    QFETCH(bool, copyListens);
    SeamRecorders rec;
    // The listener's three seconds pass on the hand-moved clock.
    std::optional<seams::ManualClock> clock;
    // Only this row waits for the deadline, so the others keep the real clock. Being declared
    // before the copy, the manual clock is also destroyed after it.
    if (end == End::Drop && copyListens)
        clock.emplace();
    auto copy = makeCopy();
    ScriptedPeer peer;
    // Filled in the Kill rows alone: SIGKILL needs a peer with a process of its own, as the
    // scripted peer lives inside the test's process.
    std::unique_ptr<PeerProcess> process;
    // False leaves the listener's peer silent after "VER": no answer, no bombless request and no
    // moves. The connecting branch below does not read this and tests for Drop itself.
    const bool answers = end != End::QuitWithin3s && end != End::IllegalMoveWithin3s && end != End::Drop;

    // The first session, mid-game where it gets that far; the peer asks for
    // a bombless game, which must not outlast it.
    if (copyListens) {
        const quint16 port = becomeListener(*copy);
        QVERIFY(port != 0);
        if (end == End::Kill) {
            // Given a port, the child connects to it; built without one, as in the connector
            // branch, it listens and reports its port.
            process = std::make_unique<PeerProcess>(port);
            QVERIFY(process->waitForLine("connected"));
            QTRY_VERIFY_WITH_TIMEOUT(copy->core().rules().peerVerified, 5000);
        } else {
            QVERIFY(peer.connectTo(port));
            QVERIFY(peer.waitFor("VER\r"));
            if (answers) {
                // The effect of each line is awaited before the next is sent, so the first session
                // reaches a known state: verified, then bombless, then one disc from each player
                // on the bottom row.
                peer.send(kAnswer);
                QTRY_VERIFY_WITH_TIMEOUT(copy->core().rules().peerVerified, 5000);
                peer.send("BOMBLESS\r");
                QTRY_VERIFY_WITH_TIMEOUT(!shown(*copy, control<QGroupBox>(*copy, "BombsGroup")), 5000);
                peer.send(moveLine(4, 8, 2));
                QTRY_COMPARE_WITH_TIMEOUT(copy->core().rules().cell(4, 8), Cell::Player2, 5000);
                QVERIFY(pressShown(*copy, control<GlyphButton>(*copy, "ColumnButton5")));
                QVERIFY(peer.waitFor(moveLine(5, 8, 1)));
            }
        }
        // The count rises on acceptance, not on verification, so the rows with a silent peer
        // expect 1 as well.
        QCOMPARE(copy->core().rules().peerCount, 1);
    } else {
        if (end == End::Kill) {
            process = std::make_unique<PeerProcess>();
            const quint16 port = process->waitListening();
            QVERIFY(port != 0);
            connectTo(*copy, port);
            QVERIFY(process->waitForLine("verified"));
            // The copy's disc falls to row 8 of column 4 and the child answers in the same column,
            // which is why player 1's disc is awaited in row 7.
            QVERIFY(pressShown(*copy, control<GlyphButton>(*copy, "ColumnButton4")));
            QVERIFY(process->waitForLine("moved"));
            QTRY_COMPARE_WITH_TIMEOUT(copy->core().rules().cell(4, 7), Cell::Player1, 5000);
        } else {
            QVERIFY(peer.listen(0));
            connectTo(*copy, peer.port());
            QVERIFY(peer.waitConnected());
            QTRY_COMPARE_WITH_TIMEOUT(copy->core().rules().link, SessionLink::Connected, 5000);
            // In the Drop row the scripted listener keeps quiet here, and the copy stays connected
            // without having been asked for the handshake.
            if (end != End::Drop) {
                peer.send("VER\r");
                QVERIFY(peer.waitFor(kAnswer));
                peer.send("BOMBLESS\r");
                QTRY_VERIFY_WITH_TIMEOUT(!shown(*copy, control<QGroupBox>(*copy, "BombsGroup")), 5000);
                // This puts the copy's disc at column 1, row 8. The IllegalMove end relies on it:
                // the peer then claims that same cell. The peer's own move in between makes it a
                // game in progress.
                QVERIFY(pressShown(*copy, control<GlyphButton>(*copy, "ColumnButton1")));
                QVERIFY(peer.waitFor(moveLine(1, 8, 2)));
                peer.send(moveLine(2, 8, 1));
                QTRY_COMPARE_WITH_TIMEOUT(copy->core().rules().cell(2, 8), Cell::Player1, 5000);
            }
        }
    }

    // Each case only sets the end in motion; the checks after the switch wait for the copy to have
    // finished with the session.
    switch (end) {
    case End::Quit:
    case End::QuitWithin3s:
        peer.send("QUIT\r"); // and then the leaving copy's window goes
        // Waiting before the close proves that the "QUIT" line itself ended the session. Closing
        // at once would leave open which of the two did it.
        QTRY_COMPARE_WITH_TIMEOUT(copy->core().rules().peerCount, 0, 5000);
        peer.close();
        break;
    case End::IllegalMove:
        peer.send(moveLine(1, 8, 1)); // onto the copy's own disc
        break;
    case End::IllegalMoveWithin3s:
        peer.send(moveLine(4, 6, 2)); // a disc hanging over an empty cell
        break;
    case End::CleanClose:
        peer.close();
        break;
    case End::Reset:
        // Unlike close(), this ends the connection with a reset, which the copy may report in a
        // box.
        peer.abort();
        break;
    case End::Kill:
        process->kill();
        break;
    case End::Drop:
        if (!copyListens) {
            peer.send("WINDOZ HACKERZ ARE ELITE MUH BRO\r");
            // The copy must have handled the line, seen by the failed conversion it reports,
            // before the reset follows. A reset can discard bytes that were still waiting to be
            // read.
            QTRY_VERIFY_WITH_TIMEOUT(!rec.conversions.messages.isEmpty(), 5000);
            peer.abort();
        } else { // a listening copy drops its silent peer itself, three seconds after accepting it
            clock->advance(GameCore::kHandshakeCheckMs);
        }
        break;
    }
    QTRY_COMPARE_WITH_TIMEOUT(copy->core().rules().link, SessionLink::None, 5000);
    QCOMPARE(copy->core().rules().peerCount, 0);
    // A check left running would strike at the next peer, with less than three seconds left for
    // its answer.
    QVERIFY(!control<seams::OneShot>(*copy, "HandshakeTimer")->isActive());
    if (clock)
        clock->advance(GameCore::kHandshakeCheckMs); // a late deadline lowers nothing
    QCOMPARE(copy->core().rules().peerCount, 0);
    QCOMPARE(freshGameProblems(*copy), QString());
    // The role outlives the session: a listener keeps server mode ticked and its connection
    // controls hidden, a connector is offered Connect and the host field again.
    QCOMPARE(control<QCheckBox>(*copy, "ServerModeBox")->isChecked(), copyListens);
    QCOMPARE(shown(*copy, control<GlyphButton>(*copy, "ConnectButton")), !copyListens);
    QCOMPARE(shown(*copy, control<QLineEdit>(*copy, "HostField")), !copyListens);
    // Only the copy that was playing is told of a reset, once.
    for (const QString &box : rec.boxes.shown())
        QCOMPARE(box, kResetBox);
    // No box is fine too, as for a clean close. The failed conversion of the connector's Drop row
    // is recorded under rec.conversions and does not count here.
    QVERIFY(rec.boxes.shown().size() <= 1);
    // Emptied so that the check after the second session sees only boxes from that session.
    rec.boxes.clear();

    nextPeerPlaysAGame(*copy, copyListens);
    QVERIFY(rec.boxes.shown().isEmpty());
}

void RecoveryTest::closingACopyEndsItsProcessPromptlyWithoutANewBox_data()
{
    QTest::addColumn<QString>("state");
    // The number expected in the child's whole output, both before and during the close, so a box
    // opened by closing shows up as one too many.
    QTest::addColumn<int>("boxes"); // shown before the close
    QTest::newRow("listening") << QStringLiteral("listening") << 0;
    QTest::newRow("connected") << QStringLiteral("connected") << 0;
    QTest::newRow("dropped with a clean close") << QStringLiteral("closed") << 0;
    QTest::newRow("dropped with a reset, its box still open") << QStringLiteral("reset") << 1;
}

void RecoveryTest::closingACopyEndsItsProcessPromptlyWithoutANewBox()
{
    QFETCH(QString, state);
    QFETCH(int, boxes);
    ScriptedPeer host;
    std::unique_ptr<PeerProcess> copy;
    if (state == QLatin1String("listening")) {
        // Without a port the child listens, and nobody connects to it in this row.
        copy = std::make_unique<PeerProcess>();
        QVERIFY(copy->waitListening() != 0);
    } else {
        QVERIFY(host.listen(0));
        copy = std::make_unique<PeerProcess>(host.port());
        QVERIFY(copy->waitForLine("connected"));
        QVERIFY(host.waitConnected());
        host.send("VER\r");
        QVERIFY(host.waitFor(kAnswer));
        // Drops the handshake answer, so the last comparison can demand exactly "QUIT\r".
        host.received.clear();
        if (state == QLatin1String("reset")) {
            host.abort();
            // The child's report is awaited so that the close request really meets an open box.
            QVERIFY(copy->waitForLine("box Error in connection:: Connection reset by peer."));
        } else if (state == QLatin1String("closed")) {
            host.close();
            QVERIFY(copy->waitForLine("ended"));
        }
    }

    QElapsedTimer closing;
    closing.start();
    // The wait allows 5 s but the check below only 2 s, so a close that takes 3 s fails with its
    // measured time instead of a bare timeout.
    QVERIFY(copy->closeWindow(5000));
    QVERIFY2(closing.elapsed() < 2000, qPrintable(QString::number(closing.elapsed())));
    int shown = 0;
    for (const QByteArray &line : copy->output())
        if (line.startsWith("box "))
            ++shown;
    QCOMPARE(shown, boxes);
    // The other rows have no peer left, or never had one, to take a goodbye.
    if (state == QLatin1String("connected")) {
        QVERIFY(host.waitFor("QUIT\r")); // the goodbye still goes out
        QCOMPARE(host.received, QByteArray("QUIT\r"));
    }
}

// Written out in place of QTEST_MAIN because the tests start this same binary as their peer. That
// request is looked for first; a result of 0 or more is the child's exit code, a negative one
// means this is the test run itself.
int main(int argc, char **argv)
{
    const int peerCopy = runPeerCopyIfAsked(argc, argv);
    if (peerCopy >= 0)
        return peerCopy;
    QApplication app(argc, argv);
    RecoveryTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_recovery.moc"
