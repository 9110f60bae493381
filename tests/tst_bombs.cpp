// Bombs: choosing a disc, confirming (arm and pay), cancelling, and firing on
// a column, between two copies and against a scripted peer.
#include "support/controls_of.h"
#include "support/recorders.h"
#include "support/seat.h"
#include "support/sound_dir.h"
#include "support/views.h"
#include "support/positions.h"

#include <QtTest>

namespace {

// Reads only the widget's own hide flag: unlike the two-argument shown() in support/views.h, it
// takes no account of a hidden parent.
bool shown(const QWidget *widget) { return !widget->isHidden(); }

// The discs of one column, top row first: '.' white, 'B' black, 'R' red.
QString discColumn(const GameWindow &window, int column)
{
    QString out;
    for (int row = 1; row <= 8; ++row) {
        const TColor colour = disc(window, column, row)->brushColor();
        // '?' stands for any other brush colour, so a wrong one shows up in the failed comparison
        // instead of passing for an empty cell.
        out += colour == clWhite ? QLatin1Char('.') : colour == clBlack ? QLatin1Char('B') : colour == clRed ? QLatin1Char('R') : QLatin1Char('?');
    }
    return out;
}

// The Board cells of one column, top row first.
QByteArray boardColumn(const GameWindow &window, int column)
{
    // The board is stored column by column from 0, so column 3 is board[2], eight one-byte cells
    // with no terminating zero; hence the explicit length of 8. An empty cell reads as a blank
    // here, not as the '.' of discColumn().
    return QByteArray(reinterpret_cast<const char *>(window.core().rules().board[column - 1]), 8);
}

QString bombForm(int one, int two)
{
    // The receiver's own wording after a bomb line. It differs from longForm() in the spelling
    // "poins" and in the number of dashes, and the tests compare it letter for letter, so keep it
    // as it is.
    return QStringLiteral("Player 1's poins: %1 --------------- Player 2's points: %2").arg(one).arg(two);
}

ShapeWidget *bombDisc(const GameWindow &window, int bomb)
{
    return control<ShapeWidget>(window, ("BombDisc" + QByteArray::number(bomb)).constData());
}

// A mouse-down on a bomb disc is all the game listens for.
void choose(const GameWindow &window, int bomb, Qt::MouseButton button = Qt::LeftButton, QPoint at = {})
{
    QTest::mousePress(bombDisc(window, bomb), button, Qt::NoModifier, at);
}

void typeIntoPointsLine(GameWindow &window, const QString &text)
{
    auto *const pointsLine = control<TextBox>(window, "PointsLine");
    // The line already holds the points; End puts the typed text after them, and Return submits
    // the whole line.
    QTest::keyClick(pointsLine, Qt::Key_End);
    QTest::keyClicks(pointsLine, text);
    QTest::keyClick(pointsLine, Qt::Key_Return);
}

// The peer drops a black disc; returns once the copy shows it.
// The peer's move, as if this copy had just made one of its own: these tests
// fill columns, and a move out of turn would be refused.
bool peerMoves(Seat &game, int column, int row)
{
    giveTurn(game.copy->core(), TurnPhase::PeerMove);
    // The move is always player 1's, so this suits a copy set up with asConnector(). The target
    // cell must not be black yet, or the wait ends at once without the move having arrived.
    game.peer.send(moveLine(column, row, 1));
    return waitUntil([&] { return disc(*game.copy, column, row)->brushColor() == clBlack; });
}

} // namespace

// Each test builds its own recorders and windows, so no state passes from one to the next. The
// recorders are declared before the windows and therefore go last: a box or sound raised while a
// window closes is still recorded and can't block the run. A slot ending in _data supplies the
// rows for the slot of the same name.
class BombsTest : public QObject {
    Q_OBJECT

private slots:
    void aMouseDownWithAnyButtonAnywhereOnADiscChoosesIt_data();
    void aMouseDownWithAnyButtonAnywhereOnADiscChoosesIt();
    void aFiredBombClearsTheColumnOnBothCopiesAndPassesTheTurn();
    void firingSoundsFirstAndOnlyColumnOneSendsItsLineBeforeTheSound_data();
    void firingSoundsFirstAndOnlyColumnOneSendsItsLineBeforeTheSound();
    void theBombSoundPlaysOrIsReportedMissingUnlessSoundIsOff_data();
    void theBombSoundPlaysOrIsReportedMissingUnlessSoundIsOff();
    void eachConfirmedBombStepsTheLabelHidesItsDiscAndCosts5000_data();
    void eachConfirmedBombStepsTheLabelHidesItsDiscAndCosts5000();
    void aFullColumnIsClearedLikeAnyOther();
    void confirmingTwiceBeforeFiringSpendsTwoBombsButClearsOneColumn();
    void aBombArmedBeforeABomblessRequestCanStillBeFired();
    void cancelDisarmsAnArmedBombWithoutGivingAnythingBack();
    void confirmingWithoutAChosenDiscArmsNothing();
    void unlimitedBombsAreFreeHereButThePeerStillCharges();
    void aWinRefillsTheBombsAndMakesBombThreeTheChoice_data();
    void aWinRefillsTheBombsAndMakesBombThreeTheChoice();
    void unlimitedBombsSkipTheRefillAtAWin();
};

