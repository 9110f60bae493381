// The four-in-a-row test around a received disc, and what the copy that
// finds the win does with it, against a scripted peer.
#include "app/colors.h"
#include "game/win_test.h"
#include "support/controls_of.h"
#include "support/drawn_board.h"
#include "support/recorders.h"
#include "support/seat.h"
#include "support/views.h"
#include "support/positions.h"

#include <QtTest>

namespace {

// Turns the window that findWin() reports into the name used in the data rows, so that a failed
// comparison prints "D3" against "D5" instead of two bare numbers.
QString windowName(WinWindow window)
{
    // The strings stand in the order of WinWindow's values, because the value itself is the index:
    // 0 gives "V", 4 gives "H4", 5 gives "D1". A window added to the enumeration or moved within
    // it needs the same change here, and a value of 13 or more would read past the array.
    static const char *const names[] = {"V", "H1", "H2", "H3", "H4", "D1", "D2",
                                        "D3", "D4", "D5", "D6", "D7", "D8"};
    return QString::fromLatin1(names[int(window)]);
}

// Drawn for player 2; every row is also tried with the players swapped.
void row(const char *name, const QString &window, const QStringList &rows)
{
    // The drawing goes in as it is, with player 2 as the mover. An empty window name stands for
    // "no win", so the expected winner is left empty with it. The tag is built in a temporary that
    // lives to the end of the statement, and newRow() keeps its own copy.
    QTest::newRow(qPrintable(QString::fromLatin1(name) + " (player 2)"))
        << rows << (window.isEmpty() ? QString() : QStringLiteral("2")) << window;
    // The swap exchanges 1 with 2 and A with B, so "B222" becomes "A111" and player 1 is expected.
    // The window name stays the same, since the shape around the placed disc has not changed.
    QTest::newRow(qPrintable(QString::fromLatin1(name) + " (player 1)"))
        << swapPlayers(rows, 'A', 'B') << (window.isEmpty() ? QString() : QStringLiteral("1")) << window;
}

} // namespace

