// The opening book's worth: the top level with its book against the same
// top level without it, at the same think time, from the empty board, each
// side half the games, in games with bombs and without. The figure is the
// book side's points against the bookless side's points in the same run.
// Usage: book_bench [--games N] [--think MS] [--threads N] [--book FILE]
#include "bot/engine/book.h"
#include "bot/engine/position.h"
#include "bot/engine/search.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

using namespace tg;

namespace {

// Measures what an opening book is worth by self-play and prints the score. The main function
// reads the options, loads the book once and shares it read-only with every worker thread. For
// each kind of game, run hands out game numbers to the workers, play plays one game with its own
// pair of players, and the results are merged into one Tally under a mutex. The printed figures
// are computed after all workers have been joined.
struct Options {
    int games = 200; // per kind of game
    int thinkMs = 100;
    int threads = 6;
    std::string book;
};

// Totals for one kind of game, seen from the book side; in each array the index is the seat the
// book side held.
struct Tally {
    int wins[2] = {0, 0}; // [book side is player 1, player 2]
    int draws[2] = {0, 0};
    int losses[2] = {0, 0};
    long bookMoves = 0;
    // Whole move sequences, so games that repeat move for move count once.
    std::set<std::vector<int>> distinct;
};

// One game, the book side playing `bookSide` (0: player 1, 1: player 2).
// Returns +1 when the book side won, 0 for a draw, -1 when it lost.
int play(const std::shared_ptr<const OpeningBook> &book, int bookSide, bool bombless, int thinkMs, std::uint64_t seed,
         std::vector<int> &moves, long &bookMoves)
{
    // Both players are built afresh for each game and differ only in the seed and the book.
    LevelPlayer withBook(kTopLevel, thinkMs, seed, 20), without(kTopLevel, thinkMs, seed + 1, 20);
    withBook.setBook(book);
    Position p = Position::start(bombless);
    for (int ply = 0; ply < 400; ++ply) {
        const int mover = p.side;
        const bool bookTurn = mover == bookSide;
        // Counts turns on which the book offers a move for the position, asked separately from the
        // choice made below.
        if (bookTurn && book->move(p) != kNoMove)
            ++bookMoves;
        const int m = (bookTurn ? withBook : without).choose(p).move;
        if (!p.legal(m)) {
            std::fprintf(stderr, "illegal move %d\n", m);
            std::abort();
        }
        moves.push_back(m);
        const Outcome o = p.play(m);
        // The mover was noted before the move was played, so a win is credited to whoever made it.
        if (o == Outcome::Win)
            return mover == bookSide ? 1 : -1;
        if (o == Outcome::Draw)
            return 0;
    }
    // A game still undecided after 400 plies counts as a draw.
    return 0;
}

Tally run(const std::shared_ptr<const OpeningBook> &book, bool bombless, const Options &o)
{
    Tally t;
    std::mutex mutex;
    std::atomic<int> next{0};
    auto worker = [&] {
        for (;;) {
            // The atomic counter gives each game number to exactly one worker, and its parity sets
            // the seat: with 5 games the book side is player 1 in games 0, 2 and 4.
            const int g = next.fetch_add(1);
            if (g >= o.games)
                return;
            const int bookSide = g % 2;
            std::vector<int> moves;
            long bookMoves = 0;
            const int r = play(book, bookSide, bombless, o.thinkMs, std::uint64_t(g) * 7 + 1, moves, bookMoves);
            // Taken only once the game is over, so workers wait for each other just while adding
            // results. The sign of r picks the array, bookSide the slot.
            const std::lock_guard<std::mutex> lock(mutex);
            (r > 0 ? t.wins : r < 0 ? t.losses : t.draws)[bookSide]++;
            t.bookMoves += bookMoves;
            t.distinct.insert(moves);
        }
    };
    std::vector<std::thread> pool;
    for (int i = 0; i < o.threads; ++i)
        pool.emplace_back(worker);
    for (auto &th : pool)
        th.join();
    return t;
}

std::string defaultBook()
{
    // With the error code, a failed lookup yields an empty path instead of throwing, and the
    // result becomes ../share/openings.tgbook, relative to the working directory.
    std::error_code ec;
    const auto here = std::filesystem::canonical("/proc/self/exe", ec).parent_path();
    return (here / ".." / "share" / "openings.tgbook").string();
}

} // namespace

int main(int argc, char **argv)
{
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // An option without its value falls through to the usage message. Text that is not a
        // number reads as 0 and is raised to the minimum, here 2 so that both seats get a game.
        if (a == "--games" && i + 1 < argc)
            o.games = std::max(2, std::atoi(argv[++i]));
        else if (a == "--think" && i + 1 < argc)
            o.thinkMs = std::max(1, std::atoi(argv[++i]));
        else if (a == "--threads" && i + 1 < argc)
            o.threads = std::max(1, std::atoi(argv[++i]));
        else if (a == "--book" && i + 1 < argc)
            o.book = argv[++i];
        else {
            std::fprintf(stderr, "usage: book_bench [--games N] [--think MS] [--threads N] [--book FILE]\n");
            return 2;
        }
    }
    if (o.book.empty())
        o.book = defaultBook();
    auto book = std::make_shared<OpeningBook>();
    std::string error;
    if (!book->load(o.book, &error)) {
        std::fprintf(stderr, "book_bench: %s\n", error.c_str());
        return 1;
    }
    // Line buffering shows each row as it is finished, even when the output goes to a pipe.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    std::printf("== Opening book: top level with its book (%zu entries) vs the top level without it, %d ms a move, "
                "%d games per kind, %d threads ==\n",
                book->size(), o.thinkMs, o.games, o.threads);
    std::printf("%-10s %-22s %5s %5s %5s %8s  %s\n", "games", "book side", "won", "drawn", "lost", "points", "");
    for (const bool bombless : {true, false}) {
        const auto t0 = std::chrono::steady_clock::now();
        const Tally t = run(book, bombless, o);
        const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        const char *kind = bombless ? "bombless" : "bombs";
        double bookPoints = 0, otherPoints = 0;
        for (int side : {1, 0}) {
            const int n = t.wins[side] + t.draws[side] + t.losses[side];
            // With 60 wins, 20 draws and 20 losses the book side gets 70 points and the other side
            // 30.
            const double pts = t.wins[side] + 0.5 * t.draws[side];
            bookPoints += pts;
            otherPoints += n - pts;
            std::printf("%-10s %-22s %5d %5d %5d %7.1f%%\n", kind, side ? "as player 2 (first)" : "as player 1 (second)",
                        t.wins[side], t.draws[side], t.losses[side], n ? 100 * pts / n : 0.0);
        }
        // The ratio prints as 0.00 when the bookless side scored nothing.
        std::printf("%-10s book %.1f points : without %.1f points, ratio %.2fx (%zu distinct games, %.1f book moves a "
                    "game, %.0f s)\n",
                    kind, bookPoints, otherPoints, otherPoints > 0 ? bookPoints / otherPoints : 0.0, t.distinct.size(),
                    double(t.bookMoves) / o.games, secs);
    }
    return 0;
}
