// The decisions the handlers hand to the rules, without a window or a socket:
// reading a move or bomb line, the verdict on a peer's move, where a local
// disc lands, and the bombs label after a confirmed bomb.
#include "game/rules.h"
#include "game/view_state.h"

#include <QtTest>

// QTest keeps table cells as QVariant, so Verdict needs a metatype before addColumn and QFETCH can
// carry it. The macro specialises a global template and therefore stands outside the namespace.
Q_DECLARE_METATYPE(rules::Verdict)

namespace rules {
// QCOMPARE finds this overload by argument-dependent lookup, which is why it sits in namespace
// rules. A failed comparison then prints a verdict's name. QTest frees the result with delete[],
// so it has to be a fresh copy from qstrdup and not the literal itself.
char *toString(Verdict verdict)
{
    // Indexed by the enumerator's value, so the names have to stay in the order of the Verdict
    // enumerators, one for each.
    static const char *const names[] = {"Legal", "Occupied", "Hanging"};
    return qstrdup(names[int(verdict)]);
}
} // namespace rules

namespace {

using rules::Verdict;

// Eight rows, top row first, columns 1 to 8 from the left: '.' an empty
// cell, '1' and '2' discs.
struct Board {
    BoardCells cells;
};

// Turns a drawing into cells. The drawing is indexed row first and the cells column first, both
// from 0, while the tests count from 1. A '2' as third character of the seventh string goes to
// cells[2][6], which is column 3, row 7. Needs eight strings of at least eight characters, since
// at() does not tolerate an index out of range.
Board board(const QStringList &rows)
{
    Board b{};
    for (int r = 1; r <= 8; ++r)
        for (int c = 1; c <= 8; ++c) {
            const char drawn = rows.at(r - 1).at(c - 1).toLatin1();
            // Only the dot is handled here; any other character goes to cellOf as it was drawn.
            b.cells[c - 1][r - 1] = drawn == '.' ? Cell::Empty : cellOf(drawn);
        }
    return b;
}

const QStringList kEmpty(8, QStringLiteral("........"));

} // namespace

// QTest pairs each slot with the one of the same name plus "_data" and runs it once for each row
// that one adds. Rename the two together, or the test loses its table.
class RulesTest : public QObject {
    Q_OBJECT

private slots:
    // The expected fields are text, not numbers, because the reader passes on whatever stands in
    // the two places. Judging digits and ranges is not its job, and the rows with words and
    // chat-like lines pin that.
    void aMoveLineIsReadFromItsFirstAndThirdCharacterOnceItsLastIsCut_data()
    {
        QTest::addColumn<QByteArray>("chunk");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("row");

        // Cutting the CR leaves "3:8,2[redraw|Show", whose first character is 3 and third is 8.
        QTest::newRow("a move line") << QByteArray("3:8,2[redraw|Show\r") << "3" << "8";
        QTest::newRow("the top of column 8") << QByteArray("8:1,1[redraw|Show\r") << "8" << "1";
        QTest::newRow("digits out of range are read all the same")
            << QByteArray("9:0,2[redraw|Show\r") << "9" << "0";
        QTest::newRow("the player digit and the tail are never read")
            << QByteArray("4:7,X\r") << "4" << "7";
        QTest::newRow("a draw line behind the move is ignored")
            << QByteArray("4:7,2[redraw|Show\rCATS\r") << "4" << "7";
        QTest::newRow("column and row alone") << QByteArray("4:7\r") << "4" << "7";
        // "4:7" is cut to "4:", which has no third character, so the row comes back empty while
        // the column survives.
        QTest::newRow("without its CR the last character goes anyway") << QByteArray("4:7") << "4" << "";
        // In "12:8" the first three characters are 1, 2 and the colon; the fields go by position
        // and are not split at the colon.
        QTest::newRow("two digits of column: the row is the colon")
            << QByteArray("12:8,2[redraw|Show\r") << "1" << ":";
        QTest::newRow("one character: nothing left once it is cut") << QByteArray("5") << "" << "";
        QTest::newRow("an empty chunk") << QByteArray() << "" << "";
        QTest::newRow("a lone CR") << QByteArray("\r") << "" << "";
        QTest::newRow("lower-case ver") << QByteArray("ver\r") << "v" << "r";
        QTest::newRow("AGAIN not at the start") << QByteArray("xAGAIN\r") << "x" << "G";
        QTest::newRow("the refusal line") << QByteArray("Hackers not welcome.\r") << "H" << "c";
        QTest::newRow("the parting line") << QByteArray("WINDOZ HACKERZ ARE ELITE MUH BRO\r") << "W" << "N";
        QTest::newRow("a blank for the column") << QByteArray(" :8,2[redraw|Show\r") << " " << "8";
    }

