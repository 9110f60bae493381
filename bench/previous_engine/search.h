#pragma once
// Negamax with alpha-beta over the bitboards: a transposition table shared by
// several threads (each deepens on its own and they meet in the table),
// iterative deepening inside a time budget, TT move / threats / killers /
// history / centre-first ordering, bombs as ordinary moves, and an exact
// solver that searches to the end of the game when the rest of it is small
// enough.
#include "bench/previous_engine/position.h"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <random>
#include <utility>
#include <thread>
#include <vector>

namespace tg_previous {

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

// What the solver proved of a position's moves before the search.
struct RootProofs {
    int win = kNoMove;      // a move that wins
    int draw = kNoMove;     // a move that draws
    std::uint32_t lost = 0; // bit m: move m loses
    bool complete = false;  // every move's value is known
    std::uint64_t nodes = 0;
};

struct SearchResult {
    int move = kNoMove;
    int score = 0;
    int depth = 0;          // last fully searched depth (the solver counts as 0 here)
    bool exact = false;     // the score is the game-theoretic value
    std::uint64_t nodes = 0;
    double seconds = 0;
};

// The transposition table, shared by every search thread of one player.
// Buckets of four entries fill a cache line; an entry is two words written
// without a lock, the first the key XOR the second, so a torn entry reads as
// a miss. A position and its mirror image share one entry.
class Table {
public:
    explicit Table(unsigned entryBits = 20);
    static unsigned bitsForMegabytes(int megabytes); // the largest table that fits

    struct Hit {
        int score;
        int depth;
        int flag; // kExact, kLower or kUpper
        int move; // kNoMove or a move of the position probed
    };
    static constexpr int kExact = 1, kLower = 2, kUpper = 3;

    bool probe(const Position &p, Hit &hit) const;
    void store(const Position &p, int score, int depth, int flag, int move);
    void prefetch(const Position &p) const;
    void clear();
    // Entries of earlier moves give way first.
    void nextAge() { age_ = std::uint8_t((age_ + 1) & 63); }
    std::size_t entries() const { return buckets_ * kWays; }

private:
    static constexpr int kWays = 4;
    struct Slot {
        std::atomic<std::uint64_t> check;
        std::atomic<std::uint64_t> data;
    };
    struct Key {
        std::uint64_t key;
        bool mirrored;
    };
    static Key keyOf(const Position &p);
    struct alignas(64) Bucket {
        Slot slot[kWays];
    };
    Bucket &bucket(std::uint64_t key) const { return bucketArray_[(key >> 8) & bucketMask_]; }

    struct FreeBuckets {
        void operator()(Bucket *b) const;
    };
    std::unique_ptr<Bucket[], FreeBuckets> bucketStore_;
    Bucket *bucketArray_ = nullptr;
    std::size_t buckets_;
    std::uint64_t bucketMask_;
    std::uint8_t age_ = 0;
};

class Searcher {
public:
    explicit Searcher(unsigned tableBits = 20);
    explicit Searcher(std::shared_ptr<Table> table);
    ~Searcher();

    // Best move for the side to move. The position must not be over.
    SearchResult think(const Position &root, const SearchLimits &limits);
    // Exact value by searching to the end; fills `move` with a move that
    // achieves it. Honours limits.thinkMs/maxNodes (exact stays false when cut off).
    SearchResult solve(const Position &root, const SearchLimits &limits);
    // Fixed-depth search without time limit (benchmarks).
    SearchResult searchDepth(const Position &root, int depth);

    // Threads that search beside this one in think() and solve(), sharing
    // its table (1: this thread alone).
    void setThreads(int threads);
    int threads() const { return 1 + int(helpers_.size()); }

    // From another thread: the running search (and any later one, until
    // clearStop) ends soon with the best move found so far.
    void requestStop() { stop_.store(true, std::memory_order_relaxed); }
    void clearStop() { stop_.store(false, std::memory_order_relaxed); }
    void clear();
    std::uint64_t nodes() const { return nodes_; }
    const std::shared_ptr<Table> &table() const { return table_; }

