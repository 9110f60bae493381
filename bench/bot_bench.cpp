// The computer opponent's engine, each figure against a baseline measured in
// the same run:
//   search speed  nodes per second of the bitboard search vs a plain
//                 array-board alpha-beta at the same depth on the same positions
//   depth         depth reached in one second from the opening and from
//                 middle-game positions
//   solver        positions with 12, 16 and 20 empty cells solved exactly
//   ladder        each level against the one below, the top level against a
//                 depth-7 plain alpha-beta and against a random mover
//   baseline      the top level (search threads, its opening book, thinking
//                 on the opponent's time) against the frozen engine of
//                 bench/baseline_engine at the same think time, bombless
//                 and with bombs
//   plain9        the top level against a depth-9 plain alpha-beta, bombless
//   reach         the solver with a bomb each against bombless, and against
//                 the frozen engine's solver, on the same positions
// Usage: bot_bench [--quick] [--games N] [--think MS] [--threads N] [--engine-threads N]
//                  [--only SECTION[,SECTION...]]
// TG_BENCH_LOST_GAMES=1 in the environment prints the moves of every match
// game the engine under test lost.
#include "bench/baseline_engine/search.h"
#include "bot/engine/book.h"
#include "bot/engine/plain_search.h"
#include "bot/engine/position.h"
#include "bot/engine/search.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

