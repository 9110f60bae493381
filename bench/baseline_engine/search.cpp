// Frozen copy of the computer's engine as it stood before the threaded search, kept
// unchanged as the baseline the bench plays the current engine against.
#include "bench/baseline_engine/search.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#ifdef __linux__
#include <sys/mman.h>
#endif

namespace tg_baseline {

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::uint8_t kExact = 1, kLower = 2, kUpper = 3;
constexpr int kSolveDepth = 200; // deeper than any game can still last (64 drops + 6 bombs of 8 cells)
constexpr int kMaxPly = 127;

// Centre-first: columns 4 and 5, then 3 and 6, ...
constexpr int kCentreRank[8] = {0, 1, 2, 3, 3, 2, 1, 0};
constexpr Bits kColumnsRank1 = columnMask(1) | columnMask(6);
constexpr Bits kColumnsRank2 = columnMask(2) | columnMask(5);
constexpr Bits kColumnsRank3 = columnMask(3) | columnMask(4);
constexpr Bits kEvenHeights = 0x5555555555555555ULL; // rows 8, 6, 4, 2 (odd counted from the bottom)

std::uint64_t mix(std::uint64_t x)
{
    x ^= x >> 30;
    x *= 0xBF58476D1CE4E5B9ULL;
    x ^= x >> 27;
    x *= 0x94D049BB133111EBULL;
    x ^= x >> 31;
    return x;
}

std::uint64_t keyOf(const Position &p)
{
    const std::uint64_t extra = std::uint64_t(p.side) | (std::uint64_t(p.bombs[0]) << 1) | (std::uint64_t(p.bombs[1]) << 4);
    return mix(p.disc[0] ^ mix(p.disc[1] + 0x9E3779B97F4A7C15ULL) ^ (extra * 0xD6E8FEB86659FD93ULL)) | 1;
}

int toTable(int score, int ply)
{
    if (score > kMateBound)
        return score + ply;
    if (score < -kMateBound)
        return score - ply;
    return score;
}

int fromTable(int score, int ply)
{
    if (score > kMateBound)
        return score - ply;
    if (score < -kMateBound)
        return score + ply;
    return score;
}

int centreWeight(Bits b)
{
    return popcount(b & kColumnsRank1) + 2 * popcount(b & kColumnsRank2) + 3 * popcount(b & kColumnsRank3);
}

} // namespace

void Searcher::FreeTable::operator()(Entry *e) const
{
    std::free(e);
}

Searcher::Searcher(unsigned tableBits)
    : tableSize_(std::size_t(1) << tableBits), tableMask_((std::uint64_t(1) << tableBits) - 1)
{
    // Probes land anywhere in the table: large pages spare the TLB misses.
    const std::size_t bytes = tableSize_ * sizeof(Entry);
    const std::size_t align = bytes >= (std::size_t(2) << 20) ? (std::size_t(2) << 20) : alignof(Entry);
    table_.reset(static_cast<Entry *>(std::aligned_alloc(align, bytes)));
    if (!table_)
        throw std::bad_alloc();
#ifdef MADV_HUGEPAGE
    if (align > alignof(Entry))
        madvise(table_.get(), bytes, MADV_HUGEPAGE);
#endif
    clear();
}

void Searcher::clear()
{
    std::memset(static_cast<void *>(table_.get()), 0, tableSize_ * sizeof(Entry));
    std::memset(killers_, 0xFF, sizeof killers_);
    std::memset(history_, 0, sizeof history_);
}

int Searcher::evaluate(const Position &p)
{
    const Bits occ = p.occupied();
    return evaluate(p, winningCells(p.disc[p.side], occ), winningCells(p.disc[p.side ^ 1], occ));
}

int Searcher::evaluate(const Position &p, Bits myCells, Bits theirCells)
{
    const int s = p.side;
    const Bits me = p.disc[s], op = p.disc[s ^ 1];
    int score = 12 * (popcount(myCells) - popcount(theirCells));
    // Threats on the rows the side can expect to get in a filled-up column:
    // the first mover (player 2) the odd rows counted from the bottom.
    const Bits myParity = s == 1 ? kEvenHeights : ~kEvenHeights;
    score += 6 * (popcount(myCells & myParity) - popcount(theirCells & ~myParity));
    // Two of one's own winning cells stacked: the upper one falls to one's own
    // move once the opponent blocks the lower.
    score += 20 * (popcount(myCells & (myCells << 1) & ~kBottomRow) - popcount(theirCells & (theirCells << 1) & ~kBottomRow));
    score += 2 * (centreWeight(me) - centreWeight(op));
    score += 15 * (int(p.bombs[s]) - int(p.bombs[s ^ 1]));
    return std::clamp(score, -kMateBound + 1, kMateBound - 1);
}

