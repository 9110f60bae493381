// "&Play Again" and a received "AGAIN": both copies start a new game with
// player 2 to move, over real loopback connections.
#include "app/colors.h"
#include "sockets/socket_component.h"
#include "support/controls_of.h"
#include "support/recorders.h"
#include "support/seat.h"
#include "support/views.h"
#include "support/positions.h"

#include <QtTest>

namespace {

// Takes the window alone, unlike the two-argument helper for a widget. The window has to be on
// screen because isVisible(), asked of the Play Again buttons below, is false for a child of an
// unshown window.
bool shown(GameWindow &copy)
{
    copy.show();
    return QTest::qWaitForWindowExposed(&copy);
}

// Everything a new game starts with, whatever the role; returns what differs.
QString freshGameProblems(const GameWindow &copy)
{
    // Returned as one text, so that a failed comparison with the empty string names each
    // difference together.
    QStringList problems;
    // Columns and rows count from 1, with row 8 at the bottom. Rules and disc colour are tested
    // side by side, so a reset that reaches just one of them is caught.
    for (int c = 1; c <= 8; ++c)
        for (int r = 1; r <= 8; ++r) {
            if (copy.core().rules().cell(c, r) != Cell::Empty)
                problems << QString("cell %1,%2 is not empty").arg(c).arg(r);
            if (disc(copy, c, r)->brushColor() != clWhite)
                problems << QString("disc %1,%2 is not white").arg(c).arg(r);
        }
    // isHidden() reads the widget's own state and not its parents', so a disc used up in the last
    // game is found even if the window is not on screen.
    for (ShapeWidget *bomb : {control<ShapeWidget>(copy, "BombDisc1"), control<ShapeWidget>(copy, "BombDisc2"), control<ShapeWidget>(copy, "BombDisc3")})
        if (bomb->isHidden())
            problems << bomb->objectName() + " is hidden";
    if (control<QLabel>(copy, "BombsLabel")->text() != QLatin1String("Bombs left: 3"))
        problems << "bombs label reads " + control<QLabel>(copy, "BombsLabel")->text();
    if (!control<GlyphButton>(copy, "PlayAgainButton")->isHidden())
        problems << "Play Again is shown";
    // The copy that does not listen is player 2, who opens each new game, so the buttons depend on
    // the role and not on who won or who asked for the rematch.
    const bool player2 = !copy.core().rules().listening;
    if (columnButtons(copy) != (player2 ? QLatin1String("shown") : QLatin1String("hidden")))
        problems << (player2 ? "player 2 lacks its column buttons" : "player 1 holds column buttons");
    if (copy.core().rules().moveCount != 0)
        problems << QString("MoveCount is %1").arg(copy.core().rules().moveCount);
    return problems.join("; ");
}

// Seats the copy as the player, on screen.
bool seat(Seat &t, int player)
{
    // The order matters: the window is shown only once the copy has been seated.
    return t.asPlayer(player) && shown(*t.copy);
}

// Whatever a copy sent before this marker reached the peer ahead of it.
void sendMarker(GameWindow &copy)
{
    // Sent through the copy's own connection, so it queues behind whatever the copy has already
    // sent. It needs no CR, since the scripted peer compares raw bytes.
    control<sockets::SocketComponent>(copy, "Network")->send(QStringLiteral("marker"));
}

// One move of a real game: the mover presses, the other copy has received it.
bool move(GameWindow &mover, GameWindow &other, int column)
{
    // Read before the press, because a count taken afterwards might already include the move, and
    // the wait would then be for one more that does not come.
    const int before = other.core().rules().moveCount;
    return press(columnButton(mover, column))
        && waitUntil([&] { return other.core().rules().moveCount == before + 1; });
}

} // namespace

// The first test plays a real game between two copies; the others seat one copy opposite a
// scripted peer, where the exact bytes sent can be compared.
class RematchTest : public QObject {
    Q_OBJECT

private slots:
    void playAgainAfterAWinStartsANewGameOnBothCopies_data()
    {
        QTest::addColumn<int>("presser");
        QTest::newRow("player 1 presses") << 1;
        QTest::newRow("player 2 presses") << 2;
    }