using namespace tg;

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point t0)
{
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

// Random drops that complete no line, until `discs` discs lie on the board.
Position quietPosition(std::mt19937_64 &rng, int discs, bool bombless)
{
    for (;;) {
        Position p = Position::start(bombless);
        bool over = false;
        while (64 - p.emptyCells() < discs && !over) {
            const Bits occ = p.occupied();
            const Bits quiet = p.playable() & ~winningCells(p.disc[p.side], occ)
                & ~((winningCells(p.disc[p.side ^ 1], occ) & ~kBottomRow) >> 1);
            if (!quiet) {
                over = true;
                break;
            }
            over = p.drop(randomCell(quiet, rng) / 8) != Outcome::None;
        }
        const Bits occ = p.occupied();
        if (!over && !(winningCells(p.disc[p.side], occ) & p.playable())
            && !(winningCells(p.disc[p.side ^ 1], occ) & p.playable()))
            return p;
    }
}

// A quiet position whose result a short search cannot prove yet, so that the
// depth it reaches says something about the search.
Position openPosition(std::mt19937_64 &rng, int discs, bool bombless)
{
    for (;;) {
        const Position p = quietPosition(rng, discs, bombless);
        Searcher probe(16);
        if (!probe.searchDepth(p, 8).exact)
            return p;
    }
}

struct Options {
    bool quick = false;
    int games = 200;
    int thinkMs = 40;
    bool thinkGiven = false;
    int threads = 0;       // games played at once
    int engineThreads = 2; // search threads of the top level in the match sections
    std::string only;
};

void speed(const Options &o)
{
    std::printf("\n== Search speed: bitboard search vs plain array-board alpha-beta, same depth, same positions ==\n");
    std::mt19937_64 rng(2024);
    std::vector<Position> positions;
    positions.push_back(Position::start());
    for (int i = 0; i < (o.quick ? 5 : 11); ++i)
        positions.push_back(quietPosition(rng, 8 + 3 * i, false));
    const int depth = 6;
    double fastTime = 0, slowTime = 0;
    std::uint64_t fastNodes = 0, slowNodes = 0;
    std::printf("%-10s %6s %12s %10s %12s %10s %8s\n", "position", "depth", "bit nodes", "bit ms", "plain nodes", "plain ms", "ratio");
    // One table for every search, cleared outside the clock, and sized for
    // searches of this depth (64 K entries, 1 MB); each search is repeated
    // until it has run 30 ms, so a figure is not a cold cache's.
    Searcher searcher(16);
    PlainSearch plain;
    for (std::size_t i = 0; i < positions.size(); ++i) {
        SearchResult r;
        double ft = 0;
        int runs = 0;
        do {
            searcher.clear();
            const auto t0 = Clock::now();
            r = searcher.searchDepth(positions[i], depth);
            ft += secondsSince(t0);
            ++runs;
        } while (ft < 0.03);
        ft /= runs;
        PlainSearch::Result pr;
        double st = 0;
        runs = 0;
        do {
            const auto t0 = Clock::now();
            pr = plain.search(ArrayBoard::from(positions[i]), depth);
            st += secondsSince(t0);
            ++runs;
        } while (st < 0.03);
        st /= runs;
        fastTime += ft;
        slowTime += st;
        fastNodes += r.nodes;
        slowNodes += pr.nodes;
        std::printf("%-10s %6d %12llu %10.2f %12llu %10.2f %7.1fx\n",
                    i == 0 ? "opening" : ("middle " + std::to_string(i)).c_str(), depth,
                    (unsigned long long)r.nodes, ft * 1000, (unsigned long long)pr.nodes, st * 1000,
                    (r.nodes / ft) / (pr.nodes / st));
    }
    const double fastNps = fastNodes / fastTime, slowNps = slowNodes / slowTime;
    std::printf("nodes/s: bitboard %.2f M, plain %.2f M, ratio %.1fx (goal >= 20x)\n", fastNps / 1e6, slowNps / 1e6,
                fastNps / slowNps);
    std::printf("time to depth %d over all positions: bitboard %.3f s, plain %.3f s, ratio %.1fx\n", depth, fastTime,
                slowTime, slowTime / fastTime);
}

void depthTable(const Options &o)
{
    std::printf("\n== Depth reached in one second (with bombs, solver off) ==\n");
    std::mt19937_64 rng(77);
    std::vector<std::pair<std::string, Position>> positions;
    positions.emplace_back("opening", Position::start());
    positions.emplace_back("opening, bombless", Position::start(true));
    for (int i = 0; i < (o.quick ? 2 : 5); ++i)
        positions.emplace_back("middle, " + std::to_string(12 + 5 * i) + " discs", openPosition(rng, 12 + 5 * i, false));
    for (int i = 0; i < (o.quick ? 1 : 3); ++i)
        positions.emplace_back("middle, " + std::to_string(16 + 6 * i) + " discs, bombless",
                               openPosition(rng, 16 + 6 * i, true));
    std::printf("%-32s %6s %12s %10s %8s\n", "position", "depth", "nodes", "M nodes/s", "score");
    for (const auto &[name, p] : positions) {
        Searcher searcher(22);
        SearchLimits limits;
        limits.thinkMs = 1000;
        limits.maxDepth = 100;
        limits.solveEmpties = 0;
        const SearchResult r = searcher.think(p, limits);
        std::printf("%-32s %6d %12llu %10.2f %8d\n", name.c_str(), r.depth, (unsigned long long)r.nodes,
                    r.nodes / r.seconds / 1e6, r.score);
    }
}

void solverTable(const Options &o)
{
    std::printf("\n== Exact solver ==\n");
    std::mt19937_64 rng(99);
    std::printf("%-30s %6s %10s %10s %12s  %s\n", "positions", "count", "mean ms", "max ms", "mean nodes", "results (win/draw/loss)");
    struct Row {
        int empties;
        int bombs;
    };
    const Row rows[] = {{12, 0}, {16, 0}, {20, 0}, {12, 1}};
    for (const Row &row : rows) {
        const int count = o.quick ? 4 : 10;
        double total = 0, worst = 0;
        std::uint64_t nodes = 0;
        int results[3] = {0, 0, 0};
        for (int i = 0; i < count; ++i) {
            Position p = quietPosition(rng, 64 - row.empties, true);
            p.bombs[0] = p.bombs[1] = std::uint8_t(row.bombs);
            Searcher searcher(22);
            SearchLimits limits;
            limits.thinkMs = 0;
            const SearchResult r = searcher.solve(p, limits);
            total += r.seconds;
            worst = std::max(worst, r.seconds);
            nodes += r.nodes;
            ++results[1 - r.score];
        }
        char name[64];
        std::snprintf(name, sizeof name, "%d empty cells%s", row.empties, row.bombs ? ", a bomb each" : "");
        std::printf("%-30s %6d %10.2f %10.2f %12llu  %d/%d/%d\n", name, count, total / count * 1000, worst * 1000,
                    (unsigned long long)(nodes / count), results[0], results[1], results[2]);
    }
}

// A player picks a move for the position; it is never over. One that thinks
// on the opponent's time starts after each of its moves and stops when the
// opponent has moved.
struct Player {
    Player() = default;
    template <class F> Player(F f) : choose(std::move(f)) {}
    int operator()(const Position &p) const { return choose(p); }
    std::function<int(const Position &)> choose;
    std::function<void(const Position &)> ponderStart;
    std::function<void()> ponderStop;
};
using PlayerFactory = std::function<Player(std::uint64_t seed)>;

struct MatchResult {
    int wins = 0, draws = 0, losses = 0;
    int lossesMovingFirst = 0; // of the losses, those where the side under test was player 2, who moves first
    double points() const { return wins + 0.5 * draws; }
};

// `games` games of a against b, sides alternating, every pair of games from the
// same random two-move opening so that neither side gets the better openings.
MatchResult match(const PlayerFactory &a, const PlayerFactory &b, int games, int threads, std::uint64_t seed,
                  bool bombless = false)
{
    std::atomic<int> next{0};
    std::atomic<int> wins{0}, draws{0}, losses{0}, lossesMovingFirst{0};
    // TG_BENCH_LOST_GAMES=1 prints the moves of every game that a, the side under test, lost.
    const bool showLost = std::getenv("TG_BENCH_LOST_GAMES") != nullptr;
    auto worker = [&] {
        for (;;) {
            const int g = next.fetch_add(1);
            if (g >= games)
                return;
            std::mt19937_64 rng(seed * 1000003 + std::uint64_t(g / 2));
            Player pa = a(seed + std::uint64_t(g) * 7 + 1), pb = b(seed + std::uint64_t(g) * 7 + 2);
            const int aSide = g % 2; // 0: a is player 1, 1: a is player 2 (moves first)
            Position p = Position::start(bombless);
            Outcome outcome = Outcome::None;
            int mover = 0;
            std::string moves;
            for (int ply = 0; ply < 400 && outcome == Outcome::None; ++ply) {
                mover = p.side;
                Player &own = p.side == aSide ? pa : pb;
                if (own.ponderStop)
                    own.ponderStop();
                const int m = ply < 2 ? randomDrop(p, rng) : own(p);
                if (!p.legal(m)) {
                    std::fprintf(stderr, "illegal move %d\n", m);
                    std::abort();
                }
                outcome = p.play(m);
                moves += isBomb(m) ? 'B' : ' ';
                moves += char('1' + moveColumn0(m));
                if (outcome == Outcome::None && ply >= 1 && own.ponderStart)
                    own.ponderStart(p);
            }
            for (Player *player : {&pa, &pb})
                if (player->ponderStop)
                    player->ponderStop();
            if (outcome == Outcome::Win && mover != aSide) {
                losses++;
                if (aSide == 1)
                    lossesMovingFirst++;
                if (showLost)
                    std::fprintf(stderr, "lost game %d as %s:%s\n", g, aSide == 1 ? "the first mover" : "the second mover",
                                 moves.c_str());
            } else if (outcome == Outcome::Win)
                wins++;
            else
                draws++;
        }
    };
    std::vector<std::thread> pool;
    for (int i = 0; i < threads; ++i)
        pool.emplace_back(worker);
    for (auto &t : pool)
        t.join();
    MatchResult r;
    r.wins = wins;
    r.draws = draws;
    r.losses = losses;
    r.lossesMovingFirst = lossesMovingFirst;
    return r;
}

PlayerFactory levelPlayer(int level, int thinkMs)
{
    return [=](std::uint64_t seed) {
        auto bot = std::make_shared<LevelPlayer>(level, thinkMs, seed, 18);
        return Player([bot](const Position &p) { return bot->choose(p).move; });
    };
}

PlayerFactory plainPlayer(int depth)
{
    return [=](std::uint64_t) {
        auto search = std::make_shared<PlainSearch>();
        return Player([search, depth](const Position &p) { return search->search(ArrayBoard::from(p), depth).move; });
    };
}

PlayerFactory randomPlayer()
{
    return [](std::uint64_t seed) {
        auto rng = std::make_shared<std::mt19937_64>(seed);
        return Player([rng](const Position &p) { return randomDrop(p, *rng); });
    };
}

// The opening book the computer ships with, read once.
std::shared_ptr<const OpeningBook> shippedBook()
{
    static const std::shared_ptr<const OpeningBook> book = [] {
        auto b = std::make_shared<OpeningBook>();
        std::string error;
        if (!b->load(TG_BOOK_FILE, &error)) {
            std::fprintf(stderr, "bot_bench: %s\n", error.c_str());
            std::exit(1);
        }
        return b;
    }();
    return book;
}

// The top level as the program plays it: several search threads, its
// opening book, and thinking on the opponent's time.
PlayerFactory fullPlayer(int thinkMs, int threads)
{
    const std::shared_ptr<const OpeningBook> book = shippedBook();
    return [=](std::uint64_t seed) {
        struct Bot {
            LevelPlayer player;
            std::thread ponder;
            Bot(int ms, std::uint64_t s, int t) : player(kTopLevel, ms, s, Table::bitsForMegabytes(64), t) {}
            ~Bot() { stop(); }
            void stop()
            {
                if (ponder.joinable()) {
                    player.requestStop();
                    ponder.join();
                }
                player.clearStop();
            }
        };
        auto bot = std::make_shared<Bot>(thinkMs, seed, threads);
        bot->player.setBook(book);
        Player player([bot](const Position &p) { return bot->player.choose(p).move; });
        player.ponderStart = [bot, thinkMs](const Position &p) {
            bot->stop();
            bot->ponder = std::thread([bot, p, thinkMs] { bot->player.ponder(p, thinkMs * 10); });
        };
        player.ponderStop = [bot] { bot->stop(); };
        return player;
    };
}

tg_baseline::Position toBaseline(const Position &p)
{
    tg_baseline::Position b;
    b.disc[0] = p.disc[0];
    b.disc[1] = p.disc[1];
    b.bombs[0] = p.bombs[0];
    b.bombs[1] = p.bombs[1];
    b.side = p.side;
    return b;
}

// Today's program before the threaded search: its default table of 2^20 entries.
PlayerFactory baselinePlayer(int thinkMs)
{
    return [=](std::uint64_t seed) {
        auto bot = std::make_shared<tg_baseline::LevelPlayer>(tg_baseline::kTopLevel, thinkMs, seed, 20);
        return Player([bot](const Position &p) { return bot->choose(toBaseline(p)).move; });
    };
}

int matchThreads(const Options &o)
{
    return o.threads > 0 ? o.threads : std::max(1u, std::thread::hardware_concurrency() / unsigned(o.engineThreads + 1));
}

void line(const char *name, const MatchResult &r, int games, double goal, bool noLoss = false)
{
    const double share = r.points() / games;
    const bool ok = noLoss ? r.losses == 0 : share >= goal;
    std::printf("%-40s %6d %6d %6d %7.1f%% %s (lost moving first %d, second %d)\n", name, r.wins, r.draws, r.losses,
                share * 100, ok ? "ok" : "MISS", r.lossesMovingFirst, r.losses - r.lossesMovingFirst);
}

void versusBaseline(const Options &o)
{
    const int thinkMs = o.thinkGiven ? o.thinkMs : 200;
    const int threads = matchThreads(o);
    const int half = std::max(2, o.games / 2);
    std::printf("\n== Top level (%d search threads, its book, thinking ahead) vs the frozen baseline engine, both %d ms a move, "
                "%d games at once (goal >= 75%% of the points) ==\n",
                o.engineThreads, thinkMs, threads);
    std::printf("%-40s %6s %6s %6s %8s\n", "games", "won", "drawn", "lost", "points");
    MatchResult total;
    for (const bool bombless : {true, false}) {
        const auto t0 = Clock::now();
        const MatchResult r = match(fullPlayer(thinkMs, o.engineThreads), baselinePlayer(thinkMs), half, threads,
                                    bombless ? 41 : 42, bombless);
        char name[80];
        std::snprintf(name, sizeof name, "%s, %d games (%.0f s)", bombless ? "bombless" : "with bombs", half,
                      secondsSince(t0));
        line(name, r, half, 0.75);
        total.wins += r.wins;
        total.draws += r.draws;
        total.losses += r.losses;
        total.lossesMovingFirst += r.lossesMovingFirst;
    }
    line("all", total, 2 * half, 0.75);
}

void versusPlain9(const Options &o)
{
    const int thinkMs = o.thinkGiven ? o.thinkMs : 200;
    const int threads = matchThreads(o);
    const int games = std::max(2, o.games / 2);
    std::printf("\n== Top level (%d search threads, its book, %d ms a move) vs plain depth-9 alpha-beta with threat counts, "
                "bombless (goal: no loss) ==\n",
                o.engineThreads, thinkMs);
    const auto t0 = Clock::now();
    const MatchResult r = match(fullPlayer(thinkMs, o.engineThreads), plainPlayer(9), games, threads, 43, true);
    char name[80];
    std::snprintf(name, sizeof name, "%d games (%.0f s)", games, secondsSince(t0));
    std::printf("%-40s %6s %6s %6s %8s\n", "games", "won", "drawn", "lost", "points");
    line(name, r, games, 0, true);
    const auto t1 = Clock::now();
    const MatchResult b = match(baselinePlayer(thinkMs), plainPlayer(9), games, threads, 43, true);
    std::snprintf(name, sizeof name, "the frozen engine, same games (%.0f s)", secondsSince(t1));
    line(name, b, games, 0, true);
}

// How far the solver reaches in one second: the positions of each size are
// solved with no bombs, and again with a bomb in hand on each side, by this
// engine (with --engine-threads threads) and by the frozen one (one thread,
// as it could not use more).
void reach(const Options &o)
{
    std::printf("\n== Solver reach: positions solved within 1 s, bombless and with a bomb each, this engine (%d "
                "threads, 64 MB) vs the frozen one ==\n",
                o.engineThreads);
    std::printf("%-8s %-12s %6s %10s %10s %8s %12s %10s\n", "empties", "bombs", "count", "solved", "max ms", "mean ms",
                "base solved", "base max");
    const int count = o.quick ? 6 : 12;
    int reachBombless = 0, reachBombs = 0, baseReachBombs = 0;
    bool openBombless = true, openBombs = true, openBase = true;
    for (int empties = 12; empties <= 32; empties += 4) {
        std::mt19937_64 rng(std::uint64_t(500 + empties));
        std::vector<Position> positions;
        for (int i = 0; i < count; ++i)
            positions.push_back(quietPosition(rng, 64 - empties, true));
        for (const int bombs : {0, 1}) {
            int solved = 0, baseSolved = 0;
            double worst = 0, total = 0, baseWorst = 0;
            for (Position p : positions) {
                p.bombs[0] = p.bombs[1] = std::uint8_t(bombs);
                Searcher searcher(Table::bitsForMegabytes(64));
                searcher.setThreads(o.engineThreads);
                SearchLimits limits;
                limits.thinkMs = 1000;
                const SearchResult r = searcher.solve(p, limits);
                solved += r.exact;
                worst = std::max(worst, r.seconds);
                total += r.seconds;
                tg_baseline::Searcher base(20);
                tg_baseline::SearchLimits baseLimits;
                baseLimits.thinkMs = 1000;
                const tg_baseline::SearchResult b = base.solve(toBaseline(p), baseLimits);
                baseSolved += b.exact;
                baseWorst = std::max(baseWorst, b.seconds);
            }
            std::printf("%-8d %-12s %6d %10d %10.0f %8.1f %12d %10.0f\n", empties, bombs ? "one each" : "none", count,
                        solved, worst * 1000, total / count * 1000, baseSolved, baseWorst * 1000);
            bool &open = bombs ? openBombs : openBombless;
            int &reached = bombs ? reachBombs : reachBombless;
            if (open && solved == count)
                reached = empties;
            else
                open = false;
            if (bombs) {
                if (openBase && baseSolved == count)
                    baseReachBombs = empties;
                else
                    openBase = false;
            }
        }
    }
    std::printf("reach (every position solved within 1 s): bombless %d empty cells, a bomb each %d (%s); the frozen "
                "engine with a bomb each %d\n",
                reachBombless, reachBombs, reachBombs >= reachBombless ? "ok" : "MISS", baseReachBombs);
}

void ladder(const Options &o)
{
    const int threads = o.threads > 0 ? o.threads : std::max(1u, std::thread::hardware_concurrency() - 1);
    std::printf("\n== Strength ladder: %d games per pairing, sides alternating, top level thinks %d ms, %d threads ==\n",
                o.games, o.thinkMs, threads);
    std::printf("%-34s %6s %6s %6s %8s %s\n", "pairing", "won", "drawn", "lost", "points", "goal");
    auto line = [&](const char *name, const MatchResult &r, int games, double goal) {
        const double share = r.points() / games;
        std::printf("%-34s %6d %6d %6d %7.1f%% %s %.0f%%\n", name, r.wins, r.draws, r.losses, share * 100,
                    share >= goal ? "ok  >=" : "MISS >=", goal * 100);
    };
    for (int level = 2; level <= kTopLevel; ++level) {
        const auto t0 = Clock::now();
        const MatchResult r = match(levelPlayer(level, o.thinkMs), levelPlayer(level - 1, o.thinkMs), o.games, threads,
                                    std::uint64_t(level) * 31);
        char name[64];
        std::snprintf(name, sizeof name, "level %d vs level %d (%.0f s)", level, level - 1, secondsSince(t0));
        line(name, r, o.games, 0.70);
    }
    {
        const int games = std::max(2, o.games / 2);
        const auto t0 = Clock::now();
        const MatchResult r = match(levelPlayer(kTopLevel, o.thinkMs), plainPlayer(7), games, threads, 5);
        char name[64];
        std::snprintf(name, sizeof name, "top vs plain depth 7 (%.0f s)", secondsSince(t0));
        line(name, r, games, 0.90);
        const MatchResult b = match(levelPlayer(kTopLevel, o.thinkMs), plainPlayer(7), games, threads, 6, true);
        std::snprintf(name, sizeof name, "  same, bombless games");
        line(name, b, games, 0.90);
    }
    {
        const int games = std::max(2, o.games / 2);
        const MatchResult r = match(levelPlayer(kTopLevel, o.thinkMs), randomPlayer(), games, threads, 9);
        line("top vs random mover", r, games, 1.0);
    }
}

} // namespace