void BombsTest::aMouseDownWithAnyButtonAnywhereOnADiscChoosesIt_data()
{
    // The button travels as an int and is cast back in the test. The rows pair each of the three
    // discs with a different button, and bomb 1 comes twice.
    QTest::addColumn<int>("bomb");
    QTest::addColumn<int>("button");
    QTest::addColumn<QPoint>("at");
    QTest::newRow("left button, centre of bomb 1") << 1 << int(Qt::LeftButton) << QPoint();
    QTest::newRow("right button, centre of bomb 2") << 2 << int(Qt::RightButton) << QPoint();
    QTest::newRow("middle button, top left corner of bomb 3") << 3 << int(Qt::MiddleButton) << QPoint(0, 0);
    QTest::newRow("right button, bottom right corner of bomb 1") << 1 << int(Qt::RightButton) << QPoint(64, 16);
}

void BombsTest::aMouseDownWithAnyButtonAnywhereOnADiscChoosesIt()
{
    QFETCH(int, bomb);
    QFETCH(int, button);
    QFETCH(QPoint, at);
    SeamRecorders rec;
    auto window = makeCopy();
    QVERIFY(!shown(control<GlyphButton>(*window, "BombOkButton")));
    QVERIFY(!shown(control<GlyphButton>(*window, "BombCancelButton")));

    choose(*window, bomb, Qt::MouseButton(button), at);

    QCOMPARE(window->core().rules().bombChoice, bomb);
    QVERIFY(shown(control<GlyphButton>(*window, "BombOkButton")));
    QVERIFY(shown(control<GlyphButton>(*window, "BombCancelButton")));
    // Choosing alone arms and costs nothing.
    QVERIFY(shown(bombDisc(*window, bomb)));
    QVERIFY(!window->core().rules().bombArmed);
    // This is the starting text, with its shorter run of dashes; a payment would have rewritten
    // the line in longForm().
    QCOMPARE(control<TextBox>(*window, "PointsLine")->text(), QStringLiteral("Player 1's points: 0 --------------- Player 2's points: 0"));
    QVERIFY(rec.boxes.boxes.empty());
}

