// A disc dropped on this copy: what the column buttons and the Move routine
// do on the window, and the bytes a scripted peer sees.
#include "app/colors.h"
#include "net/wire.h"
#include "support/controls_of.h"
#include "support/recorders.h"
#include "support/seat.h"
#include "support/sound_dir.h"
#include "support/views.h"
#include "support/positions.h"

#include <QtTest>

#include <optional>

namespace {

// Seats the copy as the player, on screen; player 1 gets the turn as if
// player 2 had just moved.
bool seat(Seat &t, int player)
{
    // A failed seating stops here, and the callers' QVERIFY ends the test before a column is
    // pressed.
    if (!t.asPlayer(player))
        return false;
    // Only player 1 is handed the turn. Player 2 can press a column straight after the seating, as
    // the tests below do with no further step.
    if (player == 1)
        giveTurn(t.copy->core(), TurnPhase::OwnMove);
    t.copy->show();
    // The result is false when the window has not come up in time. Without the wait a test could
    // press a button on a window that is not on screen yet.
    return QTest::qWaitForWindowExposed(t.copy.get());
}

// Fills cells of the board and their discs together, as moves would have.
void place(GameWindow &copy, int column, int row, char player)
{
    // The player is given as the cell's character, '1' or '2'. A test that wants a cell left free
    // passes a space to placeCell itself.
    placeCell(copy.core(), column, row, player);
}

// Reads the brushes column by column, row 1 first, into a list of 64 entries. Two such lists taken
// before and after a press compare equal only if no disc changed its colour.
QList<TColor> discColours(const GameWindow &copy)
{
    QList<TColor> colours;
    for (int c = 1; c <= 8; ++c)
        for (int r = 1; r <= 8; ++r)
            colours << disc(copy, c, r)->brushColor();
    return colours;
}

// What the drop sound saw when it started: the bytes already at the peer
// and the state of the window at that moment.
struct AtSound {
    // The move count starts at -1 while the tests expect 0 at the sound, so a sound that did not
    // play cannot pass for one that did.
    QByteArray peerHad;
    TColor disc = -1;
    Cell cell = Cell::Empty;
    int moveCount = -1;
};

} // namespace