bool Searcher::timeUp()
{
    if (stop_.load(std::memory_order_relaxed))
        return true;
    if (nodeLimit_ && nodes_ >= nodeLimit_)
        return true;
    return hasDeadline_ && Clock::now() >= deadline_;
}

void Searcher::begin(const SearchLimits &limits)
{
    nodes_ = 0;
    aborted_ = false;
    horizon_ = false;
    nodeLimit_ = limits.maxNodes;
    hasDeadline_ = limits.thinkMs > 0;
    if (hasDeadline_)
        deadline_ = Clock::now() + std::chrono::milliseconds(limits.thinkMs);
    for (auto &side : history_)
        for (auto &h : side)
            h >>= 2;
}

int Searcher::generate(const Position &p, int *moves, Bits drops, bool bombs) const
{
    static constexpr int kCentreFirst[8] = {3, 4, 2, 5, 1, 6, 0, 7};
    int n = 0;
    for (int c : kCentreFirst)
        if (drops & columnMask(c))
            moves[n++] = dropMove(c);
    if (bombs) {
        const Bits occ = p.occupied();
        bool pass = false; // a bomb on an empty column only hands over the turn: one is enough
        for (int c : kCentreFirst) {
            if (occ & columnMask(c))
                moves[n++] = bombMove(c);
            else if (!pass) {
                moves[n++] = bombMove(c);
                pass = true;
            }
        }
    }
    return n;
}

void Searcher::orderMoves(const Position &p, int *moves, int count, int ttMove, int ply) const
{
    int keys[16];
    const int s = p.side;
    const int k = std::min(ply, kMaxPly);
    for (int i = 0; i < count; ++i) {
        const int m = moves[i];
        int key;
        if (m == ttMove)
            key = 1 << 30;
        else if (m == killers_[k][0])
            key = 1 << 29;
        else if (m == killers_[k][1])
            key = 1 << 28;
        else {
            const int c = moveColumn0(m);
            if (isBomb(m)) {
                const Bits col = columnMask(c);
                key = 20 + 8 * (popcount(p.disc[s ^ 1] & col) - popcount(p.disc[s] & col));
            } else {
                key = 100 + 10 * kCentreRank[c];
            }
            key += int(std::min<std::uint32_t>(history_[s][m], 1u << 26));
        }
        keys[i] = key;
    }
    for (int i = 1; i < count; ++i) {
        const int m = moves[i], key = keys[i];
        int j = i - 1;
        while (j >= 0 && keys[j] < key) {
            moves[j + 1] = moves[j];
            keys[j + 1] = keys[j];
            --j;
        }
        moves[j + 1] = m;
        keys[j + 1] = key;
    }
}