// Plays three ordinary moves, then fires from player 1's copy and follows the bomb across the
// wire. Column 4 holds a disc of its own so that the test can tell clearing one column from
// clearing the board.
void BombsTest::aFiredBombClearsTheColumnOnBothCopiesAndPassesTheTurn()
{
    SeamRecorders rec;
    SoundDir here({"missile.wav"});
    TwoCopies game;
    QVERIFY(game.start());
    GameWindow &one = *game.listener;
    GameWindow &two = *game.connector;
    QCOMPARE(columnButtons(one), QStringLiteral("hidden"));

    // Player 2 opens in column 3, player 1 answers on top, player 2 plays column 4.
    control<GlyphButton>(two, "ColumnButton3")->click();
    QTRY_COMPARE_WITH_TIMEOUT(columnButtons(one), QStringLiteral("shown"), 5000);
    control<GlyphButton>(one, "ColumnButton3")->click();
    QTRY_COMPARE_WITH_TIMEOUT(discColumn(two, 3), QStringLiteral("......BR"), 5000);
    control<GlyphButton>(two, "ColumnButton4")->click();
    QTRY_COMPARE_WITH_TIMEOUT(discColumn(one, 4), QStringLiteral(".......R"), 5000);
    QCOMPARE(boardColumn(one, 3), QByteArray("      12"));
    rec.boxes.clear();
    rec.sounds.played.clear();
    // Both copies' column 3 and turn as each sound starts: the firing copy's, then the receiver's.
    QStringList atSound;
    // The recorder serves both windows, since they share this process. Each entry reads "firing
    // copy | receiver", buttons first, then column 3 from the top: "shown ......BR" means the turn
    // is still here and both discs still stand.
    rec.sounds.whenPlayed = [&](const QString &) {
        atSound << QStringLiteral("%1 %2 | %3 %4")
                       .arg(columnButtons(one), discColumn(one, 3), columnButtons(two), discColumn(two, 3));
    };

    choose(one, 2, Qt::RightButton);
    control<GlyphButton>(one, "BombOkButton")->click();
    QCOMPARE(rec.boxes.shown(), QStringList{"NUKE: Click on the button of the row to nuke"});
    QVERIFY(one.core().rules().bombArmed);
    QVERIFY(!shown(control<ShapeWidget>(one, "BombDisc2")));
    QVERIFY(shown(control<ShapeWidget>(one, "BombDisc1")) && shown(control<ShapeWidget>(one, "BombDisc3")));
    QVERIFY(!shown(control<GlyphButton>(one, "BombOkButton")) && !shown(control<GlyphButton>(one, "BombCancelButton")));
    QCOMPARE(control<QLabel>(one, "BombsLabel")->text(), QStringLiteral("Bombs left: 2"));
    // Player 1 owns this copy, so the price comes off the first number: 0 - 5000 = -5000.
    QCOMPARE(control<TextBox>(one, "PointsLine")->text(), longForm(-5000, 0));

    control<GlyphButton>(one, "ColumnButton3")->click();

    // click() runs the handler before it returns, so the firing copy is checked without waiting.
    QVERIFY(!one.core().rules().bombArmed);
    QCOMPARE(boardColumn(one, 3), QByteArray("        "));
    QCOMPARE(discColumn(one, 3), QStringLiteral("........"));
    QCOMPARE(discColumn(one, 4), QStringLiteral(".......R"));
    QCOMPARE(boardColumn(one, 4), QByteArray("       2"));
    QCOMPARE(columnButtons(one), QStringLiteral("hidden"));
    QCOMPARE(control<TextBox>(one, "PointsLine")->text(), longForm(-5000, 0)); // firing costs nothing more
    QCOMPARE(one.core().rules().moveCount, 3);                // and counts no move

    // This needs a wait, since the receiver learns of the bomb through the socket; the checks
    // below then run at once.
    QTRY_COMPARE_WITH_TIMEOUT(control<TextBox>(two, "PointsLine")->text(), bombForm(-5000, 0), 5000);
    QCOMPARE(boardColumn(two, 3), QByteArray("        "));
    QCOMPARE(discColumn(two, 3), QStringLiteral("........"));
    QCOMPARE(discColumn(two, 4), QStringLiteral(".......R"));
    QCOMPARE(boardColumn(two, 4), QByteArray("       2"));
    QCOMPARE(columnButtons(two), QStringLiteral("shown"));
    QVERIFY(control<TextBox>(two, "StatusLogView")->toPlainText().endsWith(QLatin1String("Column: 3 was just nuked!")));
    QCOMPARE(rec.sounds.played, (QStringList{"missile.wav", "missile.wav"}));
    // The receiver's column is whitened and its turn given only after its sound.
    QCOMPARE(atSound, (QStringList{"shown ......BR | hidden ......BR", "hidden ........ | hidden ......BR"}));
    QCOMPARE(rec.boxes.shown(), QStringList{"NUKE: Click on the button of the row to nuke"});
}

void BombsTest::firingSoundsFirstAndOnlyColumnOneSendsItsLineBeforeTheSound_data()
{
    QTest::addColumn<int>("column");
    // All eight columns run, because the order of sending and sounding depends on the column
    // number.
    for (int c = 1; c <= 8; ++c)
        QTest::addRow("column %d", c) << c;
}

