// The computer opponent's engine against the game's own rules: bitboard drops,
// bombs and the win test on random playouts, the exact solver against a
// brute-force minimax, and the search's handling of immediate threats.
#include "bot/engine/plain_search.h"
#include "bot/engine/position.h"
#include "bot/engine/search.h"
#include "game/rules.h"
#include "game/win_test.h"

#include <QtTest>

#include <cstring>
#include <random>
#include <string>
#include <unordered_map>

using namespace tg;

namespace {

// The game's view of a position: board[column - 1][row - 1], row 1 at the top.
struct GameBoard {
    // The first index is the column, so one column is eight adjacent bytes. BruteForce relies on
    // this when it saves or clears a column with one memory call, and when it takes all 64 bytes
    // as part of its key.
    Cell cells[8][8];
    int bombs[2] = {kBombsPerGame, kBombsPerGame};
    // Side 0 plays '1' and side 1 plays '2', so a new board has player 2 to move. compareBoards
    // holds this against the engine's own start position.
    int side = 1;

    GameBoard()
    {
        for (auto &column : cells)
            for (Cell &cell : column)
                cell = Cell::Empty;
    }
    // Discs stack from the bottom, so a taken top cell means a full column. Eight taken top cells
    // therefore mean that no drop is left, which is a draw unless the last disc won.
    bool topRowFull() const
    {
        for (int c = 0; c < 8; ++c)
            if (rules::isFree(cells[c][0]))
                return false;
        return true;
    }
};

// Boards are drawn as eight rows, top row first: '.' empty, '1' and '2' discs.
Position parse(const QStringList &rows, int side, int bombs1 = 0, int bombs2 = 0)
{
    // Any character other than '1' and '2' leaves its cell empty. Discs are not checked for
    // support from below, which lets the roomForFour rows draw cells floating in the air.
    Position p;
    p.disc[0] = p.disc[1] = 0;
    for (int r = 1; r <= 8; ++r)
        for (int c = 0; c < 8; ++c) {
            const char x = rows.at(r - 1).at(c).toLatin1();
            // Drawn rows count from the top and the engine's heights from the bottom: row 8
            // becomes height 0 and row 1 becomes height 7.
            if (x == '1' || x == '2')
                p.disc[x - '1'] |= cellBit(c, 8 - r);
        }
    p.side = std::uint8_t(side);
    p.bombs[0] = std::uint8_t(bombs1);
    p.bombs[1] = std::uint8_t(bombs2);
    return p;
}

// The inverse of parse for the discs. Comparing two drawn boards lets a failed QCOMPARE point to a
// row of text rather than to a pair of bit sets.
QStringList draw(const Position &p)
{
    QStringList rows;
    for (int r = 1; r <= 8; ++r) {
        QString line;
        for (int c = 0; c < 8; ++c) {
            const char x = p.cell(c, r);
            line += x == ' ' ? QLatin1Char('.') : QLatin1Char(x);
        }
        rows << line;
    }
    return rows;
}

// Checks the whole state, not just the discs: a turn not handed over, or a bomb charged to the
// wrong player, shows at the move that caused it.
void compareBoards(const Position &p, const GameBoard &g)
{
    for (int c = 0; c < 8; ++c)
        for (int r = 1; r <= 8; ++r)
            QCOMPARE(p.cell(c, r), char(g.cells[c][r - 1]));
    QCOMPARE(int(p.side), g.side);
    QCOMPARE(int(p.bombs[0]), g.bombs[0]);
    QCOMPARE(int(p.bombs[1]), g.bombs[1]);
}

// Exhaustive minimax with a memo of positions already valued: +1 the side to
// move wins, 0 draw, -1 it loses. Uses the game's own win test.
class BruteForce {
public:
    // The game must not be over yet, because only a disc placed here is tested for a win or a full
    // board. The board is changed in place and every change is undone before returning, so the
    // caller gets it back as it was.
    int value(GameBoard &g)
    {
        // The key holds all that the value depends on: 64 cells, both bomb counts and the side to
        // move, 67 characters in all. It is built before the first trial move, while the board is
        // still the position being valued.
        std::string key(reinterpret_cast<const char *>(g.cells), 64);
        key += char('0' + g.bombs[0]);
        key += char('0' + g.bombs[1]);
        key += char('0' + g.side);
        const auto it = memo_.find(key);
        if (it != memo_.end())
            return it->second;
        const char me = g.side == 0 ? '1' : '2';
        // Lower than any real value, so the first move tried replaces it. A position that is not
        // over has a free column, so at least one drop is tried and -2 is not returned.
        int best = -2;
        // A value of 1 cannot be bettered, so both loops stop there. The result is still exact and
        // may go into the memo.
        for (int c = 1; c <= 8 && best < 1; ++c) {
            const int row = rules::landingRow(g.cells, c);
            if (row == 0)
                continue;
            g.cells[c - 1][row - 1] = Cell(me);
            int v;
            // The win is tested before the full board, so a last disc that completes a line counts
            // as a win and not as a draw.
            if (findWin(g.cells, c, row).player == me)
                v = 1;
            else if (g.topRowFull())
                v = 0;
            else {
                // The recursive call values the position for the opponent, hence the minus sign:
                // their loss of -1 is worth +1 here. The side is flipped back before the disc is
                // removed and the next column is tried.
                g.side ^= 1;
                v = -value(g);
                g.side ^= 1;
            }
            g.cells[c - 1][row - 1] = Cell::Empty;
            best = std::max(best, v);
        }
        // A bomb is tried on every column, even an empty one, where it only passes the turn. The
        // recursion still ends, since each bomb lowers a count and each drop fills a cell.
        for (int c = 1; c <= 8 && best < 1 && g.bombs[g.side] > 0; ++c) {
            // A bomb can remove up to eight discs, so the whole column is kept for the undo, where
            // a drop needs just one cell reset.
            char saved[8];
            std::memcpy(saved, g.cells[c - 1], 8);
            std::memset(g.cells[c - 1], ' ', 8);
            // The count goes down before the side changes and goes up again after it has changed
            // back. In any other order the opponent would be charged for the bomb.
            --g.bombs[g.side];
            g.side ^= 1;
            // No win test comes before the recursion: a bomb places no disc, so it cannot win,
            // whatever lines it leaves standing.
            const int v = -value(g);
            g.side ^= 1;
            ++g.bombs[g.side];
            std::memcpy(g.cells[c - 1], saved, 8);
            best = std::max(best, v);
        }
        memo_.emplace(std::move(key), best);
        return best;
    }

private:
    // Values are from the view of the side to move. The memo lives as long as the object, so
    // valuing a child after its parent can reuse what is already known.
    std::unordered_map<std::string, int> memo_;
};

// The casts work because the engine's cell() gives the same characters as the game's Cell, with a
// space for an empty cell. Columns count from 0 in both, while rows count from 1 in the engine's
// call.
GameBoard toGame(const Position &p)
{
    GameBoard g;
    for (int c = 0; c < 8; ++c)
        for (int r = 1; r <= 8; ++r)
            g.cells[c][r - 1] = Cell(p.cell(c, r));
    g.bombs[0] = p.bombs[0];
    g.bombs[1] = p.bombs[1];
    g.side = p.side;
    return g;
}

// A position reached by random drops that end no game, with `empties` free
// cells left and the side to move not able to win at once.
bool randomEndgame(std::mt19937_64 &rng, int empties, Position &out)
{
    // An attempt that ends early or leaves a win on the board is thrown away and begun again from
    // the start position. After 1000 failures the result is false and `out` is untouched, so
    // callers check it with QVERIFY.
    for (int attempt = 0; attempt < 1000; ++attempt) {
        Position p = Position::start(true);
        bool over = false;
        while (p.emptyCells() > empties && !over) {
            // Random drops that complete no line, so the game lasts.
            const Bits quiet = p.playable() & ~winningCells(p.disc[p.side], p.occupied());
            // Every cell that can be played would win for the side to move, so no quiet drop
            // exists and the attempt is given up.
            if (!quiet) {
                over = true;
                break;
            }
            // The cell number divided by 8 is its column: cell 35 lies in column 4, counted from
            // 0. Any outcome but None ends the attempt, a draw included.
            over = p.drop(randomCell(quiet, rng) / 8) != Outcome::None;
        }
        if (over)
            continue;
        // The loop kept each mover from winning, but the side now to move may still have a winning
        // drop. Such a position would be settled in one move, so it is rejected.
        if (winningCells(p.disc[p.side], p.occupied()) & p.playable())
            continue;
        out = p;
        return true;
    }
    return false;
}

} // namespace