// Checks the win at two levels. The first test hands drawn boards straight to findWin() and
// compares the player and the window; the other two let a scripted peer send moves to a whole copy
// and compare the reply, the score, the log and the controls. Qt Test calls a _data slot before
// the test of the same name and then runs that test once per row. The peer-driven tests build
// their own recorders and seat on every run, so no game state passes from one row to the next.
class WinTestTest : public QObject {
    Q_OBJECT

private slots:
    // A drawing lists row 1 first and column 1 leftmost. Dots are empty cells, 1 and 2 are discs
    // already lying there, and the single A or B is the disc just placed. A window's name says
    // where that disc stands in its line of four. Only the cells matter to findWin(), so the
    // drawings may leave discs hanging over empty cells.
    void fourInALineThroughThePlacedDiscWin_data()
    {
        // Values are matched to columns by position, so the << order in row() must stay rows,
        // winner, window. QFETCH then finds them by these names and needs the same types.
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QString>("winner"); // empty: no win
        QTest::addColumn<QString>("window");

        // Each window completed, at the board's edges and in the middle
        row("V at the bottom of column 1", "V",
            {"........",
             "........",
             "........",
             "........",
             "B.......",
             "2.......",
             "2.......",
             "2......."});
        // V is the placed disc with the three cells under it: B at row 5 and the 2s at rows 6, 7
        // and 8. Row 5 is the lowest place where this window still fits.
        row("V at the bottom of column 8", "V",
            {"........",
             "........",
             "........",
             "........",
             ".......B",
             ".......2",
             ".......2",
             ".......2"});
        // The line need not rest on the bottom of the board: B at row 3 is completed by rows 4 to
        // 6, and the other player's discs below do not disturb it.
        row("V in the middle of column 4", "V",
            {"........",
             "........",
             "...B....",
             "...2....",
             "...2....",
             "...2....",
             "...1....",
             "...1...."});
        // H1 has the placed disc at its left end: B in column 5, then 6, 7 and 8. Column 5 is the
        // last one from which this window fits.
        row("H1 reaching column 8 in the bottom row", "H1",
            {"........",
             "........",
             "........",
             "........",
             "........",
             "........",
             "........",
             "....B222"});
        row("H1 in the middle", "H1",
            {"........",
             "........",
             "........",
             "........",
             ".B222...",
             "........",
             "........",
             "........"});
        // H2 has one disc to the left of the placed one and two to the right: B in column 2, with
        // 1, 3 and 4. Filling a gap wins just as extending an end does.
        row("H2 from column 1 in the top row", "H2",
            {"2B22....",
             "........",
             "........",
             "........",
             "........",
             "........",
             "........",
             "........"});
        row("H2 in the middle", "H2",
            {"........",
             "........",
             "........",
             "...2B22.",
             "........",
             "........",
             "........",
             "........"});
        // H3 is the mirror image of H2, two to the left and one to the right: B in column 7, with
        // 5, 6 and 8.
        row("H3 through column 7 up to column 8", "H3",
            {"........",
             "........",
             "........",
             "........",
             "........",
             "........",
             "........",
             "....22B2"});
        row("H3 in the middle", "H3",
            {"........",
             "........",
             "........",
             "........",
             "........",
             ".22B2...",
             "........",
             "........"});
        // H4 has the placed disc at its right end: B in column 4, after 1, 2 and 3. Column 4 is
        // the first one where this window fits.
        row("H4 from column 1 in the top row", "H4",
            {"222B....",
             "........",
             "........",
             "........",
             "........",
             "........",
             "........",
             "........"});
        row("H4 in the middle", "H4",
            {"........",
             "........",
             "........",
             "........",
             "..222B..",
             "........",
             "........",
             "........"});
        // D1 runs up and to the left from the placed disc: from column 8, row 8 through (7,7) and
        // (6,6) to (5,5).
        row("D1 into the bottom-right corner", "D1",
            {"........",
             "........",
             "........",
             "........",
             "....2...",
             ".....2..",
             "......2.",
             ".......B"});
        row("D1 in the middle", "D1",
            {"........",
             "........",
             ".2......",
             "..2.....",
             "...2....",
             "....B...",
             "........",
             "........"});
        // D2 runs down and to the left: from column 8, row 1 through (7,2) and (6,3) to (5,4).
        row("D2 into the top-right corner", "D2",
            {".......B",
             "......2.",
             ".....2..",
             "....2...",
             "........",
             "........",
             "........",
             "........"});
        row("D2 in the middle", "D2",
            {"........",
             "........",
             ".....B..",
             "....2...",
             "...2....",
             "..2.....",
             "........",
             "........"});
        // D3 lies on the same falling diagonal as D1, but the placed disc is one step from the
        // lower end: B at (3,3) has (1,1) and (2,2) above it and (4,4) below.
        row("D3 from the top-left corner", "D3",
            {"2.......",
             ".2......",
             "..B.....",
             "...2....",
             "........",
             "........",
             "........",
             "........"});
        row("D3 in the middle", "D3",
            {"........",
             "........",
             "..2.....",
             "...2....",
             "....B...",
             ".....2..",
             "........",
             "........"});
        // D4 lies on the rising diagonal, one disc above and two below: B at (7,2) has (8,1) to
        // its upper right and (6,3) and (5,4) to its lower left.
        row("D4 to the top-right corner", "D4",
            {".......2",
             "......B.",
             ".....2..",
             "....2...",
             "........",
             "........",
             "........",
             "........"});
        row("D4 in the middle", "D4",
            {"........",
             "........",
             "........",
             "....2...",
             "...B....",
             "..2.....",
             ".2......",
             "........"});
        // D5 turns D3 round, one disc above and two below on the falling diagonal: B at (6,6) with
        // (5,5), (7,7) and (8,8).
        row("D5 to the bottom-right corner", "D5",
            {"........",
             "........",
             "........",
             "........",
             "....2...",
             ".....B..",
             "......2.",
             ".......2"});
        row("D5 in the middle", "D5",
            {"........",
             "........",
             ".2......",
             "..B.....",
             "...2....",
             "....2...",
             "........",
             "........"});
        // D6 turns D4 round, two discs above and one below on the rising diagonal: B at (2,7) with
        // (4,5), (3,6) and (1,8).
        row("D6 from the bottom-left corner", "D6",
            {"........",
             "........",
             "........",
             "........",
             "...2....",
             "..2.....",
             ".B......",
             "2......."});
        row("D6 in the middle", "D6",
            {"........",
             "........",
             "......2.",
             ".....2..",
             "....B...",
             "...2....",
             "........",
             "........"});
        // D7 runs down and to the right, with the placed disc at the top: from (1,1) to (4,4).
        row("D7 from the top-left corner", "D7",
            {"B.......",
             ".2......",
             "..2.....",
             "...2....",
             "........",
             "........",
             "........",
             "........"});
        row("D7 in the middle", "D7",
            {"........",
             "..B.....",
             "...2....",
             "....2...",
             ".....2..",
             "........",
             "........",
             "........"});
        // D8 runs up and to the right, with the placed disc at the bottom: from (5,4) to (8,1).
        row("D8 to the top-right corner", "D8",
            {".......2",
             "......2.",
             ".....2..",
             "....B...",
             "........",
             "........",
             "........",
             "........"});
        row("D8 in the middle", "D8",
            {"........",
             "........",
             "........",
             "....2...",
             "...2....",
             "..2.....",
             ".B......",
             "........"});
        // Near misses: the fourth cell would lie off the board (a disc where a wrapped index would land)
        row("H1 would need column 9", "",
            {"........",
             "........",
             "........",
             "........",
             "........",
             "........",
             "........",
             "2....B22"});
        // B in column 3 has only columns 2 and 1 to its left. The disc in column 8 lies where
        // column 0 would land if columns wrapped round within the row, so a missing edge check
        // would show as a false H4.
        row("H4 would need column 0", "",
            {"........",
             "........",
             "........",
             "........",
             "........",
             "........",
             "........",
             "22B....2"});
        // The diagonal goes from (3,4) through (2,3) and (1,2) to column 0 in row 1. The disc at
        // (8,1) is the one that a wrapped column would find.
        row("D1 would need column 0", "",
            {".......2",
             "2.......",
             ".2......",
             "..B.....",
             "........",
             "........",
             "........",
             "........"});
        // The same trap on the other side: (6,4), (7,3), (8,2), and then column 9 in row 1, which
        // would wrap to the disc at (1,1).
        row("D8 would need column 9", "",
            {"2.......",
             ".......2",
             "......2.",
             ".....B..",
             "........",
             "........",
             "........",
             "........"});
        row("V would need row 9, the next column's top is no help", "",
            {"...2....",
             "........",
             "........",
             "........",
             "........",
             "..B.....",
             "..2.....",
             "..2....."});
        // From (2,6) the window passes (3,7) and (4,8) and would end at column 5, row 9. With the
        // cells numbered down the columns, that is the top of column 6, where the extra disc lies.
        row("D7 would need row 9", "",
            {".....2..",
             "........",
             "........",
             "........",
             "........",
             ".B......",
             "..2.....",
             "...2...."});
        // Here the fourth cell would be column 1, row 9, which by the same numbering is the top of
        // column 2.
        row("D2 would need row 9", "",
            {".2......",
             "........",
             "........",
             "........",
             "........",
             "...B....",
             "..2.....",
             ".2......"});
        // Upwards the numbering slips the other way: (2,3), (3,2), (4,1), then column 5, row 0,
        // which would be the bottom cell of column 4.
        row("D8 would need row 0", "",
            {"...2....",
             "..2.....",
             ".B......",
             "........",
             "........",
             "........",
             "........",
             "...2...."});
        // The fourth cell would be column 1, row 0. No cell comes before the first one, so this
        // drawing has no extra disc to offer as a trap.
        row("D1 would need row 0", "",
            {".2......",
             "..2.....",
             "...B....",
             "........",
             "........",
             "........",
             "........",
             "........"});
        // The vertical window never reaches above the disc
        row("three above the disc", "",
            {"........",
             ".2......",
             ".2......",
             ".2......",
             ".B......",
             ".1......",
             ".1......",
             ".1......"});
        // Rows 5 to 8 hold four discs of player 2 in a line, and still no win is expected. V asks
        // for three discs below the placed one, and from row 6 that would take row 9.
        row("one above and two below", "",
            {"........",
             "........",
             "........",
             "........",
             "....2...",
             "....B...",
             "....2...",
             "....2..."});
        row("two above and one below", "",
            {"........",
             "........",
             "........",
             "........",
             "......2.",
             "......2.",
             "......B.",
             "......2."});
        // The other player's discs are never announced: the placed cell holds the mover's
        row("four of the other player beside the disc", "",
            {"........",
             "........",
             "........",
             "........",
             "........",
             "........",
             "........",
             "...B1111"});
        // The three neighbours agree with each other but not with B. A test that compared only the
        // neighbours, and left out the placed cell, would call this a win for player 1.
        row("three of the other player beside the disc", "",
            {"........",
             "........",
             "........",
             "........",
             "........",
             "........",
             "........",
             "...B111."});
        row("three of the other player below the disc", "",
            {"........",
             "........",
             "........",
             "B.......",
             "1.......",
             "1.......",
             "1.......",
             "........"});
        row("three of the other player on a diagonal with the disc", "",
            {"1.......",
             ".1......",
             "..1.....",
             "...B....",
             "........",
             "........",
             "........",
             "........"});
        // Two windows hold: the first in the order decides
        row("V before H1", "V",
            {"........",
             "........",
             "........",
             "........",
             "...B222.",
             "...2....",
             "...2....",
             "...2...."});
        // B in column 3 completes both columns 3 to 6 (H1) and columns 2 to 5 (H2). Both belong to
        // the same player, so only the reported window tells which was tried first.
        row("H1 before H2", "H1",
            {"........",
             "........",
             "........",
             "........",
             "........",
             "........",
             "........",
             ".2B222.."});
        row("H2 before H3", "H2",
            {"........",
             "........",
             "........",
             "........",
             "........",
             "........",
             "........",
             ".22B22.."});
        // Columns 1 to 3 of row 4 complete H4, while (3,3), (2,2) and (1,1) complete D1.
        row("H4 before D1", "H4",
            {"2.......",
             ".2......",
             "..2.....",
             "222B....",
             "........",
             "........",
             "........",
             "........"});
        // Both arms of a V-shaped pattern meet in B at (4,4): D1 goes up to (1,1), D8 up to (7,1).
        row("D1 before D8", "D1",
            {"2.....2.",
             ".2...2..",
             "..2.2...",
             "...B....",
             "........",
             "........",
             "........",
             "........"});
        row("D2 before D7", "D2",
            {"........",
             "........",
             "........",
             "........",
             "...B....",
             "..2.2...",
             ".2...2..",
             "2.....2."});
    }

