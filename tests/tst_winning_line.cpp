// The cells a won game marks: every disc of the player that lies in four in a
// straight line, found on a whole board.
#include "game/winning_line.h"

#include <QtTest>

namespace {

// Eight rows, top row first, columns 1 to 8 from the left: '.' empty, '1' and
// '2' discs, 'a' / 'b' a disc of player 1 / 2 that must be marked.
struct Drawn {
    char board[8][8];
    QStringList marked; // "column,row", in the order the cells are listed
};

Drawn parse(const QStringList &rows)
{
    Drawn d{};
    for (int c = 1; c <= 8; ++c)
        for (int r = 1; r <= 8; ++r) {
            char cell = rows.at(r - 1).at(c - 1).toLatin1();
            if (cell == 'a' || cell == 'b') {
                d.marked << QStringLiteral("%1,%2").arg(c).arg(r);
                cell = cell == 'a' ? '1' : '2';
            }
            d.board[c - 1][r - 1] = cell == '.' ? ' ' : cell;
        }
    return d;
}

QStringList listed(const std::vector<BoardCell> &cells)
{
    QStringList out;
    for (const BoardCell &cell : cells)
        out << QStringLiteral("%1,%2").arg(cell.column).arg(cell.row);
    return out;
}

QStringList mirrored(QStringList rows)
{
    for (QString &line : rows)
        for (QChar &cell : line) {
            static const QString from = QStringLiteral("12ab"), to = QStringLiteral("21ba");
            const qsizetype i = from.indexOf(cell);
            if (i >= 0)
                cell = to.at(i);
        }
    return rows;
}

// Drawn for player 2; every row is also tried with the players swapped.
void row(const char *name, const QStringList &rows)
{
    QTest::newRow(qPrintable(QString::fromLatin1(name) + " (player 2)")) << rows << '2';
    QTest::newRow(qPrintable(QString::fromLatin1(name) + " (player 1)")) << mirrored(rows) << '1';
}

} // namespace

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
        row("five in a row marks all five",
            {"........",
             "........",
             "........",
             "........",
             "........",
             "........",
             "..11.11.",
             ".bbbbb.."});
        row("two lines closed by one disc mark both",
            {"........",
             "........",
             "........",
             "........",
             "...b....",
             "...b....",
             "...b....",
             "bbbb1111"});
        row("the winner's other discs stay unmarked",
            {"........",
             "........",
             "........",
             "2.......",
             "2.1.....",
             "1.1.2...",
             "21122...",
             "1bbbb12."});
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
        const Drawn drawn = parse(rows);
        QStringList want = drawn.marked;
        // Listed column by column, each column from the top.
        std::sort(want.begin(), want.end(), [](const QString &a, const QString &b) {
            const auto key = [](const QString &s) { return s.section(',', 0, 0).toInt() * 10 + s.section(',', 1).toInt(); };
            return key(a) < key(b);
        });
        QCOMPARE(listed(winningCells(drawn.board, player)), want);
    }
};

QTEST_GUILESS_MAIN(WinningLineTest)
#include "tst_winning_line.moc"