    void playAgainAfterAWinStartsANewGameOnBothCopies()
    {
        QFETCH(int, presser);
        SeamRecorders rec;
        TwoCopies copies;
        QVERIFY(copies.start());
        GameWindow &one = *copies.listener;
        GameWindow &two = *copies.connector;
        QVERIFY(shown(one) && shown(two));
        // Unlimited bombs: the win refills nothing, so only the rematch can bring them back.
        for (GameWindow *copy : {&one, &two}) {
            // The second disc used up, then the cheat.
            copy->core().chooseBomb(2);
            // Armed and cancelled again, so the disc is spent but no bomb is pending, and the
            // column presses below drop discs.
            copy->core().armBomb();
            copy->core().cancelBomb();
            copy->core().enterPointsLine(QStringLiteral("FIZZ"));
        }
        // Boxes raised by the preparation are forgotten, so the final check covers the game and
        // the rematch alone.
        rec.boxes.clear();

        // Player 2 wins down column 1 in seven moves.
        for (int i = 0; i < 3; ++i) {
            QVERIFY(move(two, one, 1));
            QVERIFY(move(one, two, 2));
        }
        // The loop made six moves, three by each player. This seventh is player 2's fourth disc in
        // column 1, filling rows 8 to 5.
        QVERIFY(move(two, one, 1));
        QTRY_VERIFY_WITH_TIMEOUT(
            control<GlyphButton>(one, "PlayAgainButton")->isVisible() && control<GlyphButton>(two, "PlayAgainButton")->isVisible(), 5000);
        QCOMPARE(one.core().rules().moveCount, 7);
        QCOMPARE(two.core().rules().moveCount, 7);
        // Each copy credited its own player with the win.
        const QString points[] = {control<TextBox>(one, "PointsLine")->toPlainText(), control<TextBox>(two, "PointsLine")->toPlainText()};

        // Whichever side presses, the same checks follow; pressing and receiving differ only in
        // when the new game is there.
        GameWindow &pressing = presser == 1 ? one : two;
        GameWindow &receiving = presser == 1 ? two : one;
        QVERIFY(press(control<GlyphButton>(pressing, "PlayAgainButton")));
        // Checked without waiting: the pressing copy resets itself during the press and does not
        // depend on a reply.
        QCOMPARE(freshGameProblems(pressing), QString());
        // The whole text is compared, so this also shows that the lines of the finished game were
        // cleared.
        QCOMPARE(control<TextBox>(pressing, "StatusLogView")->toPlainText(), QString("Playing Again, get ready!"));
        // The finished game's count, 7, is kept here while moveCount goes back to 0.
        QCOMPARE(pressing.core().rules().lastGameMoves, 7);
        QVERIFY(!pressing.core().rules().peerQuit);

        // The receiving copy resets when "AGAIN" arrives, so this has to wait. The checks after it
        // do not, which requires the rest of the reset to be complete by the time the line is
        // seen.
        QTRY_COMPARE_WITH_TIMEOUT(control<TextBox>(receiving, "StatusLogView")->toPlainText(), QString("Playing Again, get ready!"), 5000);
        QCOMPARE(freshGameProblems(receiving), QString());
        QCOMPARE(receiving.core().rules().lastGameMoves, 7);
        QVERIFY(!receiving.core().rules().peerQuit); // only the pressing routine touches it

        // Points and wins carry over; the game resumes with player 2.
        QCOMPARE(control<TextBox>(one, "PointsLine")->toPlainText(), points[0]);
        QCOMPARE(control<TextBox>(two, "PointsLine")->toPlainText(), points[1]);
        for (GameWindow *copy : {&one, &two}) {
            QCOMPARE(copy->core().rules().player2Wins, 1);
            QVERIFY(!copy->core().rules().bombArmed);
        }
        // A disc landing on row 8 of column 5 and the buttons passing to player 1 show that the
        // new game can be played, not just that it looks fresh.
        QVERIFY(move(two, one, 5));
        QCOMPARE(one.core().rules().cell(5, 8), Cell::Player2);
        QCOMPARE(columnButtons(one), QStringLiteral("shown"));
        QCOMPARE(rec.boxes.shown(), QStringList());
    }

    void playAgainSendsExactlyAgainOnce_data()
    {
        QTest::addColumn<int>("player");
        QTest::newRow("player 1") << 1;
        QTest::newRow("player 2") << 2;
    }

    void playAgainSendsExactlyAgainOnce()
    {
        QFETCH(int, player);
        SeamRecorders rec;
        Seat t;
        QVERIFY(seat(t, player));
        // No game is played in this test, so the button is brought up by hand to be pressed.
        control<GlyphButton>(*t.copy, "PlayAgainButton")->show(); // as at the end of a game

        QVERIFY(press(control<GlyphButton>(*t.copy, "PlayAgainButton")));
        sendMarker(*t.copy);

        // One comparison covers both content and number: a second "AGAIN" or any other line would
        // stand before the marker and make the bytes differ.
        QTRY_COMPARE_WITH_TIMEOUT(t.peer.received, QByteArray("AGAIN\rmarker"), 5000);
        QCOMPARE(freshGameProblems(*t.copy), QString());
    }