// Qt Test runs each private slot as a test. A slot whose name ends in _data is not a test itself:
// it fills the table for the slot of the same name, which then runs once per row and reads its
// values with QFETCH.
class BotEngineTest : public QObject {
    Q_OBJECT

private slots:
    void dropsBombsAndWinsFollowTheGamesRulesOnRandomPlayouts_data()
    {
        QTest::addColumn<quint64>("seed");
        QTest::addColumn<int>("bombPercent");
        QTest::addColumn<bool>("playOnAfterWins"); // lines then lie off the placed disc
        QTest::newRow("bombless games") << quint64(1) << 0 << false;
        QTest::newRow("a bomb now and then") << quint64(2) << 8 << false;
        QTest::newRow("bombs often, boards full of old lines") << quint64(3) << 25 << true;
        QTest::newRow("no bombs, played on past every win to a full board") << quint64(4) << 0 << true;
    }
    // Plays the same random moves on the engine's Position and on the game's board, and compares
    // the two after every move. The fixed seed makes a failing row repeat exactly.
    void dropsBombsAndWinsFollowTheGamesRulesOnRandomPlayouts()
    {
        QFETCH(quint64, seed);
        QFETCH(int, bombPercent);
        QFETCH(bool, playOnAfterWins);
        std::mt19937_64 rng(seed);
        int wins = 0, draws = 0, bombsFired = 0;
        for (int game = 0; game < 300; ++game) {
            Position p = Position::start();
            GameBoard g;
            // The loop normally leaves by the break below. Without bombs 64 drops fill the board;
            // each bomb adds its own turn and gives back at most eight cells, so nine steps at
            // most.
            for (int step = 0; step < 200; ++step) {
                // Which columns take a disc: the game's full-column rule reads the top cell.
                for (int c = 0; c < 8; ++c) {
                    QCOMPARE(p.canDrop(c), rules::isFree(g.cells[c][0]));
                    const int row = rules::landingRow(g.cells, c + 1);
                    // The game gives a row from the top, or 0 for a full column; the engine gives
                    // a height from the bottom, or 8 for a full column. Row 8 is height 0, row 1
                    // is height 7, and row 0 has to be mapped apart.
                    QCOMPARE(p.landingHeight(c), row == 0 ? 8 : 8 - row);
                }
                // With 0 percent the comparison cannot be true, as the remainder is never below 0,
                // so that row fires no bombs at all.
                if (g.bombs[g.side] > 0 && int(rng() % 100) < bombPercent) {
                    const int c = int(rng() % 8);
                    p.bomb(c);
                    for (int r = 0; r < 8; ++r)
                        g.cells[c][r] = Cell::Empty;
                    --g.bombs[g.side];
                    g.side ^= 1;
                    ++bombsFired;
                    compareBoards(p, g);
                    continue;
                }
                const int m = randomDrop(p, rng);
                // A drop must exist here: the loop ends once the top row is full, and a bomb only
                // frees cells.
                QVERIFY(m != kNoMove);
                const int c = moveColumn0(m);
                const int row = rules::landingRow(g.cells, c + 1);
                QVERIFY(row >= 1);
                const char me = g.side == 0 ? '1' : '2';
                // This has to be worked out before the drop, which changes both the side to move
                // and the occupied cells. A column has one playable cell at most, so the mask
                // leaves just the cell where this disc will land.
                const bool predicted = (winningCells(p.disc[p.side], p.occupied()) & p.playable() & columnMask(c)) != 0;
                const Outcome outcome = p.drop(c);
                g.cells[c][row - 1] = Cell(me);
                // The turn passes even when the drop has won. The row that plays on past wins
                // needs this, and compareBoards expects the engine to do the same.
                g.side ^= 1;
                compareBoards(p, g);
                const WinResult win = findWin(g.cells, c + 1, row);
                QCOMPARE(outcome == Outcome::Win, bool(win));
                QCOMPARE(predicted, bool(win));
                if (win)
                    QCOMPARE(win.player, me);
                // A disc that fills the board and also completes a line must be reported as a win,
                // not a draw.
                QCOMPARE(outcome == Outcome::Draw, !win && g.topRowFull());
                if (outcome == Outcome::Win)
                    ++wins;
                if (outcome == Outcome::Draw)
                    ++draws;
                // When playing on, only a full board ends the game. Finished lines then stay on
                // the board, and later drops elsewhere must not be reported as wins because of
                // them.
                if (g.topRowFull() || (outcome == Outcome::Win && !playOnAfterWins))
                    break;
            }
        }
        // These counts guard against an empty success: if the playouts hardly produced wins, bombs
        // or draws, the comparisons above would pass without having tested them.
        QVERIFY(wins > 100);
        if (bombPercent > 0)
            QVERIFY(bombsFired > 100);
        if (playOnAfterWins)
            QVERIFY(draws > 0);
    }