void BombsTest::firingSoundsFirstAndOnlyColumnOneSendsItsLineBeforeTheSound()
{
    QFETCH(int, column);
    SeamRecorders rec;
    SoundDir here({"missile.wav"});
    Seat game;
    QVERIFY(game.asConnector());
    GameWindow &copy = *game.copy;
    QVERIFY(peerMoves(game, column, 8));
    game.peer.received.clear();
    rec.sounds.played.clear();
    // What the peer has and what the window shows at the moment the sound starts.
    QByteArray receivedAtSound;
    QString buttonsAtSound;
    QString discsAtSound;
    // Runs inside the click that fires the bomb, so it catches the state between two steps of the
    // same handler.
    rec.sounds.whenPlayed = [&](const QString &) {
        // Loopback delivers at once; a short wait is only for the kernel.
        game.peer.socket()->waitForReadyRead(150);
        // For columns 2 to 8 nothing has come by now, and the buffer cleared above is still empty.
        receivedAtSound = game.peer.received;
        buttonsAtSound = columnButtons(copy);
        discsAtSound = discColumn(copy, column);
    };

    choose(copy, 1);
    control<GlyphButton>(copy, "BombOkButton")->click();
    columnButton(copy, column)->click();

    const QByteArray line = QStringLiteral("Bomb:%1\r").arg(column).toLatin1();
    QCOMPARE(rec.sounds.played, QStringList{"missile.wav"});
    QCOMPARE(receivedAtSound, column == 1 ? line : QByteArray());
    // The sound comes first; only then the turn goes and the column clears.
    QCOMPARE(buttonsAtSound, QStringLiteral("shown"));
    QCOMPARE(discsAtSound, QStringLiteral(".......B"));
    QCOMPARE(columnButtons(copy), QStringLiteral("hidden"));
    QCOMPARE(discColumn(copy, column), QStringLiteral("........"));
    // Waiting for the line and then comparing the whole buffer shows that it went out once and
    // alone.
    QVERIFY(game.peer.waitFor(line));
    QCOMPARE(game.peer.received, line);
}

void BombsTest::theBombSoundPlaysOrIsReportedMissingUnlessSoundIsOff_data()
{
    QTest::addColumn<bool>("soundOn");
    QTest::addColumn<bool>("filePresent");
    QTest::addColumn<QStringList>("played");
    QTest::addColumn<bool>("logged");
    QTest::newRow("sound on, file present") << true << true << QStringList{"missile.wav"} << false;
    QTest::newRow("sound on, file missing") << true << false << QStringList{} << true;
    QTest::newRow("sound off, file present") << false << true << QStringList{} << false;
    QTest::newRow("sound off, file missing") << false << false << QStringList{} << false;
}

void BombsTest::theBombSoundPlaysOrIsReportedMissingUnlessSoundIsOff()
{
    QFETCH(bool, soundOn);
    QFETCH(bool, filePresent);
    QFETCH(QStringList, played);
    QFETCH(bool, logged);
    SeamRecorders rec;
    // Even with no files this moves to a fresh directory, so a missile.wav lying where the tests
    // were started can't be found.
    SoundDir here(filePresent ? QStringList{"missile.wav"} : QStringList{});
    Seat game;
    QVERIFY(game.asConnector());
    GameWindow &copy = *game.copy;
    control<QCheckBox>(copy, "SoundBox")->setChecked(soundOn);
    QCOMPARE(copy.core().rules().soundOn, soundOn);
    const QString logBefore = control<TextBox>(copy, "StatusLogView")->toPlainText();

    choose(copy, 3);
    control<GlyphButton>(copy, "BombOkButton")->click();
    control<GlyphButton>(copy, "ColumnButton5")->click();

    QCOMPARE(rec.sounds.played, played);
    const QString missing = QStringLiteral("'missile.wav' does not exist!");
    QCOMPARE(control<TextBox>(copy, "StatusLogView")->toPlainText(), logged ? logBefore + QLatin1Char('\n') + missing : logBefore);
    // The bomb works all the same.
    QVERIFY(game.peer.waitFor("Bomb:5\r"));
    // Column 5 was empty before as well; what this shows is that the click dropped no red disc.
    QCOMPARE(discColumn(copy, 5), QStringLiteral("........"));
    QCOMPARE(columnButtons(copy), QStringLiteral("hidden"));
}

void BombsTest::eachConfirmedBombStepsTheLabelHidesItsDiscAndCosts5000_data()
{
    QTest::addColumn<QList<int>>("order");
    QTest::newRow("bombs 1, 2, 3") << QList<int>{1, 2, 3};
    QTest::newRow("bombs 3, 2, 1") << QList<int>{3, 2, 1};
    QTest::newRow("bombs 2, 3, 1") << QList<int>{2, 3, 1};
}