    // Reads one drawing, asks findWin() about the marked cell and compares its answer with the
    // row's winner and window.
    void fourInALineThroughThePlacedDiscWin()
    {
        QFETCH(QStringList, rows);
        QFETCH(QString, winner);
        QFETCH(QString, window);
        // 'A' / 'B': the disc player 1 / 2 has just placed.
        const DrawnBoard p = readBoard(rows, 'A', 'B');
        // A drawing must mark exactly one cell. On a mismatch QCOMPARE leaves the function, so
        // front() below is reached only when the list has an entry.
        QCOMPARE(p.pointedAt.size(), std::size_t(1));
        const auto [column, row] = p.pointedAt.front();
        const WinResult win = findWin(p.board, column, row);
        // A result without a win has a zero player, which becomes an empty string and so equals
        // the empty winner column. Otherwise the player is the character '1' or '2'.
        QCOMPARE(win.player ? QString(QLatin1Char(win.player)) : QString(), winner);
        // The window is compared only for a win. When none is expected, the comparison above has
        // already failed any result that names a player.
        if (win)
            QCOMPARE(windowName(win.window), window);
    }

    // The copy that receives the winning move (the loser's) tells the winner,
    // logs the result as the winner's copy does and books the game; the
    // winner gets the 10000 points, so both copies' points lines agree.
    void theLosersCopySendsTheWinLineAndBooksTheWin_data()
    {
        QTest::addColumn<int>("player");          // this copy's player
        QTest::addColumn<QString>("unlimited");   // UnlimitedBombs
        QTest::addColumn<QStringList>("moves");   // the peer's moves, the last one wins
        QTest::addColumn<QByteArray>("winLine");
        QTest::addColumn<QString>("pointsLine");
        // A move line begins with column:row,player and ends with a carriage return. These four
        // pile up in column 1 from row 8 to row 5, so the last lies on three of its own and
        // completes V.
        const QStringList down = {"1:8,2[redraw|Show\r", "1:7,2[redraw|Show\r", "1:6,2[redraw|Show\r",
                                  "1:5,2[redraw|Show\r"};
        // Columns 5, 6 and 8 are taken first, so none of the first three moves wins. The last one
        // fills the gap at column 7 and completes H3.
        const QStringList across = {"5:8,1[redraw|Show\r", "6:8,1[redraw|Show\r", "8:8,1[redraw|Show\r",
                                    "7:8,1[redraw|Show\r"};
        // The test sets the points to 2500 and -5000 before the moves, so player 2 ends at -5000 +
        // 10000 = 5000 and player 1 keeps 2500.
        QTest::newRow("listener sees player 2 win down column 1")
            << 1 << "" << down << QByteArray("Win:Player 2 has won!\r")
            << "Player 1's points: 2500 ---------------- Player 2's points: 5000";
        QTest::newRow("listener with unlimited bombs")
            << 1 << "Y" << down << QByteArray("Win:Player 2 has won!\r")
            << "Player 1's points: 2500 ---------------- Player 2's points: 5000";
        // With the seats exchanged, player 1 ends at 2500 + 10000 = 12500 and player 2 stays at
        // -5000.
        QTest::newRow("connector sees player 1 win along the bottom row")
            << 2 << "" << across << QByteArray("Win:Player 1 has won!\r")
            << "Player 1's points: 12500 ---------------- Player 2's points: -5000";
        QTest::newRow("connector with unlimited bombs")
            << 2 << "Y" << across << QByteArray("Win:Player 1 has won!\r")
            << "Player 1's points: 12500 ---------------- Player 2's points: -5000";
    }

