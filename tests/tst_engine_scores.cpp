// The scores the computer's search reports: a forced win or loss carries its
// exact distance (kMate - ply), whichever path the search took to it, and on
// random positions the search agrees with the plain alpha-beta wherever one
// of the two has proven a result within the depth both searched.
#include "bot/engine/plain_search.h"
#include "bot/engine/position.h"
#include "bot/engine/search.h"

#include <QtTest>

#include <cstdlib>
#include <random>

using namespace tg;

namespace {

// Eight rows, top row first: '.' empty, '1' and '2' discs.
Position parse(const QStringList &rows, int side, int bombs)
{
    Position p;
    for (int r = 1; r <= 8; ++r)
        for (int c = 0; c < 8; ++c) {
            const char x = rows.at(r - 1).at(c).toLatin1();
            if (x == '1' || x == '2')
                p.disc[x - '1'] |= cellBit(c, 8 - r);
        }
    p.side = std::uint8_t(side);
    p.bombs[0] = p.bombs[1] = std::uint8_t(bombs);
    return p;
}

QString describe(const Position &p)
{
    QString text = QStringLiteral("side %1, bombs %2/%3:").arg(p.side).arg(p.bombs[0]).arg(p.bombs[1]);
    for (int r = 1; r <= 8; ++r) {
        text += QLatin1Char(' ');
        for (int c = 0; c < 8; ++c) {
            const char x = p.cell(c, r);
            text += x == ' ' ? QLatin1Char('.') : QLatin1Char(x);
        }
    }
    return text;
}

bool isMate(int score) { return std::abs(score) > kMateBound; }
int matePly(int score) { return kMate - std::abs(score); }

// A position reached by random drops that win nothing, with no win for the
// side to move on the spot (the search answers that one before searching).
bool randomPosition(std::mt19937_64 &rng, int discs, Position &out)
{
    for (int attempt = 0; attempt < 1000; ++attempt) {
        Position p = Position::start(true);
        bool over = false;
        while (popcount(p.occupied()) < discs && !over) {
            const Bits quiet = p.playable() & ~winningCells(p.disc[p.side], p.occupied());
            if (!quiet)
                over = true;
            else
                over = p.drop(randomCell(quiet, rng) / 8) != Outcome::None;
        }
        if (over || (winningCells(p.disc[p.side], p.occupied()) & p.playable()))
            continue;
        out = p;
        return true;
    }
    return false;
}

SearchLimits fixedDepth(int depth)
{
    SearchLimits limits;
    limits.maxDepth = depth;
    limits.thinkMs = 0;
    limits.solveEmpties = 0; // the search itself, not the end-game solver
    return limits;
}

} // namespace

class EngineScoresTest : public QObject {
    Q_OBJECT

private slots:
    void aForcedResultScoresItsDistance_data();
    void aForcedResultScoresItsDistance();
    void theSearchAgreesWithThePlainSearchOnProvenResults_data();
    void theSearchAgreesWithThePlainSearchOnProvenResults();
    void theSearchValuesSmallEndgamesExactlyAsThePlainSearch();
    void aFixedDepthScoreIsTheSameWhateverTheTableHolds_data();
    void aFixedDepthScoreIsTheSameWhateverTheTableHolds();
};