void BombsTest::eachConfirmedBombStepsTheLabelHidesItsDiscAndCosts5000()
{
    QFETCH(QList<int>, order);
    SeamRecorders rec;
    auto window = makeCopy(); // player 2
    // Indexed by how many were confirmed before, not by disc: in the order 3, 2, 1 the first
    // confirm, on disc 3, gives "Bombs left: 2".
    const QStringList labels{"Bombs left: 2", "Bombs left: 1", "Bombs left: 0"};
    // The window as the NUKE box opens: the bomb is armed and paid for by then.
    QString atBox;
    rec.boxes.whenShown = [&](const seams::MessageBoxRequest &box) {
        if (box.title != QLatin1String("NUKE"))
            return;
        atBox = QStringLiteral("%1 %2 %3 %4")
                    .arg(window->core().rules().bombArmed ? "Y" : "N", control<QLabel>(*window, "BombsLabel")->text(), control<TextBox>(*window, "PointsLine")->text())
                    .arg(shown(bombDisc(*window, window->core().rules().bombChoice)) ? "shown" : "hidden");
    };
    QSet<int> used;
    for (int i = 0; i < 3; ++i) {
        window->core().cancelBomb(); // so the box shows this confirm's arming
        // Cleared after the cancel, so that a box it may open isn't counted against this confirm.
        rec.boxes.clear();
        atBox.clear();
        choose(*window, order[i]);
        control<GlyphButton>(*window, "BombOkButton")->click();
        used.insert(order[i]);
        // For i = 1 this is "Y", "Bombs left: 1", player 2 at -5000 * 2 = -10000, and "hidden":
        // all of these changes are made before the box opens.
        QCOMPARE(atBox, QStringLiteral("Y %1 %2 hidden").arg(labels[i], longForm(0, -5000 * (i + 1))));
        QCOMPARE(control<QLabel>(*window, "BombsLabel")->text(), labels[i]);
        // Cancelling at the top of the loop brings no disc back. In the order 2, 3, 1, two turns
        // leave disc 1 alone on show.
        for (int bomb = 1; bomb <= 3; ++bomb)
            QCOMPARE(shown(bombDisc(*window, bomb)), !used.contains(bomb));
        QCOMPARE(window->core().rules().player2Points, -5000 * (i + 1));
        QCOMPARE(window->core().rules().player1Points, 0);
        QCOMPARE(control<TextBox>(*window, "PointsLine")->text(), longForm(0, -5000 * (i + 1)));
        QVERIFY(window->core().rules().bombArmed);
        QCOMPARE(rec.boxes.shown(), QStringList{"NUKE: Click on the button of the row to nuke"});
    }
}

void BombsTest::aFullColumnIsClearedLikeAnyOther()
{
    SeamRecorders rec;
    Seat game;
    QVERIFY(game.asConnector());
    GameWindow &copy = *game.copy;
    // Alternating discs fill column 1 without a win.
    for (int row = 8; row >= 1; row -= 2) {
        // The copy takes rows 8, 6, 4 and 2 and the peer the row above each, so neither colour
        // gets two in a row and the column ends as "BRBRBRBR" from the top.
        control<GlyphButton>(copy, "ColumnButton1")->click();
        QVERIFY(game.peer.waitFor(moveLine(1, row, 2)));
        QVERIFY(peerMoves(game, 1, row - 1));
    }
    QCOMPARE(discColumn(copy, 1), QStringLiteral("BRBRBRBR"));
    game.peer.received.clear();
    rec.boxes.clear();

    choose(copy, 1);
    control<GlyphButton>(copy, "BombOkButton")->click();
    control<GlyphButton>(copy, "ColumnButton1")->click();

    // The full column raises no box of its own: the armed bomb is dealt with instead of a drop.
    QCOMPARE(rec.boxes.shown(), QStringList{"NUKE: Click on the button of the row to nuke"});
    QCOMPARE(discColumn(copy, 1), QStringLiteral("........"));
    QCOMPARE(boardColumn(copy, 1), QByteArray("        "));
    QVERIFY(game.peer.waitFor("Bomb:1\r"));
    QCOMPARE(game.peer.received, QByteArray("Bomb:1\r"));
}