    // Static score of a position that is not over, from the side to move.
    static int evaluate(const Position &p);
    static int evaluate(const Position &p, Bits myCells, Bits theirCells);

private:
    // `moverCells`: the side to move's winning cells when the caller knows
    // them, kUnknownCells otherwise.
    static constexpr Bits kUnknownCells = ~Bits(0);
    int negamax(const Position &p, int depth, int alpha, int beta, int ply, Bits moverCells = kUnknownCells);
    // What the side to move faces: the landing cells, both sides' winning
    // cells, and the drops and bombs worth trying.
    struct Threats {
        Bits play = 0, mine = 0, theirs = 0, drops = 0;
        bool bombs = false;
    };
    // Counts the node; true once the limits are over.
    bool countNode();
    // The value of a node decided without a search (a full top row, a win at
    // once, no move that stops theirs); else fills `t`.
    std::optional<int> decidedAtOnce(const Position &p, int ply, Bits moverCells, Threats &t) const;
    // Narrows the window to the results still possible from this ply; the
    // value when nothing is left between them.
    static std::optional<int> closeWindow(int &alpha, int &beta, int ply);
    // What the solver knows of a position near the end without a search:
    // narrows the window, or the value where nothing is left between.
    static std::optional<int> endgameBound(const Position &p, const Threats &t, int ply, int &alpha, int &beta);
    // The table's value where it settles the window; `ttMove` gets its move.
    std::optional<int> tableCutoff(const Position &p, int depth, int alpha, int beta, int ply, int &ttMove) const;
    // A value at least beta that the table already holds for some child.
    std::optional<int> childRefutes(const Position &p, const int *moves, int count, int depth, int beta, int ply) const;
    // The moves in turn, the first with the full window and the others with
    // a null one first; the best score, its move in `bestMove`.
    int searchMoves(const Position &p, const int *moves, int count, const Threats &t, int depth, int alpha, int beta,
                    int ply, int &bestMove);
    // A move that cut off: a killer at its ply, and its history grows.
    void noteCutoff(int side, int move, int depth, int ply);
    int rootSearch(const Position &p, int depth, int alpha, int beta, int &bestMove);
    void orderMoves(const Position &p, int *moves, int count, int ttMove, int ply, Bits mine, Bits theirs) const;
    int generate(const Position &p, int *moves, Bits drops, bool bombs) const;
    SearchResult deepen(const Position &root, const SearchLimits &limits, int firstDepth, std::uint64_t spent);
    SearchResult solveHere(const Position &root, const SearchLimits &limits);
    // Solves the root's moves one by one, best-looking first, until one wins
    // or the limits are over.
    RootProofs proveMoves(const Position &root, const SearchLimits &limits);
    bool timeUp();
    void begin(const SearchLimits &limits);
    // Helpers search the same root until stopHelpers(); `solving` picks the solver.
    void startHelpers(const Position &root, bool solving);
    std::uint64_t stopHelpers();
    std::vector<Searcher *> allSearchers();

    std::shared_ptr<Table> table_;
    mutable std::unique_ptr<Table> endTable_; // made on first use
    // The end table for the solver's positions near the end, else the shared one.
    Table &tableFor(const Position &p, int depth) const;
    std::vector<std::unique_ptr<Searcher>> helpers_;
    std::vector<std::thread> helperThreads_;
    int helperIndex_ = 0; // 0 for the main searcher, 1.. for its helpers
    std::uint32_t rootExcluded_ = 0; // root moves proven lost, left out of the search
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
// Where the top level tries the solver on each of its moves first (bombless;
// with bombs in hand 8 cells nearer the end).
constexpr int kTopSolveEmpties = 38;

struct LevelSettings {
    int depth;          // depth cap of the search
    int plainPercent;   // chance of a plain move instead of the search's choice
    int thinkDivisor;   // share of the think time it spends
};
LevelSettings levelSettings(int level);

class LevelPlayer {
public:
    // `threads` search threads at the top level; the lower ones use one.
    LevelPlayer(int level, int thinkMs, std::uint64_t seed, unsigned tableBits = 20, int threads = 1);
    // The move to play; the position must not be over.
    SearchResult choose(const Position &p);
    // Searches the position after its own move while the opponent thinks, for
    // the table's sake, until stopped or `ms` are over. Only the top level
    // thinks ahead; the others return at once.
    void ponder(const Position &p, int ms);
    Searcher &searcher() { return searcher_; }
    void requestStop() { searcher_.requestStop(); }
    void clearStop() { searcher_.clearStop(); }
    void newGame() { searcher_.clear(); }
    // Search threads from the next search on; the lower levels keep one.
    void setThreads(int threads);

private:
    int level_;
    int thinkMs_;
    std::mt19937_64 rng_;
    Searcher searcher_;
};

// The lower levels leave the book, so that their openings vary.
constexpr int kBookLevel = kTopLevel - 1;

// A uniformly random legal drop (bombs never), for plain moves and tests.
int randomDrop(const Position &p, std::mt19937_64 &rng);

} // namespace tg_previous