    void aBombClearsItsColumnOnBothPlayersBoards_data()
    {
        QTest::addColumn<QStringList>("before");
        // Columns are numbered from 1 here, as a player counts them; the test subtracts 1 for the
        // engine.
        QTest::addColumn<int>("column");
        QTest::addColumn<QStringList>("after");
        QTest::newRow("a mixed column 3 in the middle of the board") << QStringList{
            "........", "........", "........", "........",
            "..2.....", "..1.....", "..21....", "1.122..."} << 3 << QStringList{
            "........", "........", "........", "........",
            "........", "........", "...1....", "1..22..."};
        QTest::newRow("a full column 1 next to a full column 2") << QStringList{
            "12......", "21......", "12......", "21......",
            "12......", "21......", "12......", "21......"} << 1 << QStringList{
            ".2......", ".1......", ".2......", ".1......",
            ".2......", ".1......", ".2......", ".1......"};
        QTest::newRow("column 8 at the right edge") << QStringList{
            "........", "........", "........", "........",
            "........", ".......1", "......12", "......22"} << 8 << QStringList{
            "........", "........", "........", "........",
            "........", "........", "......1.", "......2."};
        QTest::newRow("an empty column changes nothing") << QStringList{
            "........", "........", "........", "........",
            "........", "........", "1......2", "2......1"} << 4 << QStringList{
            "........", "........", "........", "........",
            "........", "........", "1......2", "2......1"};
    }
    void aBombClearsItsColumnOnBothPlayersBoards()
    {
        QFETCH(QStringList, before);
        QFETCH(int, column);
        QFETCH(QStringList, after);
        // Player 2 is to move with two bombs and player 1 holds three. The counts differ, so
        // taking a bomb from the wrong player cannot go unnoticed.
        Position p = parse(before, 1, 3, 2);
        QVERIFY(p.legal(bombMove(column - 1)));
        QCOMPARE(p.play(bombMove(column - 1)), Outcome::None);
        QCOMPARE(draw(p), after);
        QCOMPARE(int(p.bombs[1]), 1); // the bomber's count
        QCOMPARE(int(p.bombs[0]), 3);
        QCOMPARE(int(p.side), 0);     // and the turn is handed over
        // No cell may belong to both players after the column has been cleared.
        QVERIFY((p.disc[0] & p.disc[1]) == 0);
        // The column takes discs from the bottom again.
        QCOMPARE(p.landingHeight(column - 1), 0);
    }