// Arming is a flag and not a count. Two confirms charge twice, 2 * 5000 = 10000, and use up two
// discs, yet the first shot clears the flag and leaves nothing for the next column.
void BombsTest::confirmingTwiceBeforeFiringSpendsTwoBombsButClearsOneColumn()
{
    SeamRecorders rec;
    SoundDir here({"missile.wav"});
    Seat game;
    QVERIFY(game.asConnector());
    GameWindow &copy = *game.copy;
    QVERIFY(peerMoves(game, 2, 8));
    QVERIFY(peerMoves(game, 3, 8));

    choose(copy, 1);
    control<GlyphButton>(copy, "BombOkButton")->click();
    choose(copy, 2);
    control<GlyphButton>(copy, "BombOkButton")->click();
    QCOMPARE(copy.core().rules().player2Points, -10000);
    QCOMPARE(control<TextBox>(copy, "PointsLine")->text(), longForm(0, -10000));
    QCOMPARE(control<QLabel>(copy, "BombsLabel")->text(), QStringLiteral("Bombs left: 1"));
    QVERIFY(!shown(control<ShapeWidget>(copy, "BombDisc1")) && !shown(control<ShapeWidget>(copy, "BombDisc2")) && shown(control<ShapeWidget>(copy, "BombDisc3")));

    control<GlyphButton>(copy, "ColumnButton2")->click();
    QVERIFY(game.peer.waitFor("Bomb:2\r"));
    QVERIFY(!copy.core().rules().bombArmed);
    QCOMPARE(discColumn(copy, 2), QStringLiteral("........"));
    QCOMPARE(discColumn(copy, 3), QStringLiteral(".......B"));

    // The second bomb was spent but is not armed: the next column drops a disc.
    QVERIFY(peerMoves(game, 4, 8));
    control<GlyphButton>(copy, "ColumnButton3")->click();
    // Row 7, because the peer's disc still lies in row 8 of column 3.
    QVERIFY(game.peer.waitFor(moveLine(3, 7, 2)));
    // The buffer wasn't cleared since the set-up, so it holds the whole exchange: one bomb line,
    // then one move, and no second bomb.
    QCOMPARE(game.peer.received, QByteArray("Bomb:2\r") + moveLine(3, 7, 2));
    QCOMPARE(discColumn(copy, 3), QStringLiteral("......RB"));
    QCOMPARE(copy.core().rules().player2Points, -10000);
}

void BombsTest::aBombArmedBeforeABomblessRequestCanStillBeFired()
{
    SeamRecorders rec;
    Seat game;
    QVERIFY(game.asConnector());
    GameWindow &copy = *game.copy;
    choose(copy, 2);
    control<GlyphButton>(copy, "BombOkButton")->click();

    game.peer.send("BOMBLESS\r");
    // The click must come after the request has been handled; the bomb group going away is the
    // sign of that.
    QTRY_VERIFY_WITH_TIMEOUT(control<QGroupBox>(copy, "BombsGroup")->isHidden(), 5000);
    control<GlyphButton>(copy, "ColumnButton8")->click();

    QVERIFY(game.peer.waitFor("Bomb:8\r"));
    // A bomb line and no move line: the request hides the bomb controls but leaves the arming
    // alone.
    QCOMPARE(game.peer.received, QByteArray("Bomb:8\r"));
    QVERIFY(!copy.core().rules().bombArmed);
}

void BombsTest::cancelDisarmsAnArmedBombWithoutGivingAnythingBack()
{
    SeamRecorders rec;
    Seat game;
    QVERIFY(game.asConnector());
    GameWindow &copy = *game.copy;

    choose(copy, 1);
    control<GlyphButton>(copy, "BombOkButton")->click();
    QVERIFY(copy.core().rules().bombArmed);
    // The confirm put both buttons away; choosing another disc brings them back, and Cancel with
    // them. Disc 2 itself is never confirmed, so it stays on show below and costs nothing.
    choose(copy, 2);
    control<GlyphButton>(copy, "BombCancelButton")->click();

    QVERIFY(!copy.core().rules().bombArmed);
    QCOMPARE(rec.boxes.shown(),
             (QStringList{"NUKE: Click on the button of the row to nuke", "Canceled.: canceling nuke"}));
    QVERIFY(!shown(control<GlyphButton>(copy, "BombOkButton")) && !shown(control<GlyphButton>(copy, "BombCancelButton")));
    QVERIFY(!shown(control<ShapeWidget>(copy, "BombDisc1")));
    QVERIFY(shown(control<ShapeWidget>(copy, "BombDisc2")) && shown(control<ShapeWidget>(copy, "BombDisc3")));
    QCOMPARE(copy.core().rules().player2Points, -5000);
    QCOMPARE(control<TextBox>(copy, "PointsLine")->text(), longForm(0, -5000));
    QCOMPARE(control<QLabel>(copy, "BombsLabel")->text(), QStringLiteral("Bombs left: 2"));

    // With the arming gone, the same button that would have fired drops a red disc in row 8.
    control<GlyphButton>(copy, "ColumnButton1")->click();
    QVERIFY(game.peer.waitFor(moveLine(1, 8, 2)));
    QCOMPARE(game.peer.received, moveLine(1, 8, 2));
    QCOMPARE(discColumn(copy, 1), QStringLiteral(".......R"));
}

