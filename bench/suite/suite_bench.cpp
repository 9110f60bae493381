// The position suite: real games' positions with every move's exact value
// (bench/suite/positions.txt, made by make_suite). It checks those values
// with a solver of its own (check_solver.*), then counts how often the top
// level, at each think time and at node budgets of about those times, plays
// a move worth less than the position, for this engine and for the previous
// one (bench/previous_engine) in the same run, split by whether this
// engine's solver settles the position within 1 s; and it measures the
// solver's reach with bombs in hand.
//
//   suite_bench [--suite FILE] [--jobs N] [--only check,moves,reach] [--limit N] [--check-nodes N] [--show-lost 1]
#include "bench/previous_engine/search.h"
#include "bench/suite/check_solver.h"
#include "bench/suite/suite_file.h"
#include "bot/engine/search.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <mutex>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

using suite::Entry;

// The command line's settings. An empty `only` selects every section, and a limit of 0 keeps all
// positions.
struct Options {
    std::string suiteFile = TG_SUITE_FILE;
    int jobs = 4;
    std::set<std::string> only;
    int limit = 0;
    // The bound for each single solve by the checker, not for the whole run; the checker takes 0
    // as no bound.
    std::uint64_t checkNodes = 200000000;
    bool showLost = false; // each lost move with its position
    bool wanted(const char *s) const { return only.empty() || only.count(s); }
};

// Runs work(i) for i in [0, n) on `jobs` threads.
void parallel(int n, int jobs, const std::function<void(int)> &work)
{
    // The threads share one counter and each takes the next index when it is done with the last,
    // so a slow position holds up one thread only. The work runs unlocked: callers must write to
    // separate elements for separate indices. Returns once all the work is done.
    std::atomic<int> next{0};
    std::vector<std::thread> threads;
    for (int j = 0; j < jobs; ++j)
        threads.emplace_back([&] {
            for (int i = next++; i < n; i = next++)
                work(i);
        });
    for (auto &t : threads)
        t.join();
}

// The checker reads the file's text itself, not the engine's parse of it.
suite::CheckBoard checkBoardOf(const std::string &line)
{
    suite::CheckBoard b;
    // The text begins with the top row, so the first character is row 7, column 0, which is bit
    // 56. A '/' goes one row down, and a character other than '1' or '2' leaves its cell empty but
    // still moves one column on.
    int row = 7, col = 0;
    std::size_t i = 0;
    for (; i < line.size() && line[i] != ' '; ++i) {
        const char c = line[i];
        if (c == '/') {
            --row;
            col = 0;
            continue;
        }
        if (c == '1' || c == '2')
            b.own[c - '1'] |= std::uint64_t(1) << (8 * row + col);
        ++col;
    }
    // After the cells come the side to move and the two bomb counts. The scan starts at the space
    // that ended the loop, which %d skips; a number that is not there leaves its field at 0.
    std::sscanf(line.c_str() + i, "%d %d %d", &b.side, &b.bombs[0], &b.bombs[1]);
    return b;
}

// Seconds since t0, by a clock that does not jump when the system time is set.
double since(std::chrono::steady_clock::time_point t0)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// The two engines have separate types in separate namespaces, so a position passes from one to the
// other field by field. A field that affects play must be copied here too, or the engines would be
// compared on different positions.
tg_previous::Position toPrevious(const tg::Position &p)
{
    tg_previous::Position q;
    q.disc[0] = p.disc[0];
    q.disc[1] = p.disc[1];
    q.bombs[0] = p.bombs[0];
    q.bombs[1] = p.bombs[1];
    q.side = p.side;
    return q;
}

// The tally for one kind of position; open counts those the checker could not settle within its
// nodes.
struct Check {
    int confirmed = 0, disagreed = 0, open = 0;
};