void EngineScoresTest::aForcedResultScoresItsDistance_data()
{
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<int>("side");
    QTest::addColumn<int>("bombs");
    QTest::addColumn<int>("ply"); // the ply that ends the game; > 0 the side to move wins, < 0 it loses

    QTest::newRow("win at once") << QStringList{"........", "........", "........", "........",
                                                "........", "..2.....", "..2.....", "2.21.11."}
                                 << 0 << 0 << 1;
    QTest::newRow("two threats: lost at the reply")
        << QStringList{"........", "........", "1.......", "1.2.....", "2.1....1", "1122...2", "1222..11", "21212221"}
        << 0 << 0 << -2;
    QTest::newRow("two threats, bombs in hand: still lost at the reply")
        << QStringList{"........", "........", "........", "1.......", "1..2.21.", "2..1.222", "1121.222", "11122112"}
        << 0 << 2 << -2;
    QTest::newRow("win with the third move")
        << QStringList{"........", "........", "........", "....12..", ".2..21..", ".1..12..", ".22.11..", "22112121"}
        << 1 << 0 << 3;
    QTest::newRow("win with the third move, low board")
        << QStringList{"........", "........", "........", "........", ".1......", "22..2.22", "121.1.11", "21122121"}
        << 1 << 0 << 3;
    QTest::newRow("lost at the fourth ply")
        << QStringList{"........", "........", "........", ".....2..", "2....2..", "1.1.21..", "212.22.1", "21211121"}
        << 0 << 0 << -4;
    QTest::newRow("lost at the fourth ply, tall columns")
        << QStringList{"........", "........", "...1....", "...2..21", "...12.21", "..212112", ".1121222", "11212212"}
        << 0 << 0 << -4;
    QTest::newRow("win with the fifth move")
        << QStringList{"........", "........", "........", "........", "........", "..1.112.", "..2.1222", ".11.2122"}
        << 0 << 0 << 5;
    QTest::newRow("win with the fifth move, player 2")
        << QStringList{"........", "........", "2.......", "1.......", "1.1.....", "1.2.....", "22212...", "211121.2"}
        << 1 << 0 << 5;
    QTest::newRow("lost at the sixth ply")
        << QStringList{"........", ".....1..", ".....2..", ".....2..", "...1.1..", "...1.2..", "1..121..", "12.21222"}
        << 1 << 0 << -6;
    QTest::newRow("lost at the sixth ply, low board")
        << QStringList{"........", "........", "........", "........", ".....2..", "..2..221", ".112.112", "12121212"}
        << 0 << 0 << -6;
    QTest::newRow("win with the seventh move")
        << QStringList{"........", "........", "........", "........", "2..1..2.", "21.1..22", "11.21211", "22211221"}
        << 0 << 0 << 7;
    QTest::newRow("win with the seventh move, bombs in hand")
        << QStringList{"........", "........", "........", "........", "......2.", "..1.1.2.", "..212211", "22211211"}
        << 1 << 2 << 7;
}

void EngineScoresTest::aForcedResultScoresItsDistance()
{
    QFETCH(QStringList, rows);
    QFETCH(int, side);
    QFETCH(int, bombs);
    QFETCH(int, ply);
    const Position p = parse(rows, side, bombs);
    const int expected = ply > 0 ? kMate - ply : -(kMate + ply);

    // Deepening to the result, with what the table learnt on the way.
    Searcher searcher(16);
    const SearchResult deepening = searcher.think(p, fixedDepth(std::abs(ply) + 2));
    QCOMPARE(deepening.score, expected);
    QVERIFY(p.legal(deepening.move));

    // The same searcher again, its table full of this position's lines.
    QCOMPARE(searcher.think(p, fixedDepth(std::abs(ply) + 2)).score, expected);

    // One fixed-depth search from an empty table.
    Searcher fresh(16);
    QCOMPARE(fresh.searchDepth(p, std::abs(ply) + 1).score, expected);

    // A winning move keeps the win, one ply shorter for the opponent.
    if (ply > 1) {
        Position child = p;
        QCOMPARE(child.play(deepening.move), Outcome::None);
        Searcher after(16);
        QCOMPARE(after.searchDepth(child, ply).score, -(kMate - (ply - 1)));
    }
}

void EngineScoresTest::theSearchAgreesWithThePlainSearchOnProvenResults_data()
{
    QTest::addColumn<int>("seed");
    QTest::addColumn<int>("bombs");
    QTest::newRow("bombless games") << 3 << 0;
    QTest::newRow("a bomb each") << 5 << 1;
    QTest::newRow("three bombs each") << 8 << 3;
}