void BombsTest::confirmingWithoutAChosenDiscArmsNothing()
{
    SeamRecorders rec;
    auto window = makeCopy();
    QCOMPARE(window->core().rules().bombChoice, 0);

    // click() reaches the button even though it is hidden until a disc is chosen, which a player's
    // mouse could not do.
    control<GlyphButton>(*window, "BombOkButton")->click();

    QVERIFY(!window->core().rules().bombArmed);
    QVERIFY(rec.boxes.boxes.empty());
    // The capital L marks the starting text; a paid bomb writes "Bombs left:" with a small one.
    QCOMPARE(control<QLabel>(*window, "BombsLabel")->text(), QStringLiteral("Bombs Left: 3"));
    QVERIFY(shown(control<ShapeWidget>(*window, "BombDisc1")) && shown(control<ShapeWidget>(*window, "BombDisc2")) && shown(control<ShapeWidget>(*window, "BombDisc3")));
    QCOMPARE(window->core().rules().player2Points, 0);
    QCOMPARE(control<TextBox>(*window, "PointsLine")->text(), QStringLiteral("Player 1's points: 0 --------------- Player 2's points: 0"));
}

// The bomb line names a column and nothing else, so the receiver can't know that the bomb was free
// and charges player 1 on its own. The two copies' totals drift apart by 5000 a round: after two
// rounds 0 here, -10000 there.
void BombsTest::unlimitedBombsAreFreeHereButThePeerStillCharges()
{
    SeamRecorders rec;
    SoundDir here({"missile.wav"});
    TwoCopies game;
    QVERIFY(game.start());
    GameWindow &one = *game.listener;
    GameWindow &two = *game.connector;
    rec.boxes.clear();
    typeIntoPointsLine(one, QStringLiteral("FIZZ"));
    QVERIFY(one.core().rules().unlimitedBombs);

    const int columns[] = {2, 6};
    for (int round = 1; round <= 2; ++round) {
        control<GlyphButton>(two, "ColumnButton1")->click();
        QTRY_COMPARE_WITH_TIMEOUT(columnButtons(one), QStringLiteral("shown"), 5000);
        rec.boxes.clear();
        choose(one, round);
        control<GlyphButton>(one, "BombOkButton")->click();
        QCOMPARE(rec.boxes.shown(), QStringList{"Cheater!: Bleh, free nuke, cheater!"});
        QCOMPARE(control<QLabel>(one, "BombsLabel")->text(), QStringLiteral("Bombs Left: -"));
        QVERIFY(shown(control<ShapeWidget>(one, "BombDisc1")) && shown(control<ShapeWidget>(one, "BombDisc2")) && shown(control<ShapeWidget>(one, "BombDisc3")));
        QVERIFY(one.core().rules().bombArmed);
        QCOMPARE(one.core().rules().player1Points, 0);

        columnButton(one, columns[round - 1])->click();
        QTRY_COMPARE_WITH_TIMEOUT(control<TextBox>(two, "PointsLine")->text(), bombForm(-5000 * round, 0), 5000);
        QCOMPARE(columnButtons(two), QStringLiteral("shown"));
    }
    QCOMPARE(control<TextBox>(one, "PointsLine")->text(), longForm(0, 0));
    QCOMPARE(two.core().rules().player1Points, -10000);
}

void BombsTest::aWinRefillsTheBombsAndMakesBombThreeTheChoice_data()
{
    QTest::addColumn<bool>("detectedHere");
    // In one case the peer announces a win of player 2; in the other player 1's fourth disc makes
    // this copy find the win and send the line itself.
    QTest::newRow("win line received from the peer") << false;
    QTest::newRow("win detected on a received move") << true;
}