    void aReceivedAgainResetsAndIsAnsweredByNothing_data()
    {
        QTest::addColumn<int>("player");
        QTest::newRow("player 1") << 1;
        QTest::newRow("player 2") << 2;
    }

    void aReceivedAgainResetsAndIsAnsweredByNothing()
    {
        QFETCH(int, player);
        SeamRecorders rec;
        Seat t;
        QVERIFY(seat(t, player));
        // Without this phase the copy would refuse the "AGAIN" as a move out of turn and drop the
        // peer.
        giveTurn(t.copy->core(), TurnPhase::GameOver); // as at the end of a game
        control<GlyphButton>(*t.copy, "PlayAgainButton")->show();

        t.peer.send("AGAIN\r");
        QTRY_COMPARE_WITH_TIMEOUT(control<TextBox>(*t.copy, "StatusLogView")->toPlainText(), QString("Playing Again, get ready!"), 5000);
        // Sent after the reset has been seen, so an answer to "AGAIN" would already be ahead of it
        // and the peer would hold more than the marker.
        sendMarker(*t.copy);

        QTRY_COMPARE_WITH_TIMEOUT(t.peer.received, QByteArray("marker"), 5000);
        QCOMPARE(freshGameProblems(*t.copy), QString());
        QVERIFY(!t.copy->core().rules().peerQuit);
    }

    // A losing peer must not end a game in play at will: "AGAIN" then is
    // refused as a move out of turn is, and the board it would have cleared
    // goes with the session.
    void anAgainInTheMiddleOfAGameIsRefusedAsAMoveOutOfTurn()
    {
        SeamRecorders rec;
        Seat t;
        QVERIFY(seat(t, 1));
        // Player 2's disc in column 3, row 8. The buttons appearing on the copy mean the game is
        // in play and it is player 1's turn.
        t.peer.send("3:8,2[redraw|Show\r");
        QTRY_COMPARE_WITH_TIMEOUT(columnButtons(*t.copy), QStringLiteral("shown"), 5000);
        QCOMPARE(disc(*t.copy, 3, 8)->brushColor(), clRed);

        t.peer.send("AGAIN\r");
        QVERIFY(t.peer.waitDisconnected());
        // The parting line may or may not arrive before the disconnection, so both are accepted; a
        // part of it, or anything more, fails.
        QVERIFY2(t.peer.received.isEmpty() || t.peer.received == "Hackers not welcome.\r", t.peer.received.constData());
        QVERIFY(lines(control<TextBox>(*t.copy, "StatusLogView"))
                    .contains(QStringLiteral("The player who we connected to was found to be a hacker, discarded.")));
        QVERIFY(!lines(control<TextBox>(*t.copy, "StatusLogView")).contains(QStringLiteral("Playing Again, get ready!")));
        // A rematch would have stored the one move made so far. The 0 shows that the refused
        // "AGAIN" did not go through that path.
        QCOMPARE(t.copy->core().rules().lastGameMoves, 0);
    }

    void thePeerQuittingResetsSilentlyAndKeepsTheLog()
    {
        SeamRecorders rec;
        Seat t;
        QVERIFY(seat(t, 1));
        // Three moves in turn, each awaited before the next: 3:8 by player 2, 4:8 by player 1,
        // then 3:7 on top of the first. The game is left unfinished with a count of 3.
        t.peer.send("3:8,2[redraw|Show\r");
        QTRY_COMPARE_WITH_TIMEOUT(columnButtons(*t.copy), QStringLiteral("shown"), 5000);
        QVERIFY(press(control<GlyphButton>(*t.copy, "ColumnButton4")));
        QTRY_COMPARE_WITH_TIMEOUT(t.peer.received, QByteArray("4:8,1[redraw|Show\r"), 5000);
        t.peer.send("3:7,2[redraw|Show\r");
        QTRY_COMPARE_WITH_TIMEOUT(t.copy->core().rules().moveCount, 3, 5000);
        // Taken after the last move and before "QUIT", as the base for the comparison below.
        const QStringList log = lines(control<TextBox>(*t.copy, "StatusLogView"));
        QVERIFY(log.contains("Session Accepted, online."));
        t.peer.received.clear();

        t.peer.send("QUIT\r");
        QTRY_VERIFY_WITH_TIMEOUT(!t.copy->core().rules().peerQuit, 5000);

        // Nothing goes back before the copy closes the leaving peer's connection.
        QVERIFY(t.peer.waitDisconnected());
        QCOMPARE(t.peer.received, QByteArray());
        // The old lines must still be there with the session's end added behind them, whereas a
        // rematch replaces the whole log by its single line.
        QCOMPARE(lines(control<TextBox>(*t.copy, "StatusLogView")), log + sessionEndLines(*t.copy, "The opponent has left the game."));
        QCOMPARE(freshGameProblems(*t.copy), QString());
        // An abandoned game is counted like a finished one: its three moves move over here as the
        // board is cleared.
        QCOMPARE(t.copy->core().rules().lastGameMoves, 3);
        QCOMPARE(t.copy->core().rules().peerCount, 0);
        QCOMPARE(rec.boxes.shown(), QStringList());
    }