    // Seats this copy as the losing player and lets the peer make four moves in a row. The first
    // three only build the line; what the copy sends, shows and counts is then compared for the
    // fourth.
    void theLosersCopySendsTheWinLineAndBooksTheWin()
    {
        QFETCH(int, player);
        QFETCH(QString, unlimited);
        QFETCH(QStringList, moves);
        QFETCH(QByteArray, winLine);
        QFETCH(QString, pointsLine);

        // The recorders are declared before the seat and so destroyed after it, which keeps them
        // in place while the window closes.
        SeamRecorders rec;
        Seat seat;
        QVERIFY(seat.asPlayer(player));
        const auto &copy = seat.copy;
        ScriptedPeer &peer = seat.peer;
        const RulesState &s = copy->core().rules();
        // One bomb spent in this game (its disc hidden), then the unlimited label.
        copy->core().chooseBomb(2);
        copy->core().armBomb();
        copy->core().cancelBomb();
        if (unlimited == "Y")
            copy->core().enterPointsLine(QStringLiteral("FIZZ"));
        setPoints(copy->core(), 2500, -5000);

        QString log;
        for (int i = 0; i < moves.size(); ++i) {
            if (i == moves.size() - 1) {
                // Only the effects of the winning move are to be compared. Earlier bytes and boxes
                // are dropped, and the log's text is kept as the base to which one line must be
                // added.
                peer.received.clear();
                rec.boxes.clear();
                log = control<TextBox>(*copy, "StatusLogView")->text();
            }
            giveTurn(copy->core(), TurnPhase::PeerMove); // as if this copy had moved in between
            peer.send(moves.at(i).toLatin1());
            // The move travels over the connection and is handled some time after send(). Waiting
            // for the count keeps the moves apart, so the next giveTurn() does not run before this
            // move has been taken in.
            QVERIFY(waitUntil([&] { return s.moveCount == i + 1; }));
        }

        QVERIFY(peer.waitForCount(int(winLine.size())));
        QCOMPARE(peer.received, winLine);
        QCOMPARE(control<TextBox>(*copy, "PointsLine")->text(), pointsLine);
        // The peer wins, so the win belongs to the player this copy is not.
        QCOMPARE(s.player1Wins, player == 2 ? 1 : 0);
        QCOMPARE(s.player2Wins, player == 1 ? 1 : 0);
        QCOMPARE(s.gamesPlayed, 1);
        QVERIFY(!control<GlyphButton>(*copy, "PlayAgainButton")->isHidden());
        for (int c = 1; c <= 8; ++c)
            QVERIFY(columnButton(*copy, c)->isHidden());
        // With unlimited bombs the end of the game leaves the bombs as they were: disc 2 stays
        // hidden and the choice stays 2. Otherwise all three discs are back and the choice is 3.
        if (unlimited == "Y") {
            QVERIFY(control<ShapeWidget>(*copy, "BombDisc2")->isHidden());
            QCOMPARE(control<QLabel>(*copy, "BombsLabel")->text(), QString("Bombs Left: -"));
            QCOMPARE(s.bombChoice, 2);
        } else {
            for (ShapeWidget *bomb : {control<ShapeWidget>(*copy, "BombDisc1"), control<ShapeWidget>(*copy, "BombDisc2"), control<ShapeWidget>(*copy, "BombDisc3")})
                QVERIFY(!bomb->isHidden());
            // The lower-case "left" differs from the start-up caption "Bombs Left: 3", so this
            // also shows that the label has been written anew.
            QCOMPARE(control<QLabel>(*copy, "BombsLabel")->text(), QString("Bombs left: 3"));
            QCOMPARE(s.bombChoice, 3);
        }
        // The win adds the result's line, in the winner's copy's words, and shows no box.
        QCOMPARE(control<TextBox>(*copy, "StatusLogView")->text(), log + QLatin1Char('\n') + QString::fromLatin1(winLine.mid(4).chopped(1)));
        QCOMPARE(s.phase, TurnPhase::GameOver);
        QCOMPARE(rec.boxes.shown(), QStringList());
    }