int main(int argc, char **argv)
{
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--quick") {
            o.quick = true;
            o.games = 40;
        } else if (a == "--games" && i + 1 < argc)
            o.games = std::max(2, std::atoi(argv[++i]));
        else if (a == "--think" && i + 1 < argc) {
            o.thinkMs = std::max(1, std::atoi(argv[++i]));
            o.thinkGiven = true;
        } else if (a == "--engine-threads" && i + 1 < argc)
            o.engineThreads = std::max(1, std::atoi(argv[++i]));
        else if (a == "--threads" && i + 1 < argc)
            o.threads = std::atoi(argv[++i]);
        else if (a == "--only" && i + 1 < argc)
            o.only = argv[++i];
        else {
            std::fprintf(stderr, "usage: bot_bench [--quick] [--games N] [--think MS] [--threads N] [--engine-threads N] [--only SECTION[,SECTION...]] (speed depth solver ladder reach baseline plain9)\n");
            return 2;
        }
    }
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    // --only takes one section or several, comma-separated, run in this order.
    const auto wanted = [&](const std::string &section) {
        return o.only.empty() || ("," + o.only + ",").find("," + section + ",") != std::string::npos;
    };
    if (wanted("speed"))
        speed(o);
    if (wanted("depth"))
        depthTable(o);
    if (wanted("solver"))
        solverTable(o);
    if (wanted("ladder"))
        ladder(o);
    if (wanted("reach"))
        reach(o);
    if (wanted("baseline"))
        versusBaseline(o);
    if (wanted("plain9"))
        versusPlain9(o);
    return 0;
}