// The value of `move` for the side that makes it, by the checker; false when
// it ran out of nodes.
bool checkMove(const Entry &e, int move, std::uint64_t nodes, int &value)
{
    // The move must be legal, as play does not test it. A move that ends the game gets its value
    // from play, already from the mover's point of view, and needs no search.
    suite::CheckBoard b = checkBoardOf(e.line);
    if (!suite::CheckSolver::play(b, move, value))
        return true;
    suite::CheckSolver solver(20);
    int reply = 0;
    if (!solver.solve(b, nodes, reply))
        return false;
    // The solver answered for the opponent, who is now to move: a reply of -1, a loss for them, is
    // a 1 for the mover.
    value = -reply;
    return true;
}

// The position's value by the checker.
bool checkPosition(const Entry &e, std::uint64_t nodes, int &value)
{
    // The table belongs to this call, so jobs share nothing, but each running job holds a table of
    // 2^22 slots.
    suite::CheckSolver solver(22);
    return solver.solve(checkBoardOf(e.line), nodes, value);
}

} // namespace

int main(int argc, char **argv)
{
    std::setvbuf(stdout, nullptr, _IOLBF, 0); // each section as it ends, also into a file
    Options o;
    // Each option takes a value, which is why --show-lost needs its 1, and the arguments are read
    // two at a time.
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string a = argv[i];
        if (a == "--suite")
            o.suiteFile = argv[i + 1];
        else if (a == "--jobs")
            o.jobs = std::max(1, std::atoi(argv[i + 1]));
        else if (a == "--limit")
            o.limit = std::atoi(argv[i + 1]);
        else if (a == "--show-lost")
            o.showLost = std::atoi(argv[i + 1]) != 0;
        else if (a == "--check-nodes")
            o.checkNodes = std::strtoull(argv[i + 1], nullptr, 10);
        else if (a == "--only") {
            std::string list = argv[i + 1];
            // find gives npos after the last comma, which min turns into the list's size. For
            // "check,moves" e is 5 and then 11, and s becomes 6 and then 12, past the size of 11,
            // which ends the loop.
            for (std::size_t s = 0; s <= list.size();) {
                const std::size_t e = std::min(list.find(',', s), list.size());
                o.only.insert(list.substr(s, e - s));
                s = e + 1;
            }
        } else {
            std::fprintf(stderr, "usage: suite_bench [--suite FILE] [--jobs N] [--only check,moves,reach] [--limit N] [--check-nodes N] [--show-lost 1]\n");
            return 2;
        }
    }
    std::vector<Entry> entries;
    std::string error;
    if (!suite::readSuite(o.suiteFile, entries, error)) {
        std::fprintf(stderr, "suite_bench: %s\n", error.c_str());
        return 1;
    }
    if (o.limit > 0 && int(entries.size()) > o.limit) {
        // Every k-th, so that both kinds stay in.
        std::vector<Entry> some;
        // There are more entries than the limit here, so the step is at least 1 and the loop
        // advances: 1,000 entries with a limit of 100 give every 10th.
        for (std::size_t i = 0; i < entries.size(); i += entries.size() / std::size_t(o.limit))
            some.push_back(entries[i]);
        entries.swap(some);
    }
    const int n = int(entries.size());
    // Looks the position up by index at each call, so the indices are those of the list after it
    // was thinned out above.
    auto bombless = [&](int i) { return entries[std::size_t(i)].position.bombs[0] + entries[std::size_t(i)].position.bombs[1] == 0; };
    int nBombless = 0;
    for (int i = 0; i < n; ++i)
        nBombless += bombless(i);
    std::printf("suite %s: %d positions, %d bombless, %d with bombs; %d jobs at once, one search thread each\n",
                o.suiteFile.c_str(), n, nBombless, n - nBombless, o.jobs);

    if (o.wanted("check")) {
        const auto t0 = std::chrono::steady_clock::now();
        std::vector<int> result(std::size_t(n), 0); // 1 agrees, -1 disagrees, 0 open
        parallel(n, o.jobs, [&](int i) {
            int v = 0;
            // A position the checker cannot settle keeps its 0 and counts as open, neither for nor
            // against the file.
            if (checkPosition(entries[std::size_t(i)], o.checkNodes, v))
                result[std::size_t(i)] = v == entries[std::size_t(i)].value() ? 1 : -1;
        });
        std::printf("\n== The values checked by the bench's own solver (at most %llu nodes a position, %.0f s) ==\n",
                    (unsigned long long)o.checkNodes, since(t0));
        for (const bool kind : {true, false}) {
            Check c;
            // The conditional yields one of the three counters itself, and the ++ then applies to
            // that one.
            for (int i = 0; i < n; ++i)
                if (bombless(i) == kind)
                    (result[std::size_t(i)] > 0 ? c.confirmed : result[std::size_t(i)] < 0 ? c.disagreed : c.open)++;
            std::printf("%-12s confirmed %5d  disagree %3d  not settled in the bound %4d\n", kind ? "bombless" : "with bombs",
                        c.confirmed, c.disagreed, c.open);
        }
        for (int i = 0; i < n; ++i)
            if (result[std::size_t(i)] < 0)
                std::printf("DISAGREE: %s\n", entries[std::size_t(i)].line.c_str());
    }

    if (o.wanted("moves")) {
        auto t0 = std::chrono::steady_clock::now();
        // One char for each position, not vector<bool>, whose packed bits could not be written by
        // several threads at once.
        std::vector<char> settles(std::size_t(n), 0);
        parallel(n, o.jobs, [&](int i) {
            // A new solver for each position, so that no result depends on which positions the
            // thread had before.
            tg::Searcher solver(22);
            tg::SearchLimits limits;
            limits.thinkMs = 1000;
            settles[std::size_t(i)] = solver.solve(entries[std::size_t(i)].position, limits).exact;
        });
        std::printf("\n== Values lost per 1,000 positions: the top level's move worth less than the position "
                    "(this engine's solver settles it within 1 s: yes / no; %.0f s) ==\n", since(t0));
        std::printf("%-8s %-10s %-11s %7s %7s %7s %9s\n", "ms/nodes", "engine", "kind", "settled", "lost", "count", "per 1000");
        // A set, as the same move may be lost at several budgets and by both engines; it is then
        // checked once.
        std::set<std::pair<int, int>> lostMoves; // (position, move) to check
        // The think times, and then node budgets about what this engine
        // searches in them: those runs do not depend on the machine's load,
        // so that two runs and the two engines differ only by what they play.
        struct Budget {
            // One of thinkMs and nodes is 0 in each budget, and a nonzero nodes selects the run by
            // nodes below.
            const char *name;
            int thinkMs;
            std::uint64_t nodes;
        };
        for (const Budget &budget : {Budget{"50", 50, 0}, Budget{"200", 200, 0}, Budget{"400k", 0, 400000},
                                     Budget{"1600k", 0, 1600000}}) {
            for (const bool previous : {true, false}) {
                t0 = std::chrono::steady_clock::now();
                std::vector<int> chosen(std::size_t(n), tg::kNoMove);
                parallel(n, o.jobs, [&](int i) {
                    const tg::Position &p = entries[std::size_t(i)].position;
                    // The top level's search of one move, held to the node budget.
                    auto atNodes = [&budget](auto &searcher, auto limits, const auto &position, int solveEmpties) {
                        // Generic so that one body serves both engines, whose limits have the same
                        // member names. The limits come by value, so the changes end with the
                        // call; solveEmpties is passed in because each engine has its own constant
                        // for the top level.
                        limits.maxDepth = 100;
                        limits.thinkMs = 0;
                        limits.maxNodes = budget.nodes;
                        limits.solveEmpties = solveEmpties;
                        return searcher.think(position, limits).move;
                    };
                    if (budget.nodes) {
                        if (previous) {
                            tg_previous::Searcher searcher(22);
                            chosen[std::size_t(i)] = atNodes(searcher, tg_previous::SearchLimits{}, toPrevious(p),
                                                             tg_previous::kTopSolveEmpties);
                        } else {
                            tg::Searcher searcher(22);
                            chosen[std::size_t(i)] = atNodes(searcher, tg::SearchLimits{}, p, tg::kTopSolveEmpties);
                        }
                    } else if (previous) {
                        // The same arguments as for this engine below, apart from each engine's
                        // own top level. A new player for each position keeps one choice from
                        // affecting the next.
                        tg_previous::LevelPlayer player(tg_previous::kTopLevel, budget.thinkMs, 1, 22, 1);
                        chosen[std::size_t(i)] = player.choose(toPrevious(p)).move;
                    } else {
                        tg::LevelPlayer player(tg::kTopLevel, budget.thinkMs, 1, 22, 1);
                        chosen[std::size_t(i)] = player.choose(p).move;
                    }
                });
                const char *name = previous ? "previous" : "this";
                int lostAll = 0;
                for (const bool kind : {true, false})
                    for (const int settled : {1, 0}) {
                        int lost = 0, count = 0;
                        for (int i = 0; i < n; ++i) {
                            // settles holds 0 or 1, so it compares directly with the loop's
                            // settled; each position falls into exactly one of the four groups.
                            if (bombless(i) != kind || settles[std::size_t(i)] != settled)
                                continue;
                            ++count;
                            const Entry &e = entries[std::size_t(i)];
                            const int m = chosen[std::size_t(i)];
                            // No move or an illegal one counts as lost, and the order of the tests
                            // means valueOf is asked about legal moves only. A win turned into a
                            // draw and a draw turned into a loss each count once.
                            if (m == tg::kNoMove || !e.position.legal(m) || e.valueOf(m) < e.value()) {
                                ++lost;
                                // The checker plays the move without testing it, so only legal
                                // moves may go into the set.
                                if (m != tg::kNoMove && e.position.legal(m))
                                    lostMoves.insert({i, m});
                                if (o.showLost)
                                    std::printf("  lost at %s by %s: %s for %s\n", budget.name, name,
                                                m == tg::kNoMove ? "no move" : suite::moveName(m).c_str(), e.line.c_str());
                            }
                        }
                        lostAll += lost;
                        // An empty group prints 0.0 instead of dividing by zero; 3 lost of 240
                        // print 12.5.
                        std::printf("%-8s %-10s %-11s %7s %7d %7d %9.1f\n", budget.name, name, kind ? "bombless" : "with bombs",
                                    settled ? "yes" : "no", lost, count, count ? 1000.0 * lost / count : 0.0);
                    }
                std::printf("%-8s %-10s %-11s %7s %7d %7d %9.1f   (%.0f s)\n", budget.name, name, "all", "", lostAll, n,
                            1000.0 * lostAll / n, since(t0));
            }
        }
        // Each loss counted above, checked by the bench's own solver.
        std::vector<std::pair<int, int>> toCheck(lostMoves.begin(), lostMoves.end());
        // Runs parallel to toCheck, a vector because the jobs need access by index: 1 confirms the
        // loss, -1 denies it, 0 is not settled.
        std::vector<int> verdict(toCheck.size(), 0);
        parallel(int(toCheck.size()), o.jobs, [&](int k) {
            const Entry &e = entries[std::size_t(toCheck[std::size_t(k)].first)];
            int moveValue = 0, value = 0;
            // Both values must be settled for a verdict, and the position is not solved at all
            // when the move's own solve ran out. The loss is confirmed without regard to the
            // file's values.
            if (checkMove(e, toCheck[std::size_t(k)].second, o.checkNodes, moveValue) && checkPosition(e, o.checkNodes, value))
                verdict[std::size_t(k)] = moveValue < value ? 1 : -1;
        });
        int confirmed = 0, disagreed = 0;
        for (std::size_t k = 0; k < toCheck.size(); ++k) {
            confirmed += verdict[k] > 0;
            disagreed += verdict[k] < 0;
            if (verdict[k] < 0)
                std::printf("DISAGREE on %s: %s\n", suite::moveName(toCheck[k].second).c_str(),
                            entries[std::size_t(toCheck[k].first)].line.c_str());
        }
        // Smaller than the lost counts added up when a move was lost more than once, or when there
        // was no legal move to check.
        std::printf("the %zu lost moves checked by the bench's own solver: %d confirmed, %d disagree, %zu not settled\n",
                    toCheck.size(), confirmed, disagreed, toCheck.size() - std::size_t(confirmed + disagreed));
    }

    if (o.wanted("reach")) {
        std::printf("\n== The solver's reach with bombs in hand: positions of real games solved within 1 s (one thread, "
                    "64 MB), this engine and the previous one ==\n");
        std::printf("%-8s %-10s %6s %8s %8s %10s\n", "empties", "bombs", "count", "this", "previous", "goal 90%");
        const int count = 40;
        for (const auto &[empties, bombs] : std::vector<std::pair<int, int>>{{24, 1}, {20, 2}, {16, 3}}) {
            // Bombless games of levels 4 and 5 from two random moves, taken
            // at that size; then each side is given the bombs.
            std::mt19937_64 rng(std::uint64_t(7000 + empties));
            std::vector<tg::Position> positions;
            // Runs until 40 different positions are found; a game that ended or repeated a
            // position is replaced by another with fresh random numbers.
            while (int(positions.size()) < count) {
                tg::LevelPlayer a(4, 5, rng(), 16), b(5, 5, rng(), 16);
                tg::Position p = tg::Position::start(true);
                bool ended = false;
                // Each drop fills one cell, so the loop stops exactly at the wanted size unless
                // the game ends first.
                for (int ply = 0; !ended && p.emptyCells() > empties; ++ply) {
                    const int m = ply < 2 ? tg::randomDrop(p, rng) : (p.side ? a : b).choose(p).move;
                    ended = p.play(m) != tg::Outcome::None;
                }
                // Also drops a game whose last move both reached the size and ended it, since
                // nothing would be left to solve.
                if (ended)
                    continue;
                // The bombs are set before the comparison below, because the stored positions
                // already have theirs.
                p.bombs[0] = p.bombs[1] = std::uint8_t(bombs);
                // Two games may meet in one position: each counts once.
                if (std::find(positions.begin(), positions.end(), p) != positions.end())
                    continue;
                positions.push_back(p);
            }
            std::vector<char> solved(std::size_t(count), 0), previousSolved(std::size_t(count), 0);
            parallel(count, o.jobs, [&](int i) {
                // Both engines solve the same position in the same job, one after the other and
                // with the same time, so neither gets a different set.
                tg::Searcher solver(22);
                tg::SearchLimits limits;
                limits.thinkMs = 1000;
                solved[std::size_t(i)] = solver.solve(positions[std::size_t(i)], limits).exact;
                tg_previous::Searcher old(22);
                tg_previous::SearchLimits oldLimits;
                oldLimits.thinkMs = 1000;
                previousSolved[std::size_t(i)] = old.solve(toPrevious(positions[std::size_t(i)]), oldLimits).exact;
            });
            int mine = 0, theirs = 0;
            for (int i = 0; i < count; ++i) {
                mine += solved[std::size_t(i)];
                theirs += previousSolved[std::size_t(i)];
            }
            // The goal is tested in whole numbers: with 40 positions, 36 solved give 360 >= 360
            // and meet it, while 35 miss it. It applies to this engine alone.
            std::printf("%-8d %-10s %6d %7.0f%% %7.0f%% %10s\n", empties, bombs == 1 ? "one each" : bombs == 2 ? "two each" : "three each",
                        count, 100.0 * mine / count, 100.0 * theirs / count, mine * 10 >= count * 9 ? "met" : "MISS");
        }
    }
    // Disagreements and missed goals show in the printed text only; a nonzero status means bad
    // usage or a suite that could not be read.
    return 0;
}