    // The mover's copy sees its move fill the top row and sends "CATS" after
    // the move line; here the move arrives first and wins, the draw comes in
    // a chunk of its own.
    void aWinningMoveThatFillsTheTopRowWinsAndTheDrawAfterItIsLogged()
    {
        SeamRecorders rec;
        Seat seat;
        QVERIFY(seat.asListener());
        GameWindow &copy = *seat.copy;
        // Every cell taken but the top of column 4; three red discs to its left.
        fillAllButTheTopOfColumn4(copy);

        // The red disc at the top of column 4 completes H4 with columns 1 to 3, and it also takes
        // the last free cell.
        QVERIFY(seat.deliver("4:1,2[redraw|Show\r"));
        // The reply shows that the win has been dealt with before the draw line is sent, which
        // fixes the order this test is about.
        QVERIFY(seat.peer.waitFor("Win:Player 2 has won!\r"));
        QVERIFY(seat.deliver("CATS\r"));

        QCOMPARE(topDisc(copy, 4)->brushColor(), clRed);
        // These are read after "CATS" has been delivered: the draw books no second game and leaves
        // player 2's win and 10000 points alone.
        QCOMPARE(copy.core().rules().player2Wins, 1);
        QCOMPARE(copy.core().rules().gamesPlayed, 1);
        QCOMPARE(control<TextBox>(copy, "PointsLine")->text(), QStringLiteral("Player 1's points: 0 ---------------- Player 2's points: 10000"));
        QCOMPARE(control<TextBox>(copy, "StatusLogView")->toPlainText().split(QLatin1Char('\n')).constLast(), QStringLiteral("Cats Game!"));
        QVERIFY(lines(control<TextBox>(copy, "StatusLogView")).contains(QStringLiteral("Player 2 has won!")));
        QVERIFY(!control<GlyphButton>(copy, "PlayAgainButton")->isHidden());
        // Still just the one line: the copy has sent nothing in answer to the draw.
        QCOMPARE(seat.peer.received, QByteArray("Win:Player 2 has won!\r"));
        QCOMPARE(rec.boxes.shown(), QStringList());
    }
};

QTEST_MAIN(WinTestTest)
#include "tst_win_test.moc"