    void aLineLeftStandingAfterABombWinsOnlyWhenADiscIsPlacedIntoIt()
    {
        // Player 2 has four across row 8 that was never announced (the board
        // reached this through a bomb): a drop elsewhere does not win.
        Position p = parse({"........", "........", "........", "........",
                            "........", "........", "1.......", "12222..."}, 1);
        // The drop goes to column 8, away from the four in columns 2 to 5, though those discs
        // belong to the player moving.
        QCOMPARE(p.drop(7), Outcome::None);
        // Player 1 then places into a line of its own: that does.
        p = parse({"........", "........", "........", "........",
                   "........", "1.......", "1.......", "12222..."}, 0);
        // Column 1 holds player 1's discs in rows 6 to 8, so this one lands in row 5 and makes
        // four upright, while player 2's old line still stands.
        QCOMPARE(p.drop(0), Outcome::Win);
    }

    void roomForFourSeesOnlyLinesOnTheBoard_data()
    {
        QTest::addColumn<QStringList>("rows"); // '1': the cells of the set
        QTest::addColumn<bool>("room");
        QTest::newRow("four across the top row") << QStringList{
            "....1111", "........", "........", "........", "........", "........", "........", "........"} << true;
        QTest::newRow("four up the last column") << QStringList{
            ".......1", ".......1", ".......1", ".......1", "........", "........", "........", "........"} << true;
        QTest::newRow("rising into the top right corner") << QStringList{
            ".......1", "......1.", ".....1..", "....1...", "........", "........", "........", "........"} << true;
        QTest::newRow("falling from the top left corner") << QStringList{
            "1.......", ".1......", "..1.....", "...1....", "........", "........", "........", "........"} << true;
        QTest::newRow("three across and one at the next row's start") << QStringList{
            ".....111", "1.......", "........", "........", "........", "........", "........", "........"} << false;
        // Counted column by column from the bottom, these are cells 6, 7, 8 and 9. They are
        // adjacent as numbers but not on the board, so a test by plain shifts would take them for
        // a line.
        QTest::newRow("a column's top two and the next one's bottom two") << QStringList{
            "1.......", "1.......", "........", "........", "........", "........", ".1......", ".1......"} << false;
        // These are cells 0, 7, 14 and 21 in the same count, evenly spaced by 7 as on a falling
        // diagonal. Cell 0 is at the bottom of column 1 though, and cell 7 at its top.
        QTest::newRow("falling across a column's end") << QStringList{
            "1.......", ".1......", "..1.....", "........", "........", "........", "........", "1......."} << false;
        // From column 4 in row 4, three cells run across, three down and three along a diagonal.
        // Seven cells meet there, yet no direction has four.
        QTest::newRow("three each way from one cell") << QStringList{
            "........", "........", "........", "...111..", "..11....", ".1.1....", "........", "........"} << false;
    }
    void roomForFourSeesOnlyLinesOnTheBoard()
    {
        QFETCH(QStringList, rows);
        QFETCH(bool, room);
        QCOMPARE(roomForFour(parse(rows, 0).disc[0]), room);
    }

    void theSolverAgreesWithBruteForceMinimax_data()
    {
        QTest::addColumn<int>("empties");
        QTest::addColumn<int>("bombs1");
        QTest::addColumn<int>("bombs2");
        QTest::addColumn<int>("positions");
        QTest::addColumn<int>("threads");
        QTest::addColumn<int>("proofsFrom");
        // Rows marked `usual` keep the engine's default for this limit; the rows with 0 change it
        // so that proofs come first even in endgames this small.
        const int usual = SearchLimits().proofsFrom;
        QTest::newRow("8 empty cells, no bombs") << 8 << 0 << 0 << 60 << 1 << usual;
        QTest::newRow("12 empty cells, no bombs") << 12 << 0 << 0 << 30 << 1 << usual;
        QTest::newRow("6 empty cells, one bomb for player 1") << 6 << 1 << 0 << 30 << 1 << usual;
        QTest::newRow("6 empty cells, one bomb for player 2") << 6 << 0 << 1 << 30 << 1 << usual;
        QTest::newRow("4 empty cells, one bomb each") << 4 << 1 << 1 << 20 << 1 << usual;
        // Threads meet in one table: a torn or misread entry shows as a wrong value.
        QTest::newRow("12 empty cells, no bombs, four threads") << 12 << 0 << 0 << 30 << 4 << usual;
        QTest::newRow("6 empty cells, one bomb each, four threads") << 6 << 1 << 1 << 30 << 4 << usual;
        // Proofs to a horizon first, as in longer games: a draw its horizon
        // made, or a bound of one kind of search taken for another, shows as
        // a wrong value.
        QTest::newRow("6 empty cells, one bomb for player 1, proofs first") << 6 << 1 << 0 << 30 << 1 << 0;
        QTest::newRow("6 empty cells, one bomb each, proofs first") << 6 << 1 << 1 << 30 << 1 << 0;
        QTest::newRow("6 empty cells, one bomb each, four threads, proofs first") << 6 << 1 << 1 << 30 << 4 << 0;
    }
    void theSolverAgreesWithBruteForceMinimax()
    {
        QFETCH(int, empties);
        QFETCH(int, bombs1);
        QFETCH(int, bombs2);
        QFETCH(int, positions);
        QFETCH(int, threads);
        QFETCH(int, proofsFrom);
        // The seed comes from the empties and bombs alone: 6 empties with a bomb each give 611.
        // Rows that differ only in threads or proofsFrom thus solve the same positions, so a
        // failure in just one of them points to that setting.
        std::mt19937_64 rng(std::uint64_t(empties * 100 + bombs1 * 10 + bombs2));
        // One searcher serves all positions of a row and is not cleared between them, so results
        // kept from earlier positions must not spoil later ones.
        Searcher searcher(16);
        searcher.setThreads(threads);
        int seen[3] = {0, 0, 0};
        for (int i = 0; i < positions; ++i) {
            Position p;
            QVERIFY(randomEndgame(rng, empties, p));
            // Bombs are handed out after the random drops, so they play no part in how the
            // position arose, but both the solver and the brute force may use them.
            p.bombs[0] = std::uint8_t(bombs1);
            p.bombs[1] = std::uint8_t(bombs2);
            BruteForce brute;
            GameBoard g = toGame(p);
            const int expected = brute.value(g);
            SearchLimits unlimited;
            unlimited.thinkMs = 0;
            unlimited.proofsFrom = proofsFrom;
            const SearchResult r = searcher.solve(p, unlimited);
            QVERIFY(r.exact);
            QCOMPARE(r.score, expected);
            // Index 0 counts losses, 1 draws and 2 wins, from the scores -1, 0 and 1.
            ++seen[expected + 1];
            // The move it names achieves that value.
            QVERIFY(p.legal(r.move));
            Position child = p;
            // A win or a draw is settled at once, since brute.value() must not be given a finished
            // game. Otherwise the child is valued for the opponent and the sign is turned.
            const Outcome outcome = child.play(r.move);
            int after;
            if (outcome == Outcome::Win)
                after = 1;
            else if (outcome == Outcome::Draw)
                after = 0;
            else {
                GameBoard gc = toGame(child);
                after = -brute.value(gc);
            }
            QCOMPARE(after, expected);
        }
        // The sample holds more than one kind of result.
        QVERIFY(int(seen[0] > 0) + int(seen[1] > 0) + int(seen[2] > 0) >= 2);
    }