// Wherever the plain search proves a result within its depth, that is the
// exact result, and the search must report the same score; a result the
// search proves within that depth must be the plain search's too.
void EngineScoresTest::theSearchAgreesWithThePlainSearchOnProvenResults()
{
    QFETCH(int, seed);
    QFETCH(int, bombs);
    constexpr int kDepth = 5;
    std::mt19937_64 rng{std::uint64_t(seed)};
    Searcher searcher(16);
    PlainSearch plain;
    int proven = 0;
    for (int i = 0; i < 120; ++i) {
        Position p;
        QVERIFY(randomPosition(rng, 14 + int(rng() % 24), p));
        p.bombs[0] = p.bombs[1] = std::uint8_t(bombs);
        const PlainSearch::Result reference = plain.search(ArrayBoard::from(p), kDepth);
        searcher.clear();
        const SearchResult deepening = searcher.think(p, fixedDepth(kDepth));
        const SearchResult fixed = searcher.searchDepth(p, kDepth);
        for (const int score : {deepening.score, fixed.score}) {
            if (isMate(reference.score) || (isMate(score) && matePly(score) <= kDepth))
                QVERIFY2(score == reference.score,
                         qPrintable(QStringLiteral("%1 against %2 for %3").arg(score).arg(reference.score).arg(describe(p))));
        }
        proven += isMate(reference.score);
    }
    QVERIFY2(proven >= 20, "too few proven results to compare");
}

// Deeper than the cells left, both searches see every line to its end: the
// scores are the game's exact values and must be the same, distance and all.
void EngineScoresTest::theSearchValuesSmallEndgamesExactlyAsThePlainSearch()
{
    std::mt19937_64 rng(17);
    Searcher searcher(16);
    PlainSearch plain;
    for (int i = 0; i < 60; ++i) {
        Position p;
        const int empties = 6 + int(rng() % 6);
        QVERIFY(randomPosition(rng, 64 - empties, p));
        const PlainSearch::Result reference = plain.search(ArrayBoard::from(p), empties + 1);
        const SearchResult deepening = searcher.think(p, fixedDepth(empties + 1));
        QVERIFY2(deepening.score == reference.score,
                 qPrintable(QStringLiteral("%1 against %2 for %3").arg(deepening.score).arg(reference.score).arg(describe(p))));
    }
}

void EngineScoresTest::aFixedDepthScoreIsTheSameWhateverTheTableHolds_data()
{
    QTest::addColumn<int>("depth");
    QTest::newRow("7 plies") << 7;
    QTest::newRow("8 plies") << 8;
}

// Without bombs a position comes back only at the same ply, so every table
// entry the search may cut on was searched exactly as deep: the full-width
// score at a fixed depth is one number, whether the table is empty, small or
// filled by the shallower passes of deepening. Bounds misused show as a
// difference.
void EngineScoresTest::aFixedDepthScoreIsTheSameWhateverTheTableHolds()
{
    QFETCH(int, depth);
    std::mt19937_64 rng(99);
    Searcher deepening(16);
    for (int i = 0; i < 250; ++i) {
        Position p;
        QVERIFY(randomPosition(rng, 10 + int(rng() % 30), p));
        deepening.clear();
        const SearchResult deepened = deepening.think(p, fixedDepth(depth));
        Searcher fresh(16);
        const int score = fresh.searchDepth(p, depth).score;
        Searcher small(8); // many positions share a slot
        const QString where = describe(p);
        QVERIFY2(small.searchDepth(p, depth).score == score, qPrintable(where));
        if (deepened.depth == depth) // deepening stops early at a proven result
            QVERIFY2(deepened.score == score,
                     qPrintable(QStringLiteral("%1 against %2 for %3").arg(deepened.score).arg(score).arg(where)));
    }
}

QTEST_APPLESS_MAIN(EngineScoresTest)
#include "tst_engine_scores.moc"