// Most tests seat a copy opposite a scripted peer, press one column button, then compare three
// things: the cells and counters in the core, the colours of the discs, and the exact bytes at the
// peer. Rows are counted from the top, so the first disc in an empty column lands in row 8.
class LocalMoveTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs this before each test and again before each data row, so no row inherits the
    // sound directory of the one before it.
    void init()
    {
        sounds.emplace(QStringList{"drop.wav"});
        QVERIFY(sounds->isValid());
    }

    // Runs after a failed row as well, so the directory is gone before init() builds the next one.
    void cleanup() { sounds.reset(); }

    void player2sFirstMoveSendsTheLineBeforeTheSoundAndPaintsTheDiscAfterIt()
    {
        // Declared before the seat and therefore destroyed after it: the recorders are still there
        // while the window is torn down.
        SeamRecorders rec;
        Seat t;
        QVERIFY(seat(t, 2));
        const QByteArray line("3:8,2[redraw|Show\r");
        AtSound at;
        // The handler runs in the middle of the move, so what it reads is the half-finished state.
        // The loop waits on the peer's own socket and ends when the whole line is there or when
        // two seconds bring nothing new.
        rec.sounds.whenPlayed = [&](const QString &) {
            // The line must be on its way already: wait for it here, inside the sound.
            while (t.peer.received.size() < line.size() && t.peer.socket()->waitForReadyRead(2000)) {
            }
            // Taken after the wait, in the order of the fields of AtSound: bytes, disc colour,
            // cell, move count.
            at = {t.peer.received, disc(*t.copy, 3, 8)->brushColor(), t.copy->core().rules().cell(3, 8), t.copy->core().rules().moveCount};
        };

        QVERIFY(press(control<GlyphButton>(*t.copy, "ColumnButton3")));

        QCOMPARE(rec.sounds.played, QStringList{"drop.wav"});
        // These four fix the order inside a move. When the sound starts the line is out and the
        // cell is taken, but the disc is still white and the move is not counted; the checks after
        // them find it red and counted.
        QCOMPARE(at.peerHad, line);
        QCOMPARE(at.cell, Cell::Player2);
        QCOMPARE(at.disc, clWhite);
        QCOMPARE(at.moveCount, 0);

        QCOMPARE(t.copy->core().rules().cell(3, 8), Cell::Player2);
        QCOMPARE(disc(*t.copy, 3, 8)->brushColor(), clRed);
        QCOMPARE(t.copy->core().rules().moveCount, 1);
        QCOMPARE(control<QLineEdit>(*t.copy, "MoveColumnField")->text(), QString());
        QCOMPARE(columnButtons(*t.copy), QStringLiteral("hidden"));
        QVERIFY(control<GlyphButton>(*t.copy, "PlayAgainButton")->isHidden());
        QCOMPARE(rec.boxes.shown(), QStringList());
        // The same bytes as at the sound: a move that does not fill the top row has sent nothing
        // more by now.
        QCOMPARE(t.peer.received, line);
    }

    void aDiscLandsOnTopOfAFullerColumnInTheMoversColour_data()
    {
        QTest::addColumn<int>("player");
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<TColor>("colour");
        // The line reads column, row, player: "8:1,1" is a disc of player 1 in column 8, row 1.
        QTest::newRow("player 1 paints DiscColumn8Row1 black") << 1 << QByteArray("8:1,1[redraw|Show\r") << clBlack;
        QTest::newRow("player 2 paints DiscColumn8Row1 red") << 2 << QByteArray("8:1,2[redraw|Show\r") << clRed;
    }

    void aDiscLandsOnTopOfAFullerColumnInTheMoversColour()
    {
        QFETCH(int, player);
        QFETCH(QByteArray, line);
        QFETCH(TColor, colour);
        SeamRecorders rec;
        Seat t;
        QVERIFY(seat(t, player));
        // Fills rows 8 up to 2 and leaves row 1 as the one free cell. Even rows go to player 2 and
        // odd rows to player 1, so no two neighbours in the stack share an owner.
        for (int row = 8; row >= 2; --row)
            place(*t.copy, 8, row, row % 2 ? '1' : '2');

        QVERIFY(press(control<GlyphButton>(*t.copy, "ColumnButton8")));

        QTRY_COMPARE_WITH_TIMEOUT(t.peer.received, line, 5000);
        QCOMPARE(t.copy->core().rules().cell(8, 1), player == 1 ? Cell::Player1 : Cell::Player2);
        QCOMPARE(disc(*t.copy, 8, 1)->brushColor(), colour);
        QCOMPARE(t.copy->core().rules().moveCount, 1);
        QCOMPARE(columnButtons(*t.copy), QStringLiteral("hidden"));
        QVERIFY(control<GlyphButton>(*t.copy, "PlayAgainButton")->isHidden()); // the other top discs are still white
    }

    // A taken top cell is a full column, whatever lies below it.
    void aColumnWhoseTopCellIsTakenIsRefused_data()
    {
        QTest::addColumn<char>("top");
        QTest::newRow("player 1's top cell") << '1';
        QTest::newRow("player 2's top cell") << '2';
    }

    void aColumnWhoseTopCellIsTakenIsRefused()
    {
        QFETCH(char, top);
        SeamRecorders rec;
        Seat t;
        QVERIFY(seat(t, 2));
        // Rows 2 to 8 stay empty, so a test that counted the discs in the column, or looked for
        // any free cell, would wrongly let this move through.
        placeCell(t.copy->core(), 3, 1, top);
        // Both pictures are taken after the top cell is set, so any later difference comes from
        // the refused press.
        const QStringList board = boardRows(*t.copy);
        const QList<TColor> discs = discColours(*t.copy);

        QVERIFY(press(control<GlyphButton>(*t.copy, "ColumnButton3")));

        // The refusal is one message box and nothing else: board, discs, move count, buttons and
        // sound are all as they were before the press.
        QCOMPARE(rec.boxes.shown(), QStringList{"Movement Error: Ummmm, the row is full"});
        QCOMPARE(boardRows(*t.copy), board);
        QCOMPARE(discColours(*t.copy), discs);
        QCOMPARE(control<QLineEdit>(*t.copy, "MoveColumnField")->text(), QString());
        QCOMPARE(t.copy->core().rules().moveCount, 0);
        QCOMPARE(columnButtons(*t.copy), QStringLiteral("shown"));
        QCOMPARE(rec.sounds.played, QStringList());
        // The turn stayed: the next press moves, and its line is the first thing sent.
        QVERIFY(press(control<GlyphButton>(*t.copy, "ColumnButton4")));
        // The comparison is with everything received since the seating, so a line sent for the
        // refused press would stand in front and fail it.
        QTRY_COMPARE_WITH_TIMEOUT(t.peer.received, QByteArray("4:8,2[redraw|Show\r"), 5000);
    }

    void theMoveThatFillsTheTopRowSendsCatsAsASecondSend()
    {
        SeamRecorders rec;
        Seat t;
        QVERIFY(seat(t, 2));
        // Fills 63 cells in a chequered pattern and leaves column 5, row 1 free. Cells with an
        // even sum of column and row are player 2's, among them 6,2 and 7,3 and 8,4, so the move
        // also completes a diagonal of four; the draw line is still all that follows it.
        for (int c = 1; c <= 8; ++c)
            for (int r = 1; r <= 8; ++r)
                if (c != 5 || r != 1)
                    place(*t.copy, c, r, (c + r) % 2 ? '1' : '2');
        const QByteArray line("5:1,2[redraw|Show\r");
        QByteArray atSound;
        // Waits for the length of the move line alone. Had the draw line been sent before the
        // sound, it could show up here as extra bytes.
        rec.sounds.whenPlayed = [&](const QString &) {
            while (t.peer.received.size() < line.size() && t.peer.socket()->waitForReadyRead(2000)) {
            }
            atSound = t.peer.received;
        };

        QVERIFY(press(control<GlyphButton>(*t.copy, "ColumnButton5")));

        QCOMPARE(atSound, line); // the draw line follows only after the sound
        // The exact match holds both sends in order: the move first, then the draw.
        QTRY_COMPARE_WITH_TIMEOUT(t.peer.received, line + "CATS\r", 5000);
        QCOMPARE(control<TextBox>(*t.copy, "StatusLogView")->toPlainText().split('\n').last(), QString("Cats game!"));
        QVERIFY(control<GlyphButton>(*t.copy, "PlayAgainButton")->isVisible());
        QCOMPARE(columnButtons(*t.copy), QStringLiteral("hidden"));
        QCOMPARE(disc(*t.copy, 5, 1)->brushColor(), clRed);
        QCOMPARE(t.copy->core().rules().moveCount, 1);
    }

    // The draw test reads the board's top row after the drop.
    void theGameIsDrawnWhenTheTopRowIsFull_data()
    {
        QTest::addColumn<QString>("topCells"); // the top row before the move, columns 1 to 8
        QTest::addColumn<bool>("drawn");
        // The move goes into column 5, whose other cells are taken, so it
        // lands in row 1. '.' a free top cell.
        QTest::newRow("the last free top cell filled: drawn") << "1212.212" << true;
        QTest::newRow("seven taken tops and one free: not drawn") << "1212.21." << false;
        QTest::newRow("only the moved column's top taken: not drawn") << "........" << false;
    }

    void theGameIsDrawnWhenTheTopRowIsFull()
    {
        QFETCH(QString, topCells);
        QFETCH(bool, drawn);
        SeamRecorders rec;
        Seat t;
        QVERIFY(seat(t, 2));
        // With rows 2 to 8 of column 5 taken, the drop has to land in row 1, the row the draw test
        // reads.
        for (int r = 2; r <= 8; ++r)
            place(*t.copy, 5, r, r % 2 ? '1' : '2');
        for (int c = 1; c <= 8; ++c) {
            if (c == 5)
                continue;
            // Columns count from 1 and the string from 0, so column 8 reads index 7: in "1212.21."
            // that is a dot, the cell stays free and the game goes on.
            const char cell = topCells.at(c - 1).toLatin1();
            placeCell(t.copy->core(), c, 1, cell == '.' ? ' ' : cell);
        }
        const QByteArray line("5:1,2[redraw|Show\r");

        QVERIFY(press(control<GlyphButton>(*t.copy, "ColumnButton5")));

        QVERIFY(t.peer.waitFor(line));
        // A round trip: a draw line would be in front of the answer.
        t.peer.send("VER\r");
        const QByteArray answer = wire::handshakeAnswer().toLatin1();
        QVERIFY(t.peer.waitFor(answer));
        // In a drawn row the peer holds the move, "CATS" and the answer, in that order; in the
        // others the answer follows the move directly. This proves the absence of a draw line
        // without waiting for a timeout.
        QCOMPARE(t.peer.received, line + (drawn ? QByteArray("CATS\r") : QByteArray()) + answer);
        QCOMPARE(control<TextBox>(*t.copy, "StatusLogView")->toPlainText().endsWith(QLatin1String("Cats game!")), drawn);
        QCOMPARE(!control<GlyphButton>(*t.copy, "PlayAgainButton")->isHidden(), drawn);
        QCOMPARE(disc(*t.copy, 5, 1)->brushColor(), clRed);
    }

    void aCopyNeverConnectedDropsNoDisc()
    {
        SeamRecorders rec;
        std::unique_ptr<GameWindow> copy = makeCopy(); // never connected
        copy->show();
        QVERIFY(QTest::qWaitForWindowExposed(copy.get()));

        // Its column buttons show but press nothing, whichever way they are reached.
        QTest::mouseClick(control<GlyphButton>(*copy, "ColumnButton3"), Qt::LeftButton);
        // This call goes past the widget, so the refusal has to come from the core and not from
        // the state of a button.
        copy->core().pressColumn(3);

        QCOMPARE(copy->core().rules().cell(3, 8), Cell::Empty);
        QCOMPARE(disc(*copy, 3, 8)->brushColor(), clWhite);
        QCOMPARE(copy->core().rules().moveCount, 0);
        QCOMPARE(columnButtons(*copy), QStringLiteral("shown"));
        QCOMPARE(rec.sounds.played, QStringList());
        QCOMPARE(rec.boxes.shown(), QStringList());
    }

    void theDropSoundPlaysOnlyWhenSoundIsOnAndTheFileIsHere_data()
    {
        QTest::addColumn<QString>("soundOn");
        QTest::addColumn<bool>("fileHere");
        QTest::addColumn<QStringList>("played");
        QTest::newRow("sound on, drop.wav here") << "Y" << true << QStringList{"drop.wav"};
        QTest::newRow("sound off") << "N" << true << QStringList();
        QTest::newRow("no drop.wav here") << "Y" << false << QStringList();
    }

    void theDropSoundPlaysOnlyWhenSoundIsOnAndTheFileIsHere()
    {
        QFETCH(QString, soundOn);
        QFETCH(bool, fileHere);
        QFETCH(QStringList, played);
        // This directory is set up while the one from init() still exists and goes at the end of
        // the test, before cleanup() drops the outer one. The two must stay nested in that order.
        SoundDir here(fileHere ? QStringList{"drop.wav"} : QStringList{});
        QVERIFY(here.isValid());
        SeamRecorders rec;
        Seat t;
        QVERIFY(seat(t, 2));
        // Rows with "Y" leave the box alone, so they also rely on a new copy starting with its
        // sound on.
        if (soundOn == QLatin1String("N"))
            control<QCheckBox>(*t.copy, "SoundBox")->setChecked(false);
        // Kept to show that a missing file is passed over silently: no log line and no box, and
        // the move is sent all the same.
        const QString log = control<TextBox>(*t.copy, "StatusLogView")->toPlainText();

        QVERIFY(press(control<GlyphButton>(*t.copy, "ColumnButton6")));

        QTRY_COMPARE_WITH_TIMEOUT(t.peer.received, QByteArray("6:8,2[redraw|Show\r"), 5000);
        QCOMPARE(rec.sounds.played, played);
        QCOMPARE(rec.boxes.shown(), QStringList());
        QCOMPARE(control<TextBox>(*t.copy, "StatusLogView")->toPlainText(), log);
        QCOMPARE(disc(*t.copy, 6, 8)->brushColor(), clRed);
    }

    void onlyAnArmedBombTurnsAColumnButtonIntoATrigger_data()
    {
        QTest::addColumn<QString>("armed");
        QTest::addColumn<QByteArray>("sent");
        QTest::newRow("never armed") << "" << QByteArray("3:8,2[redraw|Show\r");
        QTest::newRow("disarmed") << "N" << QByteArray("3:8,2[redraw|Show\r");
        QTest::newRow("armed") << "Y" << QByteArray("Bomb:3\r");
    }

    void onlyAnArmedBombTurnsAColumnButtonIntoATrigger()
    {
        QFETCH(QString, armed);
        QFETCH(QByteArray, sent);
        SeamRecorders rec;
        Seat t;
        QVERIFY(seat(t, 2));
        // An empty string skips the bomb altogether. "N" arms it and then cancels it, which must
        // leave the button as if no bomb had been touched.
        if (!armed.isEmpty()) {
            t.copy->core().chooseBomb(1);
            t.copy->core().armBomb();
            if (armed == QLatin1String("N"))
                t.copy->core().cancelBomb();
            rec.boxes.clear();
        }

        QVERIFY(press(control<GlyphButton>(*t.copy, "ColumnButton3")));

        QTRY_COMPARE_WITH_TIMEOUT(t.peer.received, sent, 5000);
        // With the bomb armed the press sends "Bomb:3" in place of a move, so the cell stays empty
        // and no move is counted.
        QCOMPARE(t.copy->core().rules().cell(3, 8), armed == "Y" ? Cell::Empty : Cell::Player2);
        QCOMPARE(t.copy->core().rules().moveCount, armed == "Y" ? 0 : 1);
    }

    void altAndADigitPressesThatColumnsButtonWhileItIsShown()
    {
        SeamRecorders rec;
        Seat t;
        QVERIFY(seat(t, 2));
        // Qt matches shortcuts against the active window, so the first key has to wait until this
        // window is active.
        t.copy->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(t.copy.get()));

        QTest::keyClick(t.copy.get(), Qt::Key_3, Qt::AltModifier);
        QTRY_COMPARE_WITH_TIMEOUT(t.peer.received, QByteArray("3:8,2[redraw|Show\r"), 5000);

        // The buttons are hidden now: the same keys do nothing until the turn comes back.
        QTest::keyClick(t.copy.get(), Qt::Key_4, Qt::AltModifier);
        // The peer's move in column 5 hands the turn back, which brings the buttons up again.
        t.peer.send("5:8,1[redraw|Show\r");
        QTRY_COMPARE_WITH_TIMEOUT(columnButtons(*t.copy), QStringLiteral("shown"), 5000);
        QTest::keyClick(t.copy.get(), Qt::Key_3, Qt::AltModifier);
        // The second disc in column 3 lands in row 7, on top of the first. No line for column 4
        // stands between the two, so the key pressed while the buttons were hidden was dropped and
        // not kept for later.
        QTRY_COMPARE_WITH_TIMEOUT(t.peer.received, QByteArray("3:8,2[redraw|Show\r3:7,2[redraw|Show\r"), 5000);
        QCOMPARE(t.copy->core().rules().cell(4, 8), Cell::Empty);
    }

private:
    // Optional because the test object outlives each test, while the directory has to be made and
    // removed around every row.
    std::optional<SoundDir> sounds; // drop.wav is here
};

QTEST_MAIN(LocalMoveTest)
#include "tst_local_move.moc"