    void aMoveLineIsReadFromItsFirstAndThirdCharacterOnceItsLastIsCut()
    {
        QFETCH(QByteArray, chunk);
        QFETCH(QString, column);
        QFETCH(QString, row);
        const rules::MoveFields fields = rules::moveFields(QString::fromLatin1(chunk));
        QCOMPARE(fields.column, column);
        QCOMPARE(fields.row, row);
    }

    // "Bomb:" fills the first five characters, so the column is the sixth. Unlike a move line,
    // nothing is cut from the end first.
    void aBombLineIsReadFromItsSixthCharacter_data()
    {
        QTest::addColumn<QByteArray>("chunk");
        QTest::addColumn<QString>("column");

        QTest::newRow("column 1") << QByteArray("Bomb:1\r") << "1";
        QTest::newRow("column 8") << QByteArray("Bomb:8\r") << "8";
        QTest::newRow("column 9 is read, not judged") << QByteArray("Bomb:9\r") << "9";
        QTest::newRow("without its digit") << QByteArray("Bomb:") << "";
        // Since the CR is not cut, it is itself the sixth character and is returned as the column.
        QTest::newRow("a CR where the digit belongs") << QByteArray("Bomb:\r") << "\r";
        QTest::newRow("two digits: only the first") << QByteArray("Bomb:12\r") << "1";
        // The sixth character of the chunk, wherever "Bomb:" stands in it.
        QTest::newRow("after a move line: the sixth of the chunk")
            << QByteArray("1:8,1[redraw|ShowBomb:6\r") << "[";
        QTest::newRow("in a chat line") << QByteArray("Chat<ann> Bomb:1 now") << "a";
    }

    void aBombLineIsReadFromItsSixthCharacter()
    {
        QFETCH(QByteArray, chunk);
        QFETCH(QString, column);
        QCOMPARE(rules::bombColumn(QString::fromLatin1(chunk)), column);
    }

    // Rows count downwards, so row 8 is the bottom and the cell beneath row r is r + 1.
    void aPeersDiscMayNeitherTakeACellNorHangAboveAnEmptyOne_data()
    {
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<int>("column");
        QTest::addColumn<int>("row");
        QTest::addColumn<Verdict>("verdict");

        // Row 8 has no cell beneath it, so an empty cell there needs no support.
        QTest::newRow("the bottom of an empty column") << kEmpty << 4 << 8 << Verdict::Legal;
        QTest::newRow("on top of a disc")
            << QStringList{"........", "........", "........", "........",
                           "........", "........", "........", "...1...."}
            << 4 << 7 << Verdict::Legal;
        QTest::newRow("the top of a column full but for its top cell")
            << QStringList{"........", ".......2", ".......1", ".......2",
                           ".......1", ".......2", ".......1", ".......2"}
            << 8 << 1 << Verdict::Legal;
        QTest::newRow("the same cell twice: player 1's disc")
            << QStringList{"........", "........", "........", "........",
                           "........", "........", "........", "...1...."}
            << 4 << 8 << Verdict::Occupied;
        QTest::newRow("a cell of player 2")
            << QStringList{"........", "........", "........", "........",
                           "........", "........", "...2....", "...1...."}
            << 4 << 7 << Verdict::Occupied;
        QTest::newRow("two rows above the bottom of an empty column") << kEmpty << 4 << 6 << Verdict::Hanging;
        QTest::newRow("the top of an empty column") << kEmpty << 1 << 1 << Verdict::Hanging;
        // Row 8 holds a disc but row 7 is empty, so row 6 hangs: the cell directly beneath
        // decides, not the column's other discs.
        QTest::newRow("a gap below a disc counts as hanging")
            << QStringList{"........", "........", "........", "........",
                           "........", "........", "........", "......1."}
            << 7 << 6 << Verdict::Hanging;
        // Row 6 is taken and row 7 beneath it is empty, so both objections apply. This row fixes
        // the order of the checks.
        QTest::newRow("taken and hanging: taken is the verdict")
            << QStringList{"........", "........", "........", "........",
                           "........", "..2.....", "........", "........"}
            << 3 << 6 << Verdict::Occupied;
    }