    void theSearchTakesAWinAndBlocksALoss_data()
    {
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<int>("side"); // 0: player 1 to move, 1: player 2
        QTest::addColumn<int>("bombs");
        QTest::addColumn<QString>("expected"); // the moves that are right, "d3" drop, "b3" bomb
        QTest::newRow("three across with a gap: take the win") << QStringList{
            "........", "........", "........", "........",
            "........", "........", "1.1.....", "222.11.."} << 1 << 0 << QStringLiteral("d4");
        QTest::newRow("three up column 7: take the win over a bomb") << QStringList{
            "........", "........", "........", "........",
            "........", "......1.", "2.....1.", "22....1."} << 0 << 3 << QStringLiteral("d7");
        QTest::newRow("their three up column 2, no bombs: block") << QStringList{
            "........", "........", "........", "........",
            "........", ".2......", ".2......", "12.1...."} << 0 << 0 << QStringLiteral("d2");
        QTest::newRow("their diagonal into row 5 of column 4: block") << QStringList{
            "........", "........", "........", "........",
            "........", "..21....", ".211....", "2112...."} << 0 << 0 << QStringLiteral("d4");
        // Player 2 can complete the line at column 2 or column 6, and one drop closes only one of
        // them. A bomb on any of the three discs breaks the line, so three answers are accepted.
        QTest::newRow("two open ends of their three: only a bomb saves it") << QStringList{
            "........", "........", "........", "........",
            "........", "........", "1.....1.", "1.222..."} << 0 << 1 << QStringLiteral("b3 b4 b5");
    }
    void theSearchTakesAWinAndBlocksALoss()
    {
        QFETCH(QStringList, rows);
        QFETCH(int, side);
        QFETCH(int, bombs);
        QFETCH(QString, expected);
        // Only the side to move gets bombs, so the opponent's threats in these rows come from
        // drops alone.
        Position p = parse(rows, side, side == 0 ? bombs : 0, side == 1 ? bombs : 0);
        Searcher searcher(16);
        SearchLimits limits;
        // With no time limit and a fixed depth of 6, the result does not depend on the speed of
        // the machine.
        limits.thinkMs = 0;
        limits.maxDepth = 6;
        const SearchResult r = searcher.think(p, limits);
        // Moves are written as in the data: 'd' or 'b' and the column counted from 1, so a drop
        // into the engine's column 3 reads "d4".
        const QString got = QLatin1Char(isBomb(r.move) ? 'b' : 'd') + QString::number(moveColumn0(r.move) + 1);
        QVERIFY2(expected.split(QLatin1Char(' ')).contains(got), qPrintable(got));
    }

    void theTopLevelKeepsADrawnBombEndgameDrawnUnderTimePressure_data()
    {
        QTest::addColumn<int>("thinkMs");
        QTest::addColumn<int>("threads");
        QTest::newRow("50 ms") << 50 << 1;
        QTest::newRow("100 ms") << 100 << 1;
        QTest::newRow("200 ms") << 200 << 1;
        QTest::newRow("50 ms, four threads") << 50 << 4;
        QTest::newRow("200 ms, four threads") << 200 << 4;
    }
    void theTopLevelKeepsADrawnBombEndgameDrawnUnderTimePressure()
    {
        QFETCH(int, thinkMs);
        QFETCH(int, threads);
        // Player 1 to move, one bomb each: too large for the solver in that
        // time, and the bomb on column 4 loses where a drop into 1, 2 or 8 draws.
        const Position p = parse({"..1222..", "1.2211..", "2.11221.", "1.22112.",
                                  "2.112112", "12221221", "21112211", "12221122"}, 0, 1, 1);
        LevelPlayer bot(kTopLevel, thinkMs, 1, 20, threads);
        const SearchResult r = bot.choose(p);
        const QString got = QLatin1Char(isBomb(r.move) ? 'b' : 'd') + QString::number(moveColumn0(r.move) + 1);
        QVERIFY2(QStringList({"d1", "d2", "d8"}).contains(got),
                 qPrintable(got + QStringLiteral(" after depth ") + QString::number(r.depth)));
    }

