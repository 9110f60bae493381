// make_book: writes the computer's opening book. For games with and without
// bombs and for either side the computer may take, it searches every
// position of the first plies that the book's own moves and any reply of the
// opponent lead to, each for a long time, and files the move found.
// Usage: make_book [--plies N] [--think MS] [--depth D] [--threads N] [--table-bits B] OUT
#include "bot/engine/book.h"
#include "bot/engine/book_builder.h"
#include "bot/engine/search.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace tg;

namespace {

struct Options {
    int plies = 4;
    int thinkMs = 20000;
    int depth = 64;
    int threads = 6;
    unsigned tableBits = 22;
    std::string out;
};

int usage()
{
    std::fprintf(stderr, "usage: make_book [--plies N] [--think MS] [--depth D] [--threads N] [--table-bits B] OUT\n");
    return 2;
}

// Each worker keeps its own search and table for all its positions.
class Pool {
public:
    explicit Pool(const Options &o) : options_(o)
    {
        for (int i = 0; i < o.threads; ++i)
            searchers_.push_back(std::make_unique<Searcher>(o.tableBits));
    }

    std::vector<int> decide(const std::vector<Position> &positions)
    {
        std::vector<int> moves(positions.size(), kNoMove);
        std::atomic<std::size_t> next{0};
        std::atomic<std::size_t> done{0};
        std::mutex printing;
        const auto t0 = std::chrono::steady_clock::now();
        auto work = [&](Searcher &searcher) {
            for (;;) {
                const std::size_t i = next.fetch_add(1);
                if (i >= positions.size())
                    return;
                SearchLimits limits;
                limits.thinkMs = options_.thinkMs;
                limits.maxDepth = options_.depth;
                const SearchResult r = searcher.think(positions[i], limits);
                moves[i] = r.move;
                const std::size_t n = ++done;
                const std::lock_guard<std::mutex> lock(printing);
                std::fprintf(stderr, "  %zu/%zu  move %2d  depth %2d  score %6d%s  (%.0f s)\n", n, positions.size(),
                             r.move, r.depth, r.score, r.exact ? " exact" : "",
                             std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
            }
        };
        std::vector<std::thread> threads;
        for (auto &s : searchers_)
            threads.emplace_back(work, std::ref(*s));
        for (auto &t : threads)
            t.join();
        return moves;
    }

private:
    Options options_;
    std::vector<std::unique_ptr<Searcher>> searchers_;
};

} // namespace

int main(int argc, char **argv)
{
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto value = [&](int low, int high) {
            if (i + 1 >= argc)
                std::exit(usage());
            const int v = std::atoi(argv[++i]);
            if (v < low || v > high)
                std::exit(usage());
            return v;
        };
        if (a == "--plies")
            o.plies = value(0, 12);
        else if (a == "--think")
            o.thinkMs = value(1, 3600000);
        else if (a == "--depth")
            o.depth = value(1, 100);
        else if (a == "--threads")
            o.threads = value(1, 64);
        else if (a == "--table-bits")
            o.tableBits = unsigned(value(12, 28));
        else if (!a.empty() && a[0] != '-' && o.out.empty())
            o.out = a;
        else
            return usage();
    }
    if (o.out.empty())
        return usage();

    Pool pool(o);
    OpeningBook book;
    const auto t0 = std::chrono::steady_clock::now();
    for (const bool bombless : {true, false}) {
        std::fprintf(stderr, "%s games, up to ply %d, %d ms a position:\n", bombless ? "bombless" : "bomb", o.plies,
                     o.thinkMs);
        growBook(book, Position::start(bombless), o.plies, [&](const std::vector<Position> &positions) {
            std::fprintf(stderr, " %zu positions\n", positions.size());
            return pool.decide(positions);
        });
        std::string error;
        // Written after each kind of game, so a long run keeps what it has.
        if (!book.save(o.out, &error)) {
            std::fprintf(stderr, "make_book: %s\n", error.c_str());
            return 1;
        }
    }
    std::fprintf(stderr, "make_book: %zu entries in %s, %.0f s\n", book.size(), o.out.c_str(),
                 std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    return 0;
}