    void aPeersDiscMayNeitherTakeACellNorHangAboveAnEmptyOne()
    {
        QFETCH(QStringList, rows);
        QFETCH(int, column);
        QFETCH(int, row);
        QFETCH(Verdict, verdict);
        const Board b = board(rows);
        QCOMPARE(rules::peerMoveVerdict(b.cells, column, row), verdict);
    }

    void aDroppedDiscLandsInTheLowestFreeCellOfItsColumn_data()
    {
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<int>("column");
        QTest::addColumn<int>("landing"); // 0: the column is full

        QTest::newRow("an empty column: the bottom") << kEmpty << 3 << 8;
        QTest::newRow("on top of two discs")
            << QStringList{"........", "........", "........", "........",
                           "........", "........", "..2.....", "..1....."}
            << 3 << 6;
        QTest::newRow("the top cell of a column full but for it")
            << QStringList{"........", "1.......", "2.......", "1.......",
                           "2.......", "1.......", "2.......", "1......."}
            << 1 << 1;
        QTest::newRow("a full column")
            << QStringList{".......2", ".......1", ".......2", ".......1",
                           ".......2", ".......1", ".......2", ".......1"}
            << 8 << 0;
        // Column 2 is full and column 1 empty, so an index off by one column would give 0 instead
        // of 8.
        QTest::newRow("the next column's discs are not this column's")
            << QStringList{".2......", ".1......", ".2......", ".1......",
                           ".2......", ".1......", ".2......", ".1......"}
            << 1 << 8;
        // Column 5 has discs in rows 5, 7 and 8. Searching up from the bottom finds row 6;
        // searching down from the top until a disc would give row 4.
        QTest::newRow("the lowest free cell even below a disc")
            << QStringList{"........", "........", "........", "........",
                           "....1...", "........", "....2...", "....1..."}
            << 5 << 6;
    }

    void aDroppedDiscLandsInTheLowestFreeCellOfItsColumn()
    {
        QFETCH(QStringList, rows);
        QFETCH(int, column);
        QFETCH(int, landing);
        const Board b = board(rows);
        QCOMPARE(rules::landingRow(b.cells, column), landing);
    }

    // The forms differ in wording: the start caption and the unlimited one write "Left" with a
    // capital, the counting one "left". After a bomb the expected label is in the counting form
    // whatever came before.
    void theBombsLabelReadsItsCountAndStepsDown_data()
    {
        QTest::addColumn<int>("form");
        QTest::addColumn<int>("left");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("afterArming");
        // The form travels through the table as an int, so BombsLabelForm needs no metatype
        // declaration of its own.
        const int built = int(BombsLabelForm::AsBuilt), counting = int(BombsLabelForm::Counting);
        QTest::newRow("the start caption") << built << 3 << "Bombs Left: 3" << "Bombs left: 2";
        QTest::newRow("after a refill") << counting << 3 << "Bombs left: 3" << "Bombs left: 2";
        QTest::newRow("two left") << counting << 2 << "Bombs left: 2" << "Bombs left: 1";
        QTest::newRow("one left") << counting << 1 << "Bombs left: 1" << "Bombs left: 0";
        // The count stops at 0 and does not go on to -1.
        QTest::newRow("none left stays at none") << counting << 0 << "Bombs left: 0" << "Bombs left: 0";
        // The dash hides the count of 3 passed in, yet the step down still starts from it and
        // gives 2.
        QTest::newRow("unlimited") << int(BombsLabelForm::Unlimited) << 3 << "Bombs Left: -" << "Bombs left: 2";
    }

    void theBombsLabelReadsItsCountAndStepsDown()
    {
        QFETCH(int, form);
        QFETCH(int, left);
        QFETCH(QString, label);
        QFETCH(QString, afterArming);
        ViewState s;
        s.bombsLabel = BombsLabelForm(form);
        QCOMPARE(s.bombsLabelText(left), label);
        left = rules::bombsLeftAfterArming(left);
        // The rule returns only the new number, so the test switches the form itself before
        // reading the label again.
        s.bombsLabel = BombsLabelForm::Counting;
        QCOMPARE(s.bombsLabelText(left), afterArming);
    }
};

// Runs on a QCoreApplication, with no GUI platform needed. The moc include after it is required
// because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(RulesTest)
#include "tst_rules.moc"