    void theTopLevelKeepsWhatItCanProveOfItsMoves_data()
    {
        QTest::addColumn<QString>("position"); // rows top first, '/' between; the side to move; each side's bombs
        QTest::addColumn<QString>("holding");  // the moves that keep its value
        QTest::addColumn<int>("kiloNodes");
        QTest::addColumn<QString>("notYet");   // why it does not hold yet, where it does not
        const struct {
            const char *name, *position, *holding;
            // Both stay null for a position that holds at every budget. Otherwise notYetAt lists
            // names from `budgets`, parted by a comma and a space, and must match their spelling.
            const char *notYetAt = nullptr, *why = nullptr; // the budgets where it does not hold yet, and why
        } positions[] = {
            {"23 empty, a bomb each: four moves win",
             "..2.12../..2.21../..1.112./1.2.122./2.22211./1.21112./1.121221/1.122122 1 1 1", "d1 d7 d8 b6",
             "50 ms, 200 ms",
             "the quickest proof of a win, b6's, takes 480k nodes, more than the proofs' rounds give one move in "
             "these budgets, and the search picks d2, lost only 10M nodes deep"},
            {"16 empty, bombs 2 and 1: two moves win",
             ".1.11.12/.1.21.22/21.11.21/12.22.22/22.22.12/21.22.11/11211.11/21121.22 0 2 1", "d1 b3", "100 ms",
             "b3's proof (115k nodes) waits behind moves that do not settle in the rounds before, and the search "
             "fires the losing b4"},
            {"20 empty, a bomb each: one drop wins",
             "..111.../..122.2./..121.21/..212.12/.1222.12/.2211.21/.1121212/11221112 1 1 1", "d1"},
            {"15 empty, a bomb each: one drop draws",
             ".22111../.21212../121221../211121../122111../211222../212121.2/21212111 1 1 1", "d7"},
            {"22 empty, bombs 1 and 2: six moves win",
             "1.22..../1.12..../2.21.2../1121.11./2211.11./1122.12./2221.222/1122.121 1 1 2", "d2 d6 d7 d8 b4 b6"},
            {"26 empty, bombless: one drop wins",
             "......../.121..../.21122../.22211../.21112../.12211../112221.1/22111222 1 0 0", "d5"},
            {"29 empty, bombless: one drop wins",
             "......../....2.../2.122.../1.2111../1.1212../1.2212../2.212221/12211121 0 0 0", "d6"},
            // d7 is proven drawn in time, no win is: the search's move,
            // scored above a draw, is played over it.
            {"17 empty, a bomb each: the search's win over a proven draw",
             ".1.211../.2.1221./12.2122./21.1221./12.2112./21.2221./12.11121/21.21212 1 1 1", "d1 b5"},
        };
        // The nodes one thread of this engine searches in about 50, 100 and
        // 200 ms: bounded in nodes rather than time, so that a slow build or
        // a busy machine plays the same moves.
        const struct {
            const char *name;
            int kiloNodes;
        } budgets[] = {{"50 ms", 400}, {"100 ms", 800}, {"200 ms", 1600}};
        // Eight positions at three budgets make 24 rows. The list in notYetAt is split and
        // compared by whole names, so "50 ms, 200 ms" marks those two rows and leaves "100 ms" a
        // normal check.
        for (const auto &p : positions)
            for (const auto &b : budgets)
                QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(QLatin1String(p.name), QLatin1String(b.name))))
                    << QString::fromLatin1(p.position) << QString::fromLatin1(p.holding) << b.kiloNodes
                    << (p.notYetAt && QString::fromLatin1(p.notYetAt).split(QStringLiteral(", ")).contains(QLatin1String(b.name))
                            ? QString::fromLatin1(p.why)
                            : QString());
    }
    void theTopLevelKeepsWhatItCanProveOfItsMoves()
    {
        QFETCH(QString, position);
        QFETCH(QString, holding);
        QFETCH(int, kiloNodes);
        QFETCH(QString, notYet);
        const QStringList fields = position.split(QLatin1Char(' '));
        // The last three fields are the side to move and the bombs of players 1 and 2: "0 2 1"
        // means player 1 moves, holding two bombs against one.
        const Position p = parse(fields.at(0).split(QLatin1Char('/')), fields.at(1).toInt(), fields.at(2).toInt(),
                                 fields.at(3).toInt());
        // The searcher is called directly, not through LevelPlayer, so that the budget can be set
        // in nodes. A budget of 400 becomes 400,000 nodes, and solveEmpties is set to the top
        // level's own constant.
        Searcher searcher(22);
        SearchLimits limits;
        limits.thinkMs = 0;
        limits.maxNodes = std::uint64_t(kiloNodes) * 1000;
        limits.solveEmpties = kTopSolveEmpties;
        const SearchResult r = searcher.think(p, limits);
        const QString got = QLatin1Char(isBomb(r.move) ? 'b' : 'd') + QString::number(moveColumn0(r.move) + 1);
        // This has to come before the check it applies to. Qt Test also reports a failure when a
        // check expected to fail passes, so a row that begins to hold must be taken out of
        // notYetAt.
        if (!notYet.isEmpty())
            QEXPECT_FAIL("", qPrintable(notYet), Continue);
        QVERIFY2(holding.split(QLatin1Char(' ')).contains(got),
                 qPrintable(QStringLiteral("%1 after depth %2").arg(got).arg(r.depth)));
    }

    void aPositionAndItsMirrorImageShareOneTableEntry_data()
    {
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<int>("move");
        QTest::addColumn<int>("mirroredMove");
        const QStringList lopsided{"........", "........", "........", "........",
                                   "........", "1.......", "21......", "122....."};
        // Column c, counted from 0, mirrors to 7 - c: drop 1 becomes 6 and, in the next row, bomb
        // 2 becomes 5. A bomb must stay a bomb.
        QTest::newRow("a drop into column 2 is one into column 7") << lopsided << dropMove(1) << dropMove(6);
        QTest::newRow("a bomb on column 3 is one on column 6") << lopsided << bombMove(2) << bombMove(5);
        QTest::newRow("no move stays no move") << lopsided << int(kNoMove) << int(kNoMove);
        // The mirror image is the position itself: the move is kept as stored.
        QTest::newRow("a symmetric position") << QStringList{"........", "........", "........", "........",
                                                             "........", "........", "...11...", "..2112.."}
                                              << dropMove(0) << dropMove(0);
    }
    // Stores under the position and looks up its mirror image. Score, depth and flag must come
    // back unchanged, and only the move is turned to fit the board that asks.
    void aPositionAndItsMirrorImageShareOneTableEntry()
    {
        QFETCH(QStringList, rows);
        QFETCH(int, move);
        QFETCH(int, mirroredMove);
        Position p = parse(rows, 1, 2, 1);
        QStringList mirroredRows;
        // Reversing the text of each row mirrors the board left to right while the heights stay
        // the same, so every disc remains supported.
        for (const QString &row : rows) {
            QString reversed;
            for (int c = row.size() - 1; c >= 0; --c)
                reversed += row.at(c);
            mirroredRows << reversed;
        }
        const Position mirror = parse(mirroredRows, 1, 2, 1);
        Table table(10);
        table.store(p, 37, 9, Table::kLower, move);
        Table::Hit hit{};
        QVERIFY(table.probe(mirror, hit));
        QCOMPARE(hit.score, 37);
        QCOMPARE(hit.depth, 9);
        QCOMPARE(hit.flag, int(Table::kLower));
        QCOMPARE(hit.move, mirroredMove);
        // Asked with the board as stored, the same entry must give the move as stored, not the
        // mirrored one.
        QVERIFY(table.probe(p, hit));
        QCOMPARE(hit.move, move);
        // Bombs in hand and the side to move belong to the position.
        Position otherBombs = mirror;
        // Only one thing differs from the stored entry in each of these two lookups: first player
        // 1's bombs, 1 instead of 2, then the side to move. Either must be enough to miss.
        otherBombs.bombs[0] = 1;
        QVERIFY(!table.probe(otherBombs, hit));
        Position otherSide = mirror;
        otherSide.side = 0;
        QVERIFY(!table.probe(otherSide, hit));
    }

    void aNewGameSearchesAsAFreshSearcherDoes()
    {
        // A bomb endgame whose solve fills the solver's tables, the shared
        // one and each searcher's own: after clear() the same solve must
        // take as many nodes as in a searcher that never saw it, so that one
        // seed plays one game again.
        const Position p = parse({".22111..", ".21212..", "121221..", "211121..", "122111..", "211222..", "212121.2",
                                  "21212111"}, 1, 1, 1);
        SearchLimits unlimited;
        unlimited.thinkMs = 0;
        Searcher fresh(18);
        const SearchResult expected = fresh.solve(p, unlimited);
        QVERIFY(expected.exact);
        Searcher used(18);
        // The result is dropped on purpose; this call is here to fill the tables that clear() then
        // has to empty.
        used.solve(p, unlimited);
        used.clear();
        const SearchResult again = used.solve(p, unlimited);
        // The node count is the sharper check. Anything left from the first solve could cut lines
        // short and change the count, even where the chosen move stays the same.
        QCOMPARE(again.nodes, expected.nodes);
        QCOMPARE(again.move, expected.move);
    }

    void whatTheSolverProvedOfAPositionOutlivesTheSearchOfIt_data()
    {
        QTest::addColumn<int>("flag");
        QTest::addColumn<int>("agesPassed");
        QTest::newRow("a proven lower bound, the same search") << int(Table::kLower) << 0;
        QTest::newRow("a proven upper bound, moves later") << int(Table::kUpper) << 5;
        QTest::newRow("a proven draw, moves later") << int(Table::kExact) << 5;
    }
    void whatTheSolverProvedOfAPositionOutlivesTheSearchOfIt()
    {
        QFETCH(int, flag);
        QFETCH(int, agesPassed);
        // The solver's entries are as deep as the game is long; the
        // depth-limited search of the same position stores a shallow guess.
        Table table(10);
        std::mt19937_64 rng(8);
        Position p;
        QVERIFY(randomEndgame(rng, 24, p));
        // A proven entry of depth 190 comes first, then a guess of depth 9 with another score and
        // move for the same position. Whichever survives can be told by its depth.
        table.store(p, 0, 190, flag, dropMove(2));
        for (int i = 0; i < agesPassed; ++i)
            table.nextAge();
        table.store(p, 35, 9, Table::kExact, dropMove(5));
        Table::Hit hit{};
        QVERIFY(table.probe(p, hit));
        QCOMPARE(hit.depth, 190);
        QCOMPARE(hit.flag, flag);
        QCOMPARE(hit.score, 0);
    }

    void aDeepEntryOutlivesShallowOnesUntilItIsOld_data()
    {
        QTest::addColumn<int>("agesPassed");
        QTest::addColumn<bool>("kept");
        QTest::newRow("the same search") << 0 << true;
        QTest::newRow("the next move's search") << 1 << true;
        QTest::newRow("three moves later") << 3 << false;
    }
    // Here other positions compete for the entry's place, where the test before stored one
    // position twice. A deep entry must hold out against shallow ones at first, but must give way
    // once enough ages have passed.
    void aDeepEntryOutlivesShallowOnesUntilItIsOld()
    {
        QFETCH(int, agesPassed);
        QFETCH(bool, kept);
        // Sixteen entries in four buckets, flooded with shallow results.
        Table table(4);
        std::mt19937_64 rng(5);
        Position deep;
        QVERIFY(randomEndgame(rng, 30, deep));
        table.store(deep, -120, 12, Table::kExact, dropMove(3));
        for (int i = 0; i < agesPassed; ++i)
            table.nextAge();
        // 2000 results for sixteen entries means that every place is fought over many times, so
        // the deep entry cannot survive by luck alone.
        for (int i = 0; i < 2000; ++i) {
            Position shallow;
            QVERIFY(randomEndgame(rng, 20 + int(rng() % 30), shallow));
            // Storing the same position again would update its entry rather than compete with it,
            // so that case is left out.
            if (shallow == deep)
                continue;
            table.store(shallow, 5, 3, Table::kUpper, dropMove(int(rng() % 8)));
        }
        Table::Hit hit{};
        // The lookup comes first in the condition, so the hit is read only when one was found. The
        // row with `kept` false demands that the entry is gone.
        QCOMPARE(table.probe(deep, hit) && hit.depth == 12 && hit.score == -120, kept);
    }

    void everyLevelPlaysOnlyLegalMovesAndTheTopLevelBeatsRandomMoves()
    {
        std::mt19937_64 rng(7);
        for (int level = 1; level <= kTopLevel; ++level) {
            LevelPlayer bot(level, 20, std::uint64_t(level), 16);
            for (int game = 0; game < 4; ++game) {
                // The four games cover each pairing of the start option and the bot's side once:
                // game 0 gives false and side 0, game 1 true and side 0, games 2 and 3 the same
                // with side 1.
                Position p = Position::start(game % 2 == 1);
                const int botSide = game / 2 % 2;
                Outcome outcome = Outcome::None;
                int mover = -1;
                while (outcome == Outcome::None) {
                    // Noted before the move, because playing it passes the turn. When the loop
                    // ends, `mover` is the side that made the last move, and so the winner if the
                    // outcome is a win.
                    mover = p.side;
                    int m;
                    if (p.side == botSide) {
                        m = bot.choose(p).move;
                        QVERIFY2(p.legal(m), qPrintable(QString::number(m)));
                    } else {
                        // The opponent only drops and fires no bombs. A drop exists while the game
                        // is not over.
                        m = randomDrop(p, rng);
                    }
                    outcome = p.play(m);
                }
                // Lower levels are only checked for legal moves. The top level has to win all four
                // games, so a draw against random play fails too.
                if (level == kTopLevel)
                    QVERIFY(outcome == Outcome::Win && mover == botSide);
            }
        }
    }

    void thePlainSearchValuesSmallEndgamesAsTheSolverDoes()
    {
        std::mt19937_64 rng(11);
        Searcher searcher(16);
        PlainSearch plain;
        for (int i = 0; i < 40; ++i) {
            Position p;
            // Between 4 and 9 empty cells, few enough for the plain search to reach the end of
            // every line.
            const int empties = 4 + int(rng() % 6);
            QVERIFY(randomEndgame(rng, empties, p));
            // Without bombs each move fills a cell, so the number of empties bounds the game's
            // length. A bomb would free cells and break that bound, on which the search depth
            // below depends.
            p.bombs[0] = p.bombs[1] = 0;
            SearchLimits unlimited;
            unlimited.thinkMs = 0;
            const SearchResult exact = searcher.solve(p, unlimited);
            // Deeper than the cells left: every line ends in a win or a full board.
            const PlainSearch::Result full = plain.search(ArrayBoard::from(p), empties + 1);
            // The plain search's scores are cut down to the solver's scale: beyond the mate bound
            // either way is a win or a loss, and anything between counts as a draw.
            const int value = full.score > kMateBound ? 1 : full.score < -kMateBound ? -1 : 0;
            QCOMPARE(value, exact.score);
        }
    }
};

// Makes a main() without a graphical application. The .moc include after it is needed because the
// Q_OBJECT class is declared in a source file: it brings in the meta-object through which Qt Test
// finds the slots.
QTEST_GUILESS_MAIN(BotEngineTest)
#include "tst_bot_engine.moc"
