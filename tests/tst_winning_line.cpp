// The cells a won game marks: every disc of the player that lies in four in a
// straight line, found on a whole board.
#include "game/winning_line.h"

#include "support/drawn_board.h"

#include <QtTest>

namespace {

// Checks that winningCells() returns the right discs for one player on hand-drawn 8 by 8 boards. A
// drawing goes through readBoard(), which gives the board and, in pointedAt, the cells drawn with
// a letter; those are the expected answer. Both sides are turned into "column,row" strings and
// compared as lists, so order and duplicates count as well as content. A drawing without letters
// expects an empty list.
QStringList listed(const std::vector<BoardCell> &cells)
{
    QStringList out;
    for (const BoardCell &cell : cells)
        out << QStringLiteral("%1,%2").arg(cell.column).arg(cell.row);
    return out;
}

// Drawn for player 2; every row is also tried with the players swapped.
void row(const char *name, const QStringList &rows)
{
    QTest::newRow(qPrintable(QString::fromLatin1(name) + " (player 2)")) << rows << '2';
    // The marker letters have to be swapped along with the digits: a 'b' left as it is would still
    // stand for a disc of player 2 while the cells of '1' are asked for.
    QTest::newRow(qPrintable(QString::fromLatin1(name) + " (player 1)")) << swapPlayers(rows, 'a', 'b') << '1';
}

} // namespace

// Qt Test pairs the two slots by name: the one ending in _data fills the table, then the other
// runs once per row. Renaming only one of them separates the check from its data.
class WinningLineTest : public QObject {
    Q_OBJECT

private slots:
    void theWinnersLinesOfFourAreMarkedAndNothingElse_data()
    {
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<char>("player");

        row("four across the bottom row up to column 8",
            {"........",
             "........",
             "........",
             "........",
             "........",
             "........",
             "....1111",
             "1..1bbbb"});
        row("four down column 1 from the top",
            {"b.......",
             "b.......",
             "b.......",
             "b.......",
             "1.......",
             "1.......",
             "2.......",
             "1......."});
        row("four down column 8 to the bottom",
            {"........",
             "........",
             "........",
             ".......1",
             ".......b",
             ".......b",
             ".......b",
             "1......b"});
        row("four rising from the bottom-left corner",
            {"........",
             "........",
             "........",
             "........",
             "...b....",
             "..b1....",
             ".b11....",
             "b112...."});
        row("four falling into the bottom-right corner",
            {"........",
             "........",
             "........",
             "........",
             "....b...",
             "....1b..",
             "....11b.",
             "....211b"});
        // Columns 2 to 6 hold two overlapping fours, 2 to 5 and 3 to 6. The cells they share must
        // be listed once, giving five entries and not eight.
        row("five in a row marks all five",
            {"........",
             "........",
             "........",
             "........",
             "........",
             "........",
             "..11.11.",
             ".bbbbb.."});
        // The lines meet in the bottom cell of column 4, which must not appear twice: 4 + 4 - 1 =
        // 7 cells.
        row("two lines closed by one disc mark both",
            {"........",
             "........",
             "........",
             "........",
             "...b....",
             "...b....",
             "...b....",
             "bbbb1111"});
        // Column 5 also holds three of the winner's discs on top of each other, the lowest being
        // part of the marked line. Touching a four does not make a three count.
        row("the winner's other discs stay unmarked",
            {"........",
             "........",
             "........",
             "2.......",
             "2.1.....",
             "1.1.2...",
             "21122...",
             "1bbbb12."});
        // The bottom row has four discs of player 2, but column 6 is a gap, so counting discs per
        // row would be wrong.
        row("three in a line are no four",
            {"........",
             "........",
             "........",
             "........",
             "........",
             "........",
             "...111..",
             "..222.2."});
        row("a column emptied by a bomb breaks the line",
            {"........",
             "........",
             "........",
             "........",
             "........",
             "........",
             "11.1....",
             "22.22..."});
        // With cells numbered column by column from 0, these discs are 30, 31, 32 and 33:
        // neighbours by number, though not on the board.
        row("the bottom of one column and the top of the next are no line",
            {"....2...",
             "....2...",
             "........",
             "........",
             "........",
             "........",
             "...2....",
             "...2...."});
        row("a row does not go on from column 8 into column 1",
            {"........",
             "........",
             "........",
             "........",
             "........",
             "........",
             "22....22",
             "11.....1"});
        // Player 2 is asked for and has only three, so the result must follow the player passed in
        // and not whoever has a four.
        row("the other player's four is not the winner's",
            {"........",
             "........",
             "........",
             "........",
             "........",
             "........",
             "........",
             "1111222."});
    }

    void theWinnersLinesOfFourAreMarkedAndNothingElse()
    {
        QFETCH(QStringList, rows);
        QFETCH(char, player);
        // 'a' / 'b': a disc of player 1 / 2 that must be marked. Both lists go
        // column by column, each column from the top.
        const DrawnBoard drawn = readBoard(rows, 'a', 'b');
        QStringList want;
        for (const auto &[column, row] : drawn.pointedAt)
            want << QStringLiteral("%1,%2").arg(column).arg(row);
        QCOMPARE(listed(winningCells(drawn.board, player)), want);
    }
};

QTEST_GUILESS_MAIN(WinningLineTest)
#include "tst_winning_line.moc"
