// The hint against the computer: on a real game against the real computer,
// Hint marks the move the engine would make for the player, and goes when
// the player moves; against a person there is none.
#include "app/computer_play.h"
#include "app/hint.h"
#include "bot/engine/search.h"
#include "bot/position_of.h"
#include "support/computer_on_path.h"
#include "support/controls_of.h"
#include "support/copies.h"
#include "support/drawn_board.h"
#include "support/recorders.h"
#include "support/views.h"
#include "support/positions.h"

#include <QtTest>

#ifndef TUMBLEGRID_BOT_PROGRAM
#error "the build passes the computer's path as TUMBLEGRID_BOT_PROGRAM"
#endif

namespace {

// The position on the board and as drawn.
void setUpBoard(GameWindow &window, const QStringList &rows)
{
    const DrawnBoard drawn = readBoard(rows, '1', '2');
    for (int c = 1; c <= 8; ++c)
        for (int r = 1; r <= 8; ++r) {
            const char cell = char(drawn.board[c - 1][r - 1]);
            placeCell(window.core(), c, r, cell);
        }
}

// The cells that carry the hint's mark, as "column:row".
QStringList hintMarks(const GameWindow &window)
{
    QStringList marked;
    for (int c = 1; c <= 8; ++c)
        for (int r = 1; r <= 8; ++r)
            if (disc(window, c, r)->hintMark())
                marked << QStringLiteral("%1:%2").arg(c).arg(r);
    return marked;
}

} // namespace

class HintTest : public QObject {
    Q_OBJECT

private slots:
    void theHintMarksTheEnginesMoveUntilThePlayerMoves_data();
    void theHintMarksTheEnginesMoveUntilThePlayerMoves();
    void thereIsNoHintAgainstAPerson();
};

void HintTest::theHintMarksTheEnginesMoveUntilThePlayerMoves_data()
{
    // The player is player 2 (red, '2'), to move; each position has one
    // move that the engine must find.
    QTest::addColumn<QStringList>("board");
    QTest::addColumn<int>("column"); // the one move: a disc, or a bomb, there
    QTest::addColumn<QString>("kind"); // "disc", "bomb", or "either" where both save the game
    QTest::newRow("the win across, though player 1 threatens down column 8")
        << QStringList{"........", "........", "........", "........", "........", ".......1", ".......1", "222....1"}
        << 4 << "disc";
    QTest::newRow("the block on top of player 1's three down column 6")
        << QStringList{"........", "........", "........", "........", "........", ".....1..", ".....1..", "22...1.2"}
        << 6 << "either";
    QTest::newRow("the rising diagonal's fourth disc")
        << QStringList{"........", "........", "........", "........", "........", "..21....", ".212....", "2121...1"}
        << 4 << "disc";
    QTest::newRow("the bomb on column 5, which holds both of player 1's threats")
        << QStringList{"........", "........", "........", "........", "........", "....1...", ".22.1...", "211.12.2"}
        << 5 << "bomb";
}

void HintTest::theHintMarksTheEnginesMoveUntilThePlayerMoves()
{
    QFETCH(QStringList, board);
    QFETCH(int, column);
    QFETCH(QString, kind);
    const ComputerOnPath path(QStringLiteral(TUMBLEGRID_BOT_PROGRAM));
    SeamRecorders rec;
    auto window = makeCopy();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    auto *hintButton = control<QPushButton>(*window, "HintButton");
    QVERIFY(!shown(*window, hintButton));
    window->findChild<ComputerPlay *>()->play(1, ComputerOpponent::FirstMove::Player);
    QVERIFY(waitUntil([&] { return window->core().rules().peerVerified || columnButtons(*window) == "shown"; }, 20000));
    QVERIFY(waitUntil([&] { return shown(*window, hintButton) && hintButton->isEnabled(); }, 20000));

    setUpBoard(*window, board);
    giveTurn(window->core(), TurnPhase::OwnMove);
    // The engine's own choice, searched as the hint searches.
    tg::Searcher searcher(16);
    tg::SearchLimits limits;
    limits.thinkMs = HintGiver::kThinkMs;
    const int engineMove = searcher.think(bot::positionOf(window->core().rules()), limits).move;
    QCOMPARE(tg::moveColumn0(engineMove) + 1, column);

    const QStringList logBefore = lines(control<TextBox>(*window, "StatusLogView"));
    QVERIFY(press(hintButton));
    // The search runs beside the event loop: the press is back before it ends.
    QVERIFY(window->findChild<HintGiver *>()->thinking());
    QVERIFY(waitUntil([&] { return !hintMarks(*window).isEmpty(); }));
    // A disc's mark on the cell it lands in, a bomb's on the column's top disc.
    const HintGiver *hint = window->findChild<HintGiver *>();
    if (kind != "either") {
        QCOMPARE(tg::isBomb(engineMove), kind == "bomb");
        QCOMPARE(hint->hintIsBomb(), kind == "bomb");
    }
    int top = 9; // the column's top disc; 9: none
    for (int r = 8; r >= 1; --r)
        if (board.at(r - 1).at(column - 1) != '.')
            top = r;
    const int row = hint->hintIsBomb() ? top : top - 1;
    QCOMPARE(hintMarks(*window), QStringList{QStringLiteral("%1:%2").arg(column).arg(row)});
    QVERIFY(disc(*window, column, row)->accessibleName().endsWith(", the hint")); // a reader hears it too
    QCOMPARE(lines(control<TextBox>(*window, "StatusLogView")).mid(logBefore.size()),
             QStringList{(hint->hintIsBomb() ? "Hint: a bomb on column " : "Hint: column ") + QString::number(column) + "."});

    // The player moves elsewhere (column 7 is empty here and on the
    // computer's own board): the mark goes.
    QVERIFY(pressShown(*window, columnButton(*window, 7)));
    QVERIFY(hintMarks(*window).isEmpty());
    QVERIFY(!hintButton->isEnabled()); // the computer's move now
    QVERIFY2(rec.boxes.boxes.empty(), qPrintable(rec.boxes.shown().join('\n')));
}

void HintTest::thereIsNoHintAgainstAPerson()
{
    SeamRecorders rec;
    TwoCopies pair;
    QVERIFY(pair.start());
    for (GameWindow *copy : {pair.connector.get(), pair.listener.get()}) {
        QVERIFY(!shown(*copy, control<QPushButton>(*copy, "HintButton")));
        copy->findChild<HintGiver *>()->ask(); // as the key would
        QVERIFY(!copy->findChild<HintGiver *>()->thinking());
    }
    QVERIFY(playMoves(*pair.connector, *pair.listener, "34"));
    QTest::keyClick(pair.connector.get(), Qt::Key_H, Qt::ControlModifier);
    for (GameWindow *copy : {pair.connector.get(), pair.listener.get()}) {
        QVERIFY(!copy->findChild<HintGiver *>()->offered());
        QVERIFY(!copy->findChild<HintGiver *>()->thinking()); // no search was started
        QVERIFY(hintMarks(*copy).isEmpty());
        QVERIFY(!lines(control<TextBox>(*copy, "StatusLogView")).join('\n').contains("Hint"));
    }
}

QTEST_MAIN(HintTest)
#include "tst_hint.moc"