void BombsTest::aWinRefillsTheBombsAndMakesBombThreeTheChoice()
{
    QFETCH(bool, detectedHere);
    SeamRecorders rec;
    Seat game;
    QVERIFY(game.asConnector());
    GameWindow &copy = *game.copy;

    choose(copy, 1);
    auto *const bombOkButton = control<GlyphButton>(copy, "BombOkButton");
    bombOkButton->click();
    choose(copy, 2); // chosen, not yet confirmed
    // Not 3, so that a choice of 3 later must come from the refill.
    QCOMPARE(copy.core().rules().bombChoice, 2);

    if (detectedHere) {
        // Three black discs in rows 8 to 6 stop one short of a win. The fourth is sent by hand, as
        // the thing to wait for is the copy's win line and not a disc.
        for (int row = 8; row >= 6; --row)
            QVERIFY(peerMoves(game, 1, row));
        giveTurn(copy.core(), TurnPhase::PeerMove);
        game.peer.send(moveLine(1, 5, 1));
        QVERIFY(game.peer.waitFor("Win:Player 1 has won!\r"));
    } else {
        // Put on the board before the line goes out, so that the copy finds four red discs behind
        // the peer's claim.
        game.ownFourOnTheBoard();
        game.peer.send("Win:Player 2 has won!\r");
    }
    // The confirm left the label at 2, so it can't match before the refill.
    QTRY_COMPARE_WITH_TIMEOUT(control<QLabel>(copy, "BombsLabel")->text(), QStringLiteral("Bombs left: 3"), 5000);
    QVERIFY(shown(control<ShapeWidget>(copy, "BombDisc1")) && shown(control<ShapeWidget>(copy, "BombDisc2")) && shown(control<ShapeWidget>(copy, "BombDisc3")));
    QCOMPARE(copy.core().rules().bombChoice, 3);
    QVERIFY(copy.core().rules().bombArmed); // the armed bomb stays armed
    // The chosen one went back with the end: OK would arm it after the game.
    QVERIFY(!shown(bombOkButton));
}

void BombsTest::unlimitedBombsSkipTheRefillAtAWin()
{
    SeamRecorders rec;
    Seat game;
    QVERIFY(game.asConnector());
    GameWindow &copy = *game.copy;
    // Spends all three, so a refill would be plain to see, and ends on disc 1 so the choice
    // differs from the 3 a refill sets.
    for (int bomb = 3; bomb >= 1; --bomb) {
        choose(copy, bomb);
        control<GlyphButton>(copy, "BombOkButton")->click();
    }
    typeIntoPointsLine(copy, QStringLiteral("FIZZ"));
    auto *const bombsLabel = control<QLabel>(copy, "BombsLabel");
    QCOMPARE(bombsLabel->text(), QStringLiteral("Bombs Left: -"));

    game.ownFourOnTheBoard();
    game.peer.send("Win:Player 2 has won!\r");
    // The rematch button marks the end of the game as handled; the discs are looked at only after
    // that, since hidden is also how they were before.
    QTRY_VERIFY_WITH_TIMEOUT(shown(control<GlyphButton>(copy, "PlayAgainButton")), 5000);
    auto *const bombDisc1 = control<ShapeWidget>(copy, "BombDisc1");
    QVERIFY(!shown(bombDisc1) && !shown(control<ShapeWidget>(copy, "BombDisc2")) && !shown(control<ShapeWidget>(copy, "BombDisc3")));
    QCOMPARE(bombsLabel->text(), QStringLiteral("Bombs Left: -"));
    QCOMPARE(copy.core().rules().bombChoice, 1); // the last disc chosen, not a refill's 3

    // The rematch shows the discs again, and from then on they are never hidden.
    control<GlyphButton>(copy, "PlayAgainButton")->click();
    QVERIFY(shown(bombDisc1) && shown(control<ShapeWidget>(copy, "BombDisc2")) && shown(control<ShapeWidget>(copy, "BombDisc3")));
    // The rematch writes a count although unlimited bombs are still on; the next confirm turns it
    // back into the dash.
    QCOMPARE(bombsLabel->text(), QStringLiteral("Bombs left: 3"));
    // The free bomb is armed before its box, the label changes only after it.
    QString atBox;
    rec.boxes.whenShown = [&](const seams::MessageBoxRequest &) {
        atBox = QLatin1String(copy.core().rules().bombArmed ? "Y" : "N") + QLatin1Char(' ') + bombsLabel->text();
    };
    // Disarms any bomb left from the loop at the start, so the "Y" in the snapshot must come from
    // this confirm.
    copy.core().cancelBomb();
    rec.boxes.clear();
    choose(copy, 1);
    control<GlyphButton>(copy, "BombOkButton")->click();
    QCOMPARE(rec.boxes.shown(), QStringList{"Cheater!: Bleh, free nuke, cheater!"});
    QCOMPARE(atBox, QStringLiteral("Y Bombs left: 3"));
    QVERIFY(shown(bombDisc1));
    QCOMPARE(bombsLabel->text(), QStringLiteral("Bombs Left: -"));
}

// Builds main() with a QApplication, which the widgets need. The moc output is included below
// because the Q_OBJECT class is declared in this .cpp file and not in a header.
QTEST_MAIN(BombsTest)
#include "tst_bombs.moc"