int Searcher::negamax(const Position &p, int depth, int alpha, int beta, int ply, Bits moverCells)
{
    ++nodes_;
    if ((nodes_ & 1023) == 0 && timeUp())
        aborted_ = true;
    if (aborted_)
        return 0;

    // Nodes right above the horizon are the most numerous and the cheapest to
    // redo: they skip the table. The others fetch their entry while the
    // threats are worked out.
    const bool useTable = depth >= 3;
    const std::uint64_t key = useTable ? keyOf(p) : 0;
    if (useTable)
        __builtin_prefetch(&table_[key & tableMask_]);

    const Bits occ = p.occupied();
    if ((occ & kTopRow) == kTopRow)
        return 0; // the last drop filled the top row
    const int s = p.side;
    const Bits play = p.playable();
    const Bits mine = moverCells != kUnknownCells ? moverCells : winningCells(p.disc[s], occ);
    if (mine & play)
        return kMate - (ply + 1);
    const Bits theirs = winningCells(p.disc[s ^ 1], occ);
    const Bits theirsNow = theirs & play;
    Bits drops = theirsNow ? ((theirsNow & (theirsNow - 1)) ? 0 : theirsNow) : play;
    drops &= ~((theirs & ~kBottomRow) >> 1); // a drop right under their winning cell gives it to them
    const bool bombs = p.bombs[s] > 0;
    if (!drops && !bombs)
        return -(kMate - (ply + 2));

    // Nothing can end sooner than their reply, nor be won before our next move.
    const int worst = -(kMate - (ply + 2));
    const int bestPossible = kMate - (ply + 3);
    if (alpha < worst) {
        alpha = worst;
        if (alpha >= beta)
            return alpha;
    }
    if (beta > bestPossible) {
        beta = bestPossible;
        if (alpha >= beta)
            return beta;
    }

    if (depth <= 0) {
        horizon_ = true;
        return evaluate(p, mine, theirs);
    }

    Entry dummy{};
    Entry &e = useTable ? table_[key & tableMask_] : dummy;
    int ttMove = kNoMove;
    if (useTable && e.key == key) {
        ttMove = e.move;
        if (e.depth >= depth) {
            const int v = fromTable(e.score, ply);
            if (e.flag == kExact)
                return v;
            if (e.flag == kLower && v >= beta)
                return v;
            if (e.flag == kUpper && v <= alpha)
                return v;
        }
    }

    int moves[17];
    const int count = generate(p, moves, drops, bombs);
    if (depth >= 3)
        orderMoves(p, moves, count, ttMove, ply);

    const int alpha0 = alpha;
    int best = -kInfinity, bestMove = moves[0];
    for (int i = 0; i < count; ++i) {
        const int m = moves[i];
        Position child = p;
        // No drop wins here (checked above); a drop that fills the top row is
        // seen as a draw by the child itself.
        child.playQuiet(m);
        // Winning cells depend on the owner's discs and the free cells only:
        // after a drop the opponent's are ours less the cell just filled.
        const Bits childCells = isBomb(m) ? kUnknownCells : theirs & ~(play & columnMask(moveColumn0(m)));
        int score;
        if (i == 0)
            score = -negamax(child, depth - 1, -beta, -alpha, ply + 1, childCells);
        else {
            score = -negamax(child, depth - 1, -alpha - 1, -alpha, ply + 1, childCells);
            if (score > alpha && score < beta && !aborted_)
                score = -negamax(child, depth - 1, -beta, -alpha, ply + 1, childCells);
        }
        if (aborted_)
            return 0;
        if (score > best) {
            best = score;
            bestMove = m;
        }
        if (score > alpha) {
            alpha = score;
            if (alpha >= beta) {
                const int k = std::min(ply, kMaxPly);
                if (killers_[k][0] != m) {
                    killers_[k][1] = killers_[k][0];
                    killers_[k][0] = m;
                }
                history_[s][m] += std::uint32_t(depth * depth);
                break;
            }
        }
    }

    if (useTable && (e.key != key || depth >= e.depth || e.flag != kExact)) {
        e.key = key;
        e.score = std::int16_t(toTable(best, ply));
        e.depth = std::uint8_t(std::min(depth, 255));
        e.flag = best <= alpha0 ? kUpper : best >= beta ? kLower : kExact;
        e.move = std::int8_t(bestMove);
    }
    return best;
}

int Searcher::rootSearch(const Position &p, int depth, int alpha, int beta, int &bestMove)
{
    ++nodes_;
    const int s = p.side;
    const Bits occ = p.occupied();
    const Bits play = p.playable();
    const Bits mine = winningCells(p.disc[s], occ) & play;
    if (mine) {
        bestMove = dropMove(lowestBit(mine) / 8);
        return kMate - 1;
    }
    // Every legal move takes part at the root, so there always is one to play.
    int moves[17];
    const int count = generate(p, moves, play, p.bombs[s] > 0);
    const std::uint64_t key = keyOf(p);
    const Entry &e = table_[key & tableMask_];
    int first = bestMove != kNoMove ? bestMove : (e.key == key ? e.move : kNoMove);
    orderMoves(p, moves, count, first, 0);

    int best = -kInfinity, chosen = moves[0];
    for (int i = 0; i < count; ++i) {
        const int m = moves[i];
        Position child = p;
        int score;
        if (child.play(m) == Outcome::Draw)
            score = 0;
        else if (i == 0)
            score = -negamax(child, depth - 1, -beta, -alpha, 1);
        else {
            score = -negamax(child, depth - 1, -alpha - 1, -alpha, 1);
            if (score > alpha && score < beta && !aborted_)
                score = -negamax(child, depth - 1, -beta, -alpha, 1);
        }
        if (aborted_)
            break;
        if (score > best) {
            best = score;
            chosen = m;
        }
        if (score > alpha) {
            alpha = score;
            if (alpha >= beta)
                break;
        }
    }
    if (best > -kInfinity)
        bestMove = chosen;
    return best;
}

SearchResult Searcher::searchDepth(const Position &root, int depth)
{
    SearchLimits limits;
    limits.thinkMs = 0;
    begin(limits);
    const auto t0 = Clock::now();
    SearchResult r;
    int move = kNoMove;
    r.score = rootSearch(root, depth, -kInfinity, kInfinity, move);
    r.move = move;
    r.depth = depth;
    r.nodes = nodes_;
    r.exact = std::abs(r.score) > kMateBound;
    r.seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    return r;
}

