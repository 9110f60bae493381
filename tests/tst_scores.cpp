// The points line with its two cheat codes, and the statistics block, on a
// copy connected over loopback to a scripted peer and between two copies.
#include "support/controls_of.h"
#include "support/recorders.h"
#include "support/seat.h"
#include "support/views.h"
#include "support/positions.h"

#include <QtTest>

#include <limits>

namespace {

// The points line as it stands before a point is scored. The row without Enter appends its typed
// code to this text, and the statistics test expects the line unchanged.
const QString startText = QStringLiteral("Player 1's points: 0 --------------- Player 2's points: 0");

// Builds the block in the order the log shows it, with games as the shared "out of" figure. For
// example (0, 1, 1, 3, 0) gives "*Wins: 0 out of 1", then "*Wins: 1 out of 1", 3 moves for the
// last game and 0 for this one.
QStringList statisticsBlock(int player1Wins, int player2Wins, int games, int lastGame, int thisGame)
{
    return {
        QStringLiteral("************************"),
        QStringLiteral("*Player one:           *"),
        QStringLiteral("*Wins: %1 out of %2").arg(player1Wins).arg(games),
        QStringLiteral("*Player two:           *"),
        QStringLiteral("*Wins: %1 out of %2").arg(player2Wins).arg(games),
        QStringLiteral("************************"),
        QStringLiteral("*Last game won in: %1 moves").arg(lastGame),
        QStringLiteral("*This game has gone: %1 moves").arg(thisGame),
    };
}

// Closing the copy sends "QUIT" + CR: everything before it is what the copy sent.
QByteArray sentUntilClosed(Seat &game)
{
    // This destroys the window, so references and widget pointers taken from it are dead
    // afterwards: call this helper last. If "QUIT" never comes, the bytes so far are returned and
    // the caller's comparison fails.
    game.copy.reset();
    game.peer.waitFor("QUIT\r");
    return game.peer.received;
}

// Player 2 opens in column 2 and the peer answers on top: two moves made.
bool openInColumnTwo(Seat &game)
{
    // The move line must reach the peer before the answer goes out, otherwise the two moves could
    // cross. The opening lands in row 8, so the reply in the same column belongs in row 7.
    control<GlyphButton>(*game.copy, "ColumnButton2")->click();
    if (!game.peer.waitFor(moveLine(2, 8, 2)))
        return false;
    game.peer.send(moveLine(2, 7, 1));
    // The answer arrives through the event loop, so the count is polled. It covers both players:
    // one own move and one from the peer.
    return waitUntil([&] { return game.copy->core().rules().moveCount == 2; });
}

} // namespace

// Drives the real window through key presses and clicks, then compares three views of the result:
// the rules' state, the widget texts and the bytes the peer received. Most tests seat the copy as
// connector, which makes it player 2, so its own points are player2Points. SeamRecorders stands in
// for modal boxes, which would otherwise block the test, and is created before the window in each
// test.
class ScoresTest : public QObject {
    Q_OBJECT

private slots:
    void enterInThePointsLineRunsAtMostOneCheatAndRewritesTheLine_data();
    void enterInThePointsLineRunsAtMostOneCheatAndRewritesTheLine();
    void thePointsCheatCountsOnBothCopies();
    void pointsWrapAtTheEdgesOfThirtyTwoBits();
    void theStatisticsBlockBeforeAnyWin();
    void theStatisticsBlockAfterARematch();
};