    // The armed bomb has to survive both ways into a new game, pressed and received. The unlimited
    // row arms through a different box and is tried with the button alone.
    void anArmedBombStaysArmedThroughTheRematch_data()
    {
        QTest::addColumn<bool>("received");  // the rematch came as "AGAIN" from the peer
        QTest::addColumn<bool>("unlimited");
        QTest::addColumn<QString>("armedBox");
        QTest::newRow("Play Again pressed") << false << false << "NUKE: Click on the button of the row to nuke";
        QTest::newRow("AGAIN received") << true << false << "NUKE: Click on the button of the row to nuke";
        QTest::newRow("unlimited bombs, Play Again pressed") << false << true << "Cheater!: Bleh, free nuke, cheater!";
    }

    void anArmedBombStaysArmedThroughTheRematch()
    {
        QFETCH(bool, received);
        QFETCH(bool, unlimited);
        QFETCH(QString, armedBox);
        SeamRecorders rec;
        Seat t;
        // Player 2 opens the new game, so a column can be pressed straight after the rematch
        // without a move from the peer.
        QVERIFY(seat(t, 2));
        if (unlimited) {
            t.copy->core().enterPointsLine(QStringLiteral("FIZZ"));
            rec.boxes.clear();
        }
        // Pressing the disc picks the bomb and the OK button arms it, which opens the one box
        // expected below.
        QTest::mousePress(control<ShapeWidget>(*t.copy, "BombDisc1"), Qt::LeftButton);
        QVERIFY(press(control<GlyphButton>(*t.copy, "BombOkButton")));
        QCOMPARE(rec.boxes.shown(), QStringList{armedBox});
        QVERIFY(t.copy->core().rules().bombArmed);
        // Remembered rather than written out as a number: the test asks that the rematch leaves
        // the choice alone, whatever arming set it to.
        const int choice = t.copy->core().rules().bombChoice;

        if (received) {
            giveTurn(t.copy->core(), TurnPhase::GameOver); // as at the end of a game
            t.peer.send("AGAIN\r");
            QTRY_COMPARE_WITH_TIMEOUT(control<TextBox>(*t.copy, "StatusLogView")->toPlainText(), QString("Playing Again, get ready!"), 5000);
        } else {
            control<GlyphButton>(*t.copy, "PlayAgainButton")->show();
            QVERIFY(press(control<GlyphButton>(*t.copy, "PlayAgainButton")));
            QTRY_COMPARE_WITH_TIMEOUT(t.peer.received, QByteArray("AGAIN\r"), 5000);
        }
        // The bomb supply is back to three discs and "Bombs left: 3" even though one bomb is still
        // armed from the game before.
        QCOMPARE(freshGameProblems(*t.copy), QString());
        QVERIFY(t.copy->core().rules().bombArmed);
        QCOMPARE(t.copy->core().rules().bombChoice, choice);
        // In the rows that press the button this holds the "AGAIN" just sent, which must not mix
        // with the bomb line compared next.
        t.peer.received.clear();

        // The first column pressed in the new game fires the bomb instead of dropping.
        QVERIFY(press(control<GlyphButton>(*t.copy, "ColumnButton3")));
        // The column pressed becomes the bomb's target, 3. An exact match also rules out a move
        // line such as "3:8,2[redraw|Show\r" going out with it.
        QTRY_COMPARE_WITH_TIMEOUT(t.peer.received, QByteArray("Bomb:3\r"), 5000);
        QCOMPARE(t.copy->core().rules().cell(3, 8), Cell::Empty);
        // Firing uses up the arming, so a later press would drop a disc again.
        QVERIFY(!t.copy->core().rules().bombArmed);
    }
};

QTEST_MAIN(RematchTest)
#include "tst_rematch.moc"