SearchResult Searcher::solve(const Position &root, const SearchLimits &limits)
{
    begin(limits);
    const auto t0 = Clock::now();
    SearchResult r;
    int move = kNoMove;
    // Win, draw or loss first, with the narrowest window that tells them apart.
    const int v = rootSearch(root, kSolveDepth, -1, 1, move);
    r.nodes = nodes_;
    r.seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    if (aborted_ || move == kNoMove)
        return r;
    r.move = move;
    r.exact = true;
    r.score = v >= 1 ? 1 : v <= -1 ? -1 : 0;
    return r;
}

SearchResult Searcher::think(const Position &root, const SearchLimits &limits)
{
    const auto t0 = Clock::now();
    SearchResult result;
    const int bombsLeft = root.bombs[0] + root.bombs[1];
    // A bomb can give back up to a column of empty cells; count that in.
    const int reach = root.emptyCells() + 6 * bombsLeft;
    std::uint64_t spent = 0;
    if (limits.solveEmpties > 0 && reach <= limits.solveEmpties) {
        SearchLimits solveLimits = limits;
        if (limits.thinkMs > 0)
            solveLimits.thinkMs = std::max(1, limits.thinkMs * 6 / 10);
        SearchResult solved = solve(root, solveLimits);
        spent = solved.nodes;
        // A lost position goes on to the ordinary search, which picks the
        // move that makes the opponent work hardest.
        if (solved.exact && solved.score >= 0) {
            solved.seconds = std::chrono::duration<double>(Clock::now() - t0).count();
            solved.score = solved.score > 0 ? kMate - 1 : 0;
            return solved;
        }
    }

    SearchLimits rest = limits;
    if (limits.thinkMs > 0) {
        const int used = int(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t0).count());
        rest.thinkMs = std::max(1, limits.thinkMs - used);
    }
    begin(rest);
    nodes_ = spent;
    int move = kNoMove;
    for (int depth = 1; depth <= std::min(limits.maxDepth, 100); ++depth) {
        int m = move;
        const int score = rootSearch(root, depth, -kInfinity, kInfinity, m);
        if (aborted_) {
            // The first root move is the previous best; anything that beat it
            // before the stop is at least as good.
            if (m != move && m != kNoMove && score > result.score && result.move != kNoMove)
                result.move = m;
            break;
        }
        move = m;
        result.move = m;
        result.score = score;
        result.depth = depth;
        if (std::abs(score) > kMateBound) {
            result.exact = true;
            break;
        }
        if (rest.thinkMs > 0) {
            const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t0).count();
            if (elapsed * 2 > limits.thinkMs)
                break; // the next depth would not finish in time
        }
    }
    if (result.move == kNoMove) { // stopped before depth 1 finished
        int m = kNoMove;
        SearchLimits none;
        none.thinkMs = 0;
        begin(none);
        result.score = rootSearch(root, 1, -kInfinity, kInfinity, m);
        result.move = m;
        result.depth = 1;
    }
    result.nodes = nodes_;
    result.seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    return result;
}

LevelSettings levelSettings(int level)
{
    static const LevelSettings table[kTopLevel] = {
        {1, 40, 8}, {2, 20, 8}, {4, 8, 4}, {6, 2, 2}, {8, 1, 2}, {100, 0, 1},
    };
    return table[std::clamp(level, 1, kTopLevel) - 1];
}

int randomDrop(const Position &p, std::mt19937_64 &rng)
{
    const Bits play = p.playable();
    if (!play)
        return kNoMove;
    return dropMove(randomCell(play, rng) / 8);
}

LevelPlayer::LevelPlayer(int level, int thinkMs, std::uint64_t seed, unsigned tableBits)
    : level_(std::clamp(level, 1, kTopLevel)), thinkMs_(thinkMs), rng_(seed), searcher_(tableBits)
{
}

SearchResult LevelPlayer::choose(const Position &p)
{
    const LevelSettings s = levelSettings(level_);
    if (s.plainPercent > 0 && int(rng_() % 100) < s.plainPercent) {
        SearchResult r;
        r.move = randomDrop(p, rng_);
        if (r.move != kNoMove)
            return r;
    }
    SearchLimits limits;
    limits.maxDepth = s.depth;
    limits.thinkMs = thinkMs_ > 0 ? std::max(1, thinkMs_ / s.thinkDivisor) : 0;
    limits.solveEmpties = level_ >= kTopLevel ? 24 : level_ == kTopLevel - 1 ? 16 : 0;
    return searcher_.think(p, limits);
}

} // namespace tg_baseline
