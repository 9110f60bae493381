// Makes positions for the suite from real games: the engine's levels 4 to 6
// play each other from two random first moves, one position of the wanted
// kind is taken from each game, and every legal move of it is solved to the
// end. A position whose moves do not all solve within the time given is left
// out and counted on stderr. With --each K the games are played without bombs
// and each side is given K bombs in the position taken, as the bench's reach
// does: real games rarely keep two or three bombs each this near the end.
//
//   make_suite --bombless N | --bombs N [--each K] [--seed S] [--move-ms MS] [--position-ms MS] [--nearest]
#include "bench/suite/suite_file.h"
#include "bot/engine/search.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace tg;

bool wanted(const Position &p, bool bombs)
{
    const int empty = p.emptyCells();
    if (!bombs)
        return p.bombs[0] + p.bombs[1] == 0 && empty >= 20 && empty <= 40;
    return p.bombs[0] >= 1 && p.bombs[1] >= 1 && empty >= 14 && empty <= 30;
}

// The positions of one game that are of the kind wanted (with `each`, every
// position of a bombless game, given that many bombs each).
std::vector<Position> playGame(bool bombs, int each, std::mt19937_64 &rng)
{
    std::vector<Position> found;
    LevelPlayer players[2] = {LevelPlayer(4 + int(rng() % 3), 10, rng(), 18), LevelPlayer(4 + int(rng() % 3), 10, rng(), 18)};
    Position p = Position::start(!bombs || each > 0);
    for (int ply = 0; ply < 200; ++ply) {
        Position q = p;
        if (each > 0)
            q.bombs[0] = q.bombs[1] = std::uint8_t(each);
        if (wanted(q, bombs))
            found.push_back(q);
        const int move = ply < 2 ? randomDrop(p, rng) : players[p.side].choose(p).move;
        if (move == kNoMove || !p.legal(move))
            break;
        if (p.play(move) != Outcome::None)
            break;
    }
    return found;
}

} // namespace

int main(int argc, char **argv)
{
    bool bombs = false;
    int count = 0;
    std::uint64_t seed = 1;
    int moveMs = 4000, positionMs = 12000;
    bool nearest = false;
    int each = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--nearest") {
            nearest = true;
            continue;
        }
        if (i + 1 >= argc)
            break;
        if (a == "--bombless" || a == "--bombs") {
            bombs = a == "--bombs";
            count = std::atoi(argv[i + 1]);
        } else if (a == "--seed")
            seed = std::strtoull(argv[i + 1], nullptr, 10);
        else if (a == "--each")
            each = std::clamp(std::atoi(argv[i + 1]), 0, int(kBombsPerGame));
        else if (a == "--move-ms")
            moveMs = std::atoi(argv[i + 1]);
        else if (a == "--position-ms")
            positionMs = std::atoi(argv[i + 1]);
        ++i;
    }
    if (count <= 0) {
        std::fprintf(stderr, "usage: make_suite --bombless N | --bombs N [--each K] [--seed S] [--move-ms MS] [--position-ms MS] [--nearest]\n");
        return 2;
    }
    std::mt19937_64 rng(seed);
    Searcher solver(22);
    std::set<std::pair<Bits, Bits>> seen;
    int made = 0, leftOut = 0;
    while (made < count) {
        const std::vector<Position> game = playGame(bombs, bombs ? each : 0, rng);
        if (game.empty())
            continue;
        // With --nearest the position nearest a size drawn at random is
        // taken, else any position of the kind.
        Position p = game[rng() % game.size()];
        if (nearest) {
            const int size = bombs ? 14 + int(rng() % 17) : 20 + int(rng() % 21);
            for (const Position &q : game)
                if (std::abs(q.emptyCells() - size) < std::abs(p.emptyCells() - size))
                    p = q;
        }
        if (!seen.insert({p.disc[0] ^ (Bits(p.bombs[0]) << 1), p.disc[1] ^ (Bits(p.bombs[1]) << 1) ^ p.side}).second)
            continue;
        suite::Entry e;
        e.position = p;
        const auto t0 = std::chrono::steady_clock::now();
        bool solved = true;
        for (int m = 0; m < 16 && solved; ++m) {
            if (!p.legal(m)) {
                e.values[std::size_t(m)] = '.';
                continue;
            }
            Position child = p;
            const Outcome o = child.play(m);
            int value;
            if (o == Outcome::Win)
                value = 1;
            else if (o == Outcome::Draw)
                value = 0;
            else {
                const int spent = int(std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0).count());
                SearchLimits limits;
                limits.thinkMs = std::max(1, std::min(moveMs, positionMs - spent));
                const SearchResult r = solver.solve(child, limits);
                solved = r.exact;
                value = -r.score;
            }
            e.values[std::size_t(m)] = value > 0 ? '+' : value < 0 ? '-' : '=';
        }
        if (!solved) {
            ++leftOut;
            std::fprintf(stderr, "left out (%d empty): %s\n", p.emptyCells(), suite::formatEntry(e).substr(0, 77).c_str());
            continue;
        }
        std::printf("%s\n", suite::formatEntry(e).c_str());
        std::fflush(stdout);
        ++made;
    }
    std::fprintf(stderr, "made %d, left out %d\n", made, leftOut);
    return 0;
}