void ScoresTest::enterInThePointsLineRunsAtMostOneCheatAndRewritesTheLine_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("enter");
    // Each entry is a box's title and text joined by ": ", in the order shown.
    QTest::addColumn<QStringList>("boxes");
    QTest::addColumn<int>("ownPoints");
    // "Y" stands for true and an empty string for false; the test turns it into a bool when
    // comparing.
    QTest::addColumn<QString>("unlimited");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QByteArray>("sent");
    QTest::addColumn<QString>("lineAfter");

    const QStringList points{"Cheater!: Incremented Points"};
    const QStringList bombs{"Cheat up: You've got yerself unlimited bombs, foo"};
    QTest::newRow("the points cheat")
        << "PLENTY" << true << points << 10000 << "" << "Bombs Left: 3" << QByteArray("points\r") << longForm(0, 10000);
    // The sent column is empty: the peer is not told about unlimited bombs. The label swaps its
    // count for a dash.
    QTest::newRow("the unlimited-bomb cheat")
        << "FIZZ" << true << bombs << 0 << "Y" << "Bombs Left: -" << QByteArray() << longForm(0, 0);
    // FIZZ comes first in the text, yet the points cheat wins and the bombs stay limited at 3.
    QTest::newRow("both codes: only the points cheat acts")
        << "FIZZ PLENTY" << true << points << 10000 << "" << "Bombs Left: 3" << QByteArray("points\r") << longForm(0, 10000);
    QTest::newRow("lower case: no cheat acts")
        << "plenty fizz" << true << QStringList{} << 0 << "" << "Bombs Left: 3" << QByteArray() << longForm(0, 0);
    QTest::newRow("other text is replaced by the long form")
        << "hello" << true << QStringList{} << 0 << "" << "Bombs Left: 3" << QByteArray() << longForm(0, 0);
    QTest::newRow("a code typed without Enter does nothing")
        << "PLENTY" << false << QStringList{} << 0 << "" << "Bombs Left: 3" << QByteArray() << startText + "PLENTY";
}

void ScoresTest::enterInThePointsLineRunsAtMostOneCheatAndRewritesTheLine()
{
    QFETCH(QString, typed);
    QFETCH(bool, enter);
    QFETCH(QStringList, boxes);
    QFETCH(int, ownPoints);
    QFETCH(QString, unlimited);
    QFETCH(QString, label);
    QFETCH(QByteArray, sent);
    QFETCH(QString, lineAfter);
    SeamRecorders rec;
    Seat game;
    QVERIFY(game.asConnector());
    // Drops whatever was shown while connecting, so the comparison below sees just the boxes
    // caused by typing.
    rec.boxes.clear();
    // What the scripted peer had received when each box opened.
    QByteArray receivedAtBox;
    // Runs while the box is being shown, before the handler that opened it can go on. If "points"
    // had been sent first, it would turn up in this snapshot.
    rec.boxes.whenShown = [&](const seams::MessageBoxRequest &) {
        // Loopback delivers at once; a short wait is only for the kernel.
        game.peer.socket()->waitForReadyRead(100);
        receivedAtBox = game.peer.received;
    };
    GameWindow &copy = *game.copy;

    auto *const pointsLine = control<TextBox>(copy, "PointsLine");
    QTest::keyClick(pointsLine, Qt::Key_End); // after the existing text
    QTest::keyClicks(pointsLine, typed);
    if (enter)
        QTest::keyClick(pointsLine, Qt::Key_Return);

    QCOMPARE(rec.boxes.shown(), boxes);
    QCOMPARE(receivedAtBox, QByteArray()); // nothing leaves before the box is closed
    QCOMPARE(copy.core().rules().player2Points, ownPoints);
    QCOMPARE(copy.core().rules().player1Points, 0);
    QCOMPARE(copy.core().rules().unlimitedBombs, unlimited == QLatin1String("Y"));
    QCOMPARE(control<QLabel>(copy, "BombsLabel")->text(), label);
    QCOMPARE(pointsLine->toPlainText(), lineAfter);
    // Comparing the whole stream also proves that nothing extra was sent. It has to be the last
    // check because it destroys the copy.
    QCOMPARE(sentUntilClosed(game), sent + "QUIT\r");
}

// The listener is player 1, so its cheat must raise player1Points on both sides and leave player 2
// at 0.
void ScoresTest::thePointsCheatCountsOnBothCopies()
{
    SeamRecorders rec;
    TwoCopies game;
    QVERIFY(game.start());
    GameWindow &one = *game.listener;
    GameWindow &two = *game.connector;
    rec.boxes.clear();

    auto *const pointsLine = control<TextBox>(one, "PointsLine");
    QTest::keyClick(pointsLine, Qt::Key_End);
    QTest::keyClicks(pointsLine, QStringLiteral("PLENTY"));
    QTest::keyClick(pointsLine, Qt::Key_Return);

    QCOMPARE(rec.boxes.shown(), QStringList{"Cheater!: Incremented Points"});
    QCOMPARE(pointsLine->toPlainText(), longForm(10000, 0));
    // The points cross a real socket, so the other window is polled for up to 5 seconds. Once its
    // line has changed, the rules can be compared directly.
    QTRY_COMPARE_WITH_TIMEOUT(control<TextBox>(two, "PointsLine")->toPlainText(),
                              QStringLiteral("Player 1's points: 10000 --------------- Player 2's points: 0"), 5000);
    QCOMPARE(two.core().rules().player1Points, 10000);
    QCOMPARE(two.core().rules().player2Points, 0);
}

