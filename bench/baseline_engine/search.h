// Frozen copy of the computer's engine as it stood before the threaded search, kept
// unchanged as the baseline the bench plays the current engine against.
#pragma once
// Negamax with alpha-beta over the bitboards: a transposition table,
// iterative deepening inside a time budget, TT move / killers / history /
// centre-first ordering, bombs as ordinary moves, and an exact solver that
// searches to the end of the game when the rest of it is small enough.
#include "bench/baseline_engine/position.h"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

namespace tg_baseline {

// Scores are from the side to move. A win made by the move at ply p (the
// root's own move is ply 1) scores kMate - p; a draw 0.
constexpr int kMate = 10000;
constexpr int kMateBound = kMate - 200; // |score| above this is a proven result
constexpr int kInfinity = 30000;

struct SearchLimits {
    int maxDepth = 64;           // plies of the depth-limited search
    int thinkMs = 1000;          // wall clock for the whole call; <= 0: no limit
    std::uint64_t maxNodes = 0;  // 0: no limit
    int solveEmpties = 24;       // try the exact solver once the game is this close to its end
};

struct SearchResult {
    int move = kNoMove;
    int score = 0;
    int depth = 0;          // last fully searched depth (the solver counts as 0 here)
    bool exact = false;     // the score is the game-theoretic value
    std::uint64_t nodes = 0;
    double seconds = 0;
};

class Searcher {
public:
    explicit Searcher(unsigned tableBits = 20);

    // Best move for the side to move. The position must not be over.
    SearchResult think(const Position &root, const SearchLimits &limits);
    // Exact value by searching to the end; fills `move` with a move that
    // achieves it. Honours limits.thinkMs/maxNodes (exact stays false when cut off).
    SearchResult solve(const Position &root, const SearchLimits &limits);
    // Fixed-depth search without time limit (benchmarks).
    SearchResult searchDepth(const Position &root, int depth);

    // From another thread: the running search (and any later one, until
    // clearStop) ends soon with the best move found so far.
    void requestStop() { stop_.store(true, std::memory_order_relaxed); }
    void clearStop() { stop_.store(false, std::memory_order_relaxed); }
    void clear();
    std::uint64_t nodes() const { return nodes_; }

    // Static score of a position that is not over, from the side to move.
    static int evaluate(const Position &p);
    static int evaluate(const Position &p, Bits myCells, Bits theirCells);

private:
    struct Entry {
        std::uint64_t key;
        std::int16_t score;
        std::uint8_t depth;
        std::uint8_t flag; // 0 empty, 1 exact, 2 lower bound, 3 upper bound
        std::int8_t move;
        std::uint8_t pad[3];
    };

    // `moverCells`: the side to move's winning cells when the caller knows
    // them, kUnknownCells otherwise.
    static constexpr Bits kUnknownCells = ~Bits(0);
    int negamax(const Position &p, int depth, int alpha, int beta, int ply, Bits moverCells = kUnknownCells);
    int rootSearch(const Position &p, int depth, int alpha, int beta, int &bestMove);
    void orderMoves(const Position &p, int *moves, int count, int ttMove, int ply) const;
    int generate(const Position &p, int *moves, Bits drops, bool bombs) const;
    bool timeUp();
    void begin(const SearchLimits &limits);

    struct FreeTable {
        void operator()(Entry *e) const;
    };
    std::unique_ptr<Entry[], FreeTable> table_;
    std::size_t tableSize_;
    std::uint64_t tableMask_;
    std::uint64_t nodes_ = 0;
    std::uint64_t nodeLimit_ = 0;
    std::chrono::steady_clock::time_point deadline_{};
    bool hasDeadline_ = false;
    bool aborted_ = false;
    bool horizon_ = false; // the static score was used somewhere in this search
    std::atomic<bool> stop_{false};
    int killers_[128][2];
    std::uint32_t history_[2][16];
};

// A player of a given strength. Levels 1 .. kTopLevel; the top level uses the
// full search within the think time; lower ones search shallower and now and
// then play a plain move, so that a beginner can beat them.
constexpr int kTopLevel = 6;

struct LevelSettings {
    int depth;          // depth cap of the search
    int plainPercent;   // chance of a plain move instead of the search's choice
    int thinkDivisor;   // share of the think time it spends
};
LevelSettings levelSettings(int level);

class LevelPlayer {
public:
    LevelPlayer(int level, int thinkMs, std::uint64_t seed, unsigned tableBits = 20);
    // The move to play; the position must not be over.
    SearchResult choose(const Position &p);
    Searcher &searcher() { return searcher_; }
    void requestStop() { searcher_.requestStop(); }
    void clearStop() { searcher_.clearStop(); }
    void newGame() { searcher_.clear(); }

private:
    int level_;
    int thinkMs_;
    std::mt19937_64 rng_;
    Searcher searcher_;
};

// A uniformly random legal drop (bombs never), for plain moves and tests.
int randomDrop(const Position &p, std::mt19937_64 &rng);

} // namespace tg_baseline