void ScoresTest::pointsWrapAtTheEdgesOfThirtyTwoBits()
{
    SeamRecorders rec;
    Seat game;
    QVERIFY(game.asConnector());
    GameWindow &copy = *game.copy;
    const int top = std::numeric_limits<int>::max();
    const int bottom = std::numeric_limits<int>::min();

    // Adding 10000 to 2147478648 passes the largest int by 5001 and comes round to -2147478648,
    // which is bottom + 5000.
    setPoints(copy.core(), 0, top - 4999);
    auto *const pointsLine = control<TextBox>(copy, "PointsLine");
    QTest::keyClicks(pointsLine, QStringLiteral("PLENTY"));
    QTest::keyClick(pointsLine, Qt::Key_Return);
    QCOMPARE(copy.core().rules().player2Points, bottom + 5000);
    QCOMPARE(pointsLine->toPlainText(), longForm(0, bottom + 5000));

    // The opposite edge: a bomb costs 5000 points, so -2147482648 falls below the smallest int and
    // comes round to 2147479648, which is top - 3999.
    setPoints(copy.core(), 0, bottom + 1000);
    QTest::mousePress(control<ShapeWidget>(copy, "BombDisc1"), Qt::LeftButton);
    control<GlyphButton>(copy, "BombOkButton")->click();
    QCOMPARE(copy.core().rules().player2Points, top - 3999);
    QCOMPARE(pointsLine->toPlainText(), longForm(0, top - 3999));
}

void ScoresTest::theStatisticsBlockBeforeAnyWin()
{
    SeamRecorders rec;
    Seat game;
    QVERIFY(game.asConnector());
    GameWindow &copy = *game.copy;
    QVERIFY(openInColumnTwo(game));
    // Taken after both moves are logged, so the block is the sole difference the click may make.
    const QString logBefore = control<TextBox>(copy, "StatusLogView")->toPlainText();

    control<GlyphButton>(copy, "StatsButton")->click();

    QCOMPARE(control<TextBox>(copy, "StatusLogView")->toPlainText(), logBefore + QLatin1Char('\n') + statisticsBlock(0, 0, 0, 0, 2).join('\n'));
    QCOMPARE(control<TextBox>(copy, "PointsLine")->toPlainText(), startText);
    QVERIFY(rec.boxes.boxes.empty());
}

// Player 2 makes moves one and three and the peer makes move two, which gives the 3 moves reported
// for the finished game.
void ScoresTest::theStatisticsBlockAfterARematch()
{
    SeamRecorders rec;
    Seat game;
    QVERIFY(game.asConnector());
    GameWindow &copy = *game.copy;
    QVERIFY(openInColumnTwo(game));
    control<GlyphButton>(copy, "ColumnButton3")->click();
    QVERIFY(game.peer.waitFor(moveLine(3, 8, 2)));
    game.ownFourOnTheBoard();
    game.peer.send("Win:Player 2 has won!\r");
    // isHidden() asks about the button's own state, so the answer does not depend on whether its
    // window is on screen.
    QTRY_VERIFY_WITH_TIMEOUT(!control<GlyphButton>(copy, "PlayAgainButton")->isHidden(), 5000);

    control<GlyphButton>(copy, "PlayAgainButton")->click();
    control<GlyphButton>(copy, "StatsButton")->click();

    // The whole log is compared: starting again has wiped the earlier lines, moved the count of 3
    // to the last game and reset this game to 0.
    QCOMPARE(control<TextBox>(copy, "StatusLogView")->toPlainText().split(QLatin1Char('\n')),
             QStringList{"Playing Again, get ready!"} + statisticsBlock(0, 1, 1, 3, 0));
}

QTEST_MAIN(ScoresTest)
#include "tst_scores.moc"
