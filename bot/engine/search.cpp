#include "bot/engine/search.h"

#include "bot/engine/book.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <optional>
#ifdef __linux__
#include <sys/mman.h>
#endif

namespace tg {

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kExact = Table::kExact, kLower = Table::kLower, kUpper = Table::kUpper;
constexpr int kSolveDepth = 200; // deeper than any game can still last (64 drops + 6 bombs of 8 cells)
// Entries this deep come from the solver, whose bounds hold whatever the depth.
constexpr int kSolvedDepth = 101;
constexpr int kMaxPly = 127;
// A proof search to kProofHorizon + d looks d plies ahead and counts the
// horizon as a draw: what it finds won is won and what it finds lost is lost,
// and most wins with bombs in hand are found far sooner this way than by
// searching every line to its end.
constexpr int kProofHorizon = kSolveDepth + 1;
constexpr int kProofPlies = 255 - kProofHorizon; // the most a table entry's depth can say
// Plies the game can still last at most: its empty cells, and a column
// cleared by each bomb in hand.
int mayLast(const Position &p) { return p.emptyCells() + kRows * (p.bombs[0] + p.bombs[1]); }

// The kind of search a depth belongs to.
enum class SearchKind { ToStaticScore, Solve, ToProofHorizon };
SearchKind kindOf(int depth)
{
    return depth < kSolvedDepth ? SearchKind::ToStaticScore : depth <= kSolveDepth ? SearchKind::Solve : SearchKind::ToProofHorizon;
}
bool isSolvedDepth(int depth) { return kindOf(depth) == SearchKind::Solve; }
bool isProofDepth(int depth) { return kindOf(depth) == SearchKind::ToProofHorizon; }
// Whether an entry searched to depth `entry` answers a search to `asked`:
// what the solver proved answers all of them, else the same kind of search
// at least as deep.
bool answers(int entry, int asked)
{
    if (isSolvedDepth(entry))
        return true;
    return kindOf(entry) == kindOf(asked) && entry >= asked;
}
// The solver's positions this near the end go into a small table of each
// searcher's own (256 KB) that stays in the core's cache.
constexpr int kEndTableEmpties = 16;
constexpr unsigned kEndTableBits = 14;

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

// Every cell above some cell of `cells` in the same column.
Bits above(Bits cells)
{
    Bits b = (cells << 1) & ~kBottomRow;
    b |= (b << 1) & ~kBottomRow;
    b |= (b << 2) & ~(kBottomRow * 3);
    b |= (b << 4) & ~(kBottomRow * 15);
    return b;
}

// Who the filling-up of the board favours, from the first mover's side. As
// the columns fill in pairs, the first mover gets the odd rows counted from
// the bottom and the second mover the even ones; a threat with one of the
// opponent's below it in its column never comes to be played. A live threat
// on an odd row wins for the first mover, else one on an even row for the
// second.
int zugzwang(Bits firstCells, Bits secondCells)
{
    constexpr int kWeight = 80;
    if (firstCells & kEvenHeights & ~above(secondCells))
        return kWeight;
    if (secondCells & ~kEvenHeights & ~above(firstCells))
        return -kWeight;
    return 0;
}

} // namespace

// Column c and column 9 - c swap places: the bytes of a bitboard reversed.
inline Bits mirrored(Bits b) { return __builtin_bswap64(b); }

void Table::FreeBuckets::operator()(Bucket *b) const
{
    std::free(b);
}

Table::Table(unsigned entryBits)
    : buckets_(std::size_t(1) << (std::max(entryBits, 2u) - 2)), bucketMask_(buckets_ - 1)
{
    // Probes land anywhere in the table: large pages spare the TLB misses.
    const std::size_t bytes = buckets_ * sizeof(Bucket);
    const std::size_t align = bytes >= (std::size_t(2) << 20) ? (std::size_t(2) << 20) : alignof(Bucket);
    bucketArray_ = static_cast<Bucket *>(std::aligned_alloc(align, bytes));
    if (!bucketArray_)
        throw std::bad_alloc();
    bucketStore_.reset(bucketArray_);
#ifdef MADV_HUGEPAGE
    if (align > alignof(Bucket))
        madvise(bucketArray_, bytes, MADV_HUGEPAGE);
#endif
    clear();
}

unsigned Table::bitsForMegabytes(int megabytes)
{
    const std::uint64_t entries = std::uint64_t(std::max(megabytes, 1)) * (std::uint64_t(1) << 20) / sizeof(Slot);
    unsigned bits = 2;
    while ((std::uint64_t(1) << (bits + 1)) <= entries && bits < 34)
        ++bits;
    return bits;
}

void Table::clear()
{
    std::memset(static_cast<void *>(bucketArray_), 0, buckets_ * sizeof(Bucket));
    age_ = 0;
}

Table::Key Table::keyOf(const Position &p)
{
    Bits a = p.disc[0], b = p.disc[1];
    const Bits ma = mirrored(a), mb = mirrored(b);
    const bool mirror = ma < a || (ma == a && mb < b);
    if (mirror) {
        a = ma;
        b = mb;
    }
    const std::uint64_t extra = std::uint64_t(p.side) | (std::uint64_t(p.bombs[0]) << 1) | (std::uint64_t(p.bombs[1]) << 4);
    return {mix(a ^ mix(b + 0x9E3779B97F4A7C15ULL) ^ (extra * 0xD6E8FEB86659FD93ULL)) | 1, mirror};
}

namespace {
// One entry in one word: score, depth, bound, move + 1 and the age.
std::uint64_t pack(int score, int depth, int flag, int move, std::uint8_t age)
{
    return std::uint64_t(std::uint16_t(std::int16_t(score))) | (std::uint64_t(std::min(depth, 255)) << 16)
        | (std::uint64_t(flag) << 24) | (std::uint64_t(move + 1) << 26) | (std::uint64_t(age) << 32);
}
int packedDepth(std::uint64_t d) { return int((d >> 16) & 0xFF); }
int packedAge(std::uint64_t d) { return int((d >> 32) & 63); }
int packedMove(std::uint64_t d) { return int((d >> 26) & 31) - 1; }
int flipMove(int move) { return move == kNoMove ? move : move ^ 7; }
} // namespace

void Table::prefetch(const Position &p) const
{
    __builtin_prefetch(&bucket(keyOf(p).key));
}

bool Table::probe(const Position &p, Hit &hit) const
{
    const Key k = keyOf(p);
    const Bucket &b = bucket(k.key);
    for (const Slot &slot : b.slot) {
        const std::uint64_t d = slot.data.load(std::memory_order_relaxed);
        if ((slot.check.load(std::memory_order_relaxed) ^ d) != k.key)
            continue;
        hit.score = std::int16_t(std::uint16_t(d & 0xFFFF));
        hit.depth = packedDepth(d);
        hit.flag = int((d >> 24) & 3);
        hit.move = k.mirrored ? flipMove(packedMove(d)) : packedMove(d);
        return true;
    }
    return false;
}

void Table::store(const Position &p, int score, int depth, int flag, int move)
{
    const Key k = keyOf(p);
    Bucket &b = bucket(k.key);
    if (k.mirrored)
        move = flipMove(move);
    // The same position again, else an empty slot, else the one whose work is
    // worth least: shallow, or left from an earlier move.
    Slot *victim = nullptr;
    int victimWorth = 1 << 30;
    for (Slot &slot : b.slot) {
        const std::uint64_t d = slot.data.load(std::memory_order_relaxed);
        const std::uint64_t c = slot.check.load(std::memory_order_relaxed);
        if ((c ^ d) == k.key) {
            // A deeper exact result of the same kind of search stays, and what
            // the solver proved stays against anything a search to a horizon
            // finds.
            const int had = packedDepth(d);
            if (isSolvedDepth(had) && !isSolvedDepth(depth))
                return;
            if (had > depth && kindOf(had) == kindOf(depth) && int((d >> 24) & 3) == kExact && packedAge(d) == age_
                && flag != kExact)
                return;
            if (move == kNoMove)
                move = packedMove(d);
            victim = &slot;
            break;
        }
        if (c == 0 && d == 0) {
            victim = &slot;
            victimWorth = -(1 << 30);
            continue;
        }
        const int stale = (age_ - packedAge(d)) & 63;
        const int worth = packedDepth(d) - 4 * stale;
        if (worth < victimWorth) {
            victimWorth = worth;
            victim = &slot;
        }
    }
    const std::uint64_t d = pack(score, depth, flag, move, age_);
    victim->data.store(d, std::memory_order_relaxed);
    victim->check.store(k.key ^ d, std::memory_order_relaxed);
}

Searcher::Searcher(unsigned tableBits) : Searcher(std::make_shared<Table>(tableBits)) {}

Searcher::Searcher(std::shared_ptr<Table> table) : table_(std::move(table))
{
    std::memset(killers_, 0xFF, sizeof killers_);
    std::memset(history_, 0, sizeof history_);
}

Searcher::~Searcher()
{
    for (auto &h : helpers_)
        h->requestStop();
    for (auto &t : helperThreads_)
        if (t.joinable())
            t.join();
}

void Searcher::setThreads(int threads)
{
    threads = std::clamp(threads, 1, 64);
    while (int(helpers_.size()) + 1 > threads)
        helpers_.pop_back();
    while (int(helpers_.size()) + 1 < threads) {
        helpers_.push_back(std::make_unique<Searcher>(table_));
        helpers_.back()->helperIndex_ = int(helpers_.size());
    }
}

void Searcher::clear()
{
    table_->clear();
    for (Searcher *s : allSearchers()) {
        std::memset(s->killers_, 0xFF, sizeof s->killers_);
        std::memset(s->history_, 0, sizeof s->history_);
        // A new game starts from nothing, so that the same seed plays it again.
        if (s->endTable_)
            s->endTable_->clear();
    }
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
    score += 2 * (centreWeight(me) - centreWeight(op));
    score += 30 * (int(p.bombs[s]) - int(p.bombs[s ^ 1]));
    // A bomb in hand can pass a turn or clear a threat's column: what the
    // order of filling up the columns decides only holds once the bombs are gone.
    if (p.bombs[0] + p.bombs[1] > 0)
        return std::clamp(score, -kMateBound + 1, kMateBound - 1);
    // Threats on the rows the side can expect to get in a filled-up column:
    // the first mover (player 2) the odd rows counted from the bottom.
    const Bits myParity = s == 1 ? kEvenHeights : ~kEvenHeights;
    score += 6 * (popcount(myCells & myParity) - popcount(theirCells & ~myParity));
    // Two of one's own winning cells stacked: the upper one falls to one's own
    // move once the opponent blocks the lower.
    score += 20 * (popcount(myCells & (myCells << 1) & ~kBottomRow) - popcount(theirCells & (theirCells << 1) & ~kBottomRow));
    score += s == 1 ? zugzwang(myCells, theirCells) : -zugzwang(theirCells, myCells);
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
    proofsFrom_ = limits.proofsFrom;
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

void Searcher::orderMoves(const Position &p, int *moves, int count, int ttMove, int ply, Bits mine, Bits theirs) const
{
    int keys[16];
    const int s = p.side;
    const Bits me = p.disc[s], op = p.disc[s ^ 1], occ = p.occupied();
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
            // First the moves that leave the most threats of one's own and the
            // fewest of theirs, then the history of cut-offs, then the centre.
            const int c = moveColumn0(m);
            const Bits col = columnMask(c);
            int threat;
            if (isBomb(m)) {
                const Bits mineAfter = winningCells(me & ~col, occ & ~col);
                const Bits theirsAfter = winningCells(op & ~col, occ & ~col);
                threat = 60 + 8 * (popcount(theirs) - popcount(theirsAfter)) - 8 * (popcount(mine) - popcount(mineAfter))
                    + 2 * (popcount(op & col) - popcount(me & col));
            } else {
                const Bits landing = p.playable() & col;
                const Bits mineAfter = winningCells(me | landing, occ | landing);
                // A threat right above the disc must be answered at once.
                threat = 100 + 8 * popcount(mineAfter) + 16 * int((mineAfter & (landing << 1)) != 0)
                    + 8 * int((theirs & landing) != 0) + kCentreRank[c];
            }
            key = (std::clamp(threat, 0, 200) << 20) + int(std::min<std::uint32_t>(history_[s][m], (1u << 20) - 1));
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

Table &Searcher::tableFor(const Position &p, int depth) const
{
    if (depth >= kSolvedDepth && p.emptyCells() <= kEndTableEmpties) {
        if (!endTable_)
            endTable_ = std::make_unique<Table>(kEndTableBits);
        return *endTable_;
    }
    return *table_;
}

bool Searcher::countNode()
{
    ++nodes_;
    if ((nodes_ & 1023) == 0 && timeUp())
        aborted_ = true;
    return aborted_;
}

std::optional<int> Searcher::decidedAtOnce(const Position &p, int ply, Bits moverCells, Threats &t) const
{
    const Bits occ = p.occupied();
    if ((occ & kTopRow) == kTopRow)
        return 0; // the last drop filled the top row
    const int s = p.side;
    t.play = p.playable();
    t.mine = moverCells != kUnknownCells ? moverCells : winningCells(p.disc[s], occ);
    if (t.mine & t.play)
        return kMate - (ply + 1);
    t.theirs = winningCells(p.disc[s ^ 1], occ);
    // Two of their wins at once cannot both be blocked; one must be.
    const Bits theirsNow = t.theirs & t.play;
    t.drops = theirsNow ? ((theirsNow & (theirsNow - 1)) ? 0 : theirsNow) : t.play;
    t.drops &= ~((t.theirs & ~kBottomRow) >> 1); // a drop right under their winning cell gives it to them
    t.bombs = p.bombs[s] > 0;
    if (!t.drops && !t.bombs)
        return -(kMate - (ply + 2));
    return std::nullopt;
}

std::optional<int> Searcher::closeWindow(int &alpha, int &beta, int ply)
{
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
    return std::nullopt;
}

std::optional<int> Searcher::endgameBound(const Position &p, const Threats &t, int ply, int &alpha, int &beta)
{
    const Bits mine = p.disc[p.side], theirs = p.disc[p.side ^ 1];
    // With no bombs left a line once blocked stays blocked: where neither
    // side has room for four the game is drawn, and a side without room
    // cannot win.
    if (p.bombs[0] + p.bombs[1] == 0) {
        const bool mineOpen = roomForFour(~theirs), theirsOpen = roomForFour(~mine);
        if (!mineOpen && !theirsOpen)
            return 0;
        if (!mineOpen) {
            if (alpha >= 0)
                return 0;
            beta = std::min(beta, 1);
        }
        if (!theirsOpen) {
            if (beta <= 0)
                return 0;
            alpha = std::max(alpha, -1);
        }
    }
    // Every column with an even number of free cells and no bomb in our hand:
    // they may answer each drop on top of it, which leaves us only the free
    // cells at even heights. Without four among those and our discs we cannot
    // win, and with four among theirs and the cells above ours they do, by the
    // end of the game at the latest.
    if (p.bombs[p.side] == 0 && (t.play & ~kEvenHeights) == 0) {
        const Bits free = ~p.occupied();
        if (!roomForFour(mine | (free & kEvenHeights))) {
            const int bound = roomForFour(theirs | (free & ~kEvenHeights)) ? -(kMate - (ply + p.emptyCells())) : 0;
            if (alpha >= bound)
                return bound;
            beta = std::min(beta, bound + 1);
        }
    }
    return std::nullopt;
}

std::optional<int> Searcher::tableCutoff(const Position &p, int depth, int alpha, int beta, int ply, int &ttMove)
{
    Table::Hit e;
    if (!tableFor(p, depth).probe(p, e))
        return std::nullopt;
    ttMove = e.move;
    if (!answers(e.depth, depth))
        return std::nullopt;
    const int v = fromTable(e.score, ply);
    if (e.flag == kExact || (e.flag == kLower && v >= beta) || (e.flag == kUpper && v <= alpha)) {
        if (isProofDepth(e.depth))
            horizon_ = true; // it may have counted on its horizon
        return v;
    }
    return std::nullopt;
}

std::optional<int> Searcher::childRefutes(const Position &p, const int *moves, int count, int depth, int beta, int ply)
{
    for (int i = 0; i < count; ++i) {
        Position child = p;
        child.playQuiet(moves[i]);
        Table::Hit h;
        if (tableFor(child, depth - 1).probe(child, h) && answers(h.depth, depth - 1)
            && (h.flag == kExact || h.flag == kUpper)) {
            const int v = -fromTable(h.score, ply + 1);
            if (v >= beta) {
                if (isProofDepth(h.depth))
                    horizon_ = true;
                return v;
            }
        }
    }
    return std::nullopt;
}

void Searcher::noteCutoff(int side, int move, int depth, int ply)
{
    const int k = std::min(ply, kMaxPly);
    if (killers_[k][0] != move) {
        killers_[k][1] = killers_[k][0];
        killers_[k][0] = move;
    }
    history_[side][move] += std::uint32_t(depth * depth);
}

int Searcher::searchMoves(const Position &p, const int *moves, int count, const Threats &t, int depth, int alpha,
                          int beta, int ply, int &bestMove)
{
    int best = -kInfinity;
    bestMove = moves[0];
    for (int i = 0; i < count; ++i) {
        const int m = moves[i];
        Position child = p;
        // No drop wins here (checked before); a drop that fills the top row
        // is seen as a draw by the child itself.
        child.playQuiet(m);
        // Winning cells depend on the owner's discs and the free cells only:
        // after a drop the opponent's are ours less the cell just filled.
        const Bits childCells = isBomb(m) ? kUnknownCells : t.theirs & ~(t.play & columnMask(moveColumn0(m)));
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
                noteCutoff(p.side, m, depth, ply);
                break;
            }
        }
    }
    return best;
}

void Searcher::storeResult(const Position &p, int best, int depth, int alpha, int beta, int ply, int bestMove)
{
    int flag = best <= alpha ? kUpper : best >= beta ? kLower : kExact;
    // A win or a loss a proof search finds is the game's, at any depth.
    if (isProofDepth(depth)) {
        if (best > kMateBound && flag != kUpper) {
            depth = kSolvedDepth;
            flag = kLower;
        } else if (best < -kMateBound && flag != kLower) {
            depth = kSolvedDepth;
            flag = kUpper;
        }
    }
    tableFor(p, depth).store(p, toTable(best, ply), depth, flag, bestMove);
}

std::optional<int> Searcher::bombBound(const Position &p, const Threats &t, int depth, int alpha, int beta, int ply,
                                       int ttMove)
{
    const int s = p.side;
    if (!p.bombs[s] && !p.bombs[s ^ 1])
        return std::nullopt;
    // Bombs in hand never hurt their holder: without its bombs the side to
    // move does no better, and without theirs the opponent does no worse.
    // Either game is smaller to search, and settles many nodes.
    for (int holder : {s, s ^ 1}) {
        if (!p.bombs[holder])
            continue;
        Position fewer = p;
        fewer.bombs[holder] = 0;
        const bool mover = holder == s;
        const int v = mover ? negamax(fewer, depth, beta - 1, beta, ply, t.mine)
                            : negamax(fewer, depth, alpha, alpha + 1, ply, t.mine);
        if (aborted_)
            return 0;
        if (mover ? v >= beta : v <= alpha) {
            storeResult(p, v, depth, alpha, beta, ply, ttMove);
            return v;
        }
    }
    return std::nullopt;
}

int Searcher::negamax(const Position &p, int depth, int alpha, int beta, int ply, Bits moverCells)
{
    if (countNode())
        return 0;
    // Nodes right above the horizon are the most numerous and the cheapest to
    // redo: they skip the table. The others fetch their entry while the
    // threats are worked out.
    const bool useTable = depth >= 3;
    if (useTable)
        tableFor(p, depth).prefetch(p);
    Threats t;
    if (const std::optional<int> decided = decidedAtOnce(p, ply, moverCells, t))
        return *decided;
    if (const std::optional<int> bound = closeWindow(alpha, beta, ply))
        return *bound;
    if (depth >= kSolvedDepth)
        if (const std::optional<int> bound = endgameBound(p, t, ply, alpha, beta))
            return *bound;
    if (depth <= 0 || depth == kProofHorizon) {
        horizon_ = true;
        return depth <= 0 ? evaluate(p, t.mine, t.theirs) : 0;
    }

    int ttMove = kNoMove;
    if (useTable)
        if (const std::optional<int> known = tableCutoff(p, depth, alpha, beta, ply, ttMove))
            return *known;
    if (depth >= kSolvedDepth)
        if (const std::optional<int> bound = bombBound(p, t, depth, alpha, beta, ply, ttMove))
            return *bound;
    int moves[17];
    const int count = generate(p, moves, t.drops, t.bombs);
    // Far enough from the horizon, a child the table already knows may refute
    // this node before any of them is searched.
    if (depth >= 6)
        if (const std::optional<int> refuted = childRefutes(p, moves, count, depth, beta, ply))
            return *refuted;
    if (depth >= 3)
        orderMoves(p, moves, count, ttMove, ply, t.mine, t.theirs);

    int bestMove = kNoMove;
    const int best = searchMoves(p, moves, count, t, depth, alpha, beta, ply, bestMove);
    if (aborted_)
        return 0;
    if (useTable)
        storeResult(p, best, depth, alpha, beta, ply, bestMove);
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
    int count = generate(p, moves, play, p.bombs[s] > 0);
    if (rootExcluded_) {
        int kept = 0;
        for (int i = 0; i < count; ++i)
            if (!(rootExcluded_ & (1u << moves[i])))
                moves[kept++] = moves[i];
        count = kept;
    }
    Table::Hit e;
    const int first = bestMove != kNoMove ? bestMove : table_->probe(p, e) ? e.move : kNoMove;
    orderMoves(p, moves, count, first, 0, winningCells(p.disc[s], occ), winningCells(p.disc[s ^ 1], occ));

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

std::vector<Searcher *> Searcher::allSearchers()
{
    std::vector<Searcher *> all{this};
    for (auto &h : helpers_)
        all.push_back(h.get());
    return all;
}

void Searcher::startHelpers(const Position &root, bool solving)
{
    for (auto &h : helpers_) {
        h->clearStop();
        Searcher *helper = h.get();
        helper->rootExcluded_ = rootExcluded_;
        helperThreads_.emplace_back([helper, root, solving, proofsFrom = proofsFrom_] {
            SearchLimits none;
            none.thinkMs = 0;
            none.proofsFrom = proofsFrom;
            if (solving)
                helper->solveHere(root, none);
            else
                helper->deepen(root, none, 1 + helper->helperIndex_ % 2, 0);
        });
    }
}

std::uint64_t Searcher::stopHelpers()
{
    for (auto &h : helpers_)
        h->requestStop();
    std::uint64_t nodes = 0;
    for (auto &t : helperThreads_)
        t.join();
    helperThreads_.clear();
    for (auto &h : helpers_)
        nodes += h->nodes_;
    return nodes;
}

std::optional<int> Searcher::settle(const Position &root, int &move)
{
    // Win, draw or loss, with the narrowest window that tells them apart.
    auto value = [](int v) { return v >= 1 ? 1 : v <= -1 ? -1 : 0; };
    const std::uint64_t start = nodes_, callerLimit = nodeLimit_;
    // Where bombs in hand can make the game long: proofs two plies deeper
    // each time, each ending on a move of the side to move, and between
    // them, as the proofs' nodes double, a search of every line to its end
    // with as many nodes, since only that shows a draw. Elsewhere the search
    // to the end alone is quicker.
    std::uint64_t nextFull = 4096;
    const int proofPlies = root.bombs[0] + root.bombs[1] > 0 && mayLast(root) >= proofsFrom_ ? kProofPlies : 0;
    for (int plies = 1; plies <= proofPlies; plies += 2) {
        horizon_ = false;
        int m = kNoMove;
        const int v = rootSearch(root, kProofHorizon + plies, -1, 1, m);
        if (aborted_ || m == kNoMove)
            return std::nullopt;
        // A search that never met its horizon saw the game to its end.
        if (v != 0 || !horizon_) {
            move = m;
            return value(v);
        }
        const std::uint64_t spent = nodes_ - start;
        if (spent < nextFull)
            continue;
        nodeLimit_ = callerLimit ? std::min(callerLimit, nodes_ + spent) : nodes_ + spent;
        const int full = rootSearch(root, kSolveDepth, -1, 1, m);
        nodeLimit_ = callerLimit;
        if (!aborted_ && m != kNoMove) {
            move = m;
            return value(full);
        }
        if (timeUp())
            return std::nullopt;
        aborted_ = false;
        nextFull = 2 * (nodes_ - start);
    }
    int m = kNoMove;
    const int v = rootSearch(root, kSolveDepth, -1, 1, m);
    if (aborted_ || m == kNoMove)
        return std::nullopt;
    move = m;
    return value(v);
}

SearchResult Searcher::solveHere(const Position &root, const SearchLimits &limits)
{
    begin(limits);
    const auto t0 = Clock::now();
    SearchResult r;
    int move = kNoMove;
    const std::optional<int> v = settle(root, move);
    r.nodes = nodes_;
    r.seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    if (!v)
        return r;
    r.move = move;
    r.exact = true;
    r.score = *v;
    return r;
}

SearchResult Searcher::solve(const Position &root, const SearchLimits &limits)
{
    const auto t0 = Clock::now();
    rootExcluded_ = 0;
    startHelpers(root, true);
    SearchResult r = solveHere(root, limits);
    r.nodes += stopHelpers();
    r.seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    return r;
}

// Iterative deepening from `firstDepth` until the limits, a proven result or
// a stop. Each depth must finish in the time left: the depths are timed from
// here against `limits`, whatever ran before.
SearchResult Searcher::deepen(const Position &root, const SearchLimits &limits, int firstDepth, std::uint64_t spent)
{
    const auto searchStart = Clock::now();
    begin(limits);
    nodes_ = spent;
    SearchResult result;
    int move = kNoMove;
    for (int depth = firstDepth; depth <= std::min(limits.maxDepth, 100); ++depth) {
        int m = move;
        const int score = rootSearch(root, depth, -kInfinity, kInfinity, m);
        if (aborted_) {
            // The first root move is the previous best, searched first: once
            // it is done, the best of the moves done at this depth saw more
            // than the last depth did, even where it scores lower, as when the
            // previous best turns out lost.
            if (m != kNoMove && score > -kInfinity && result.move != kNoMove) {
                result.move = m;
                result.score = score;
            }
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
        // A depth that will not finish is still worth starting: it searches
        // the best move first, and any move that beats it before the clock
        // runs out is played. Only the last sliver of time is not worth it.
        if (limits.thinkMs > 0) {
            const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - searchStart).count();
            if (elapsed * 20 > limits.thinkMs * 19)
                break;
        }
    }
    result.nodes = nodes_;
    return result;
}

RootProofs Searcher::proveMoves(const Position &root, const SearchLimits &limits)
{
    begin(limits);
    const std::uint64_t callerLimit = nodeLimit_;
    RootProofs proofs;
    const int s = root.side;
    const Bits occ = root.occupied();
    int moves[17];
    int count = generate(root, moves, root.playable(), root.bombs[s] > 0);
    Table::Hit e;
    orderMoves(root, moves, count, table_->probe(root, e) ? e.move : kNoMove, 0, winningCells(root.disc[s], occ),
               winningCells(root.disc[s ^ 1], occ));
    const int legal = count;
    int settled = 0;
    auto known = [&](int m, int value) {
        ++settled;
        if (value > 0 && proofs.win == kNoMove)
            proofs.win = m;
        if (value == 0 && proofs.draw == kNoMove)
            proofs.draw = m;
        if (value < 0)
            proofs.lost |= 1u << m;
    };
    // Moves that end the game need no search.
    int open = 0;
    for (int i = 0; i < count; ++i) {
        Position child = root;
        const Outcome o = child.play(moves[i]);
        if (o == Outcome::Win)
            known(moves[i], 1);
        else if (o == Outcome::Draw)
            known(moves[i], 0);
        else
            moves[open++] = moves[i];
    }
    count = open;
    // Rounds of growing node budgets over the moves not yet proven: a hard
    // move does not keep the easy proofs of the others from being found, and
    // each round starts from what the table kept of the last.
    constexpr std::uint64_t kFirstBudget = 4096;
    constexpr std::uint64_t kHelpedBudget = std::uint64_t(1) << 16;
    for (std::uint64_t budget = kFirstBudget; count > 0 && proofs.win == kNoMove; budget *= 4) {
        open = 0;
        for (int i = 0; i < count; ++i) {
            const int m = moves[i];
            if (proofs.win != kNoMove) {
                moves[open++] = m;
                continue;
            }
            Position child = root;
            child.playQuiet(m);
            const bool helped = budget >= kHelpedBudget && !helpers_.empty();
            if (helped)
                startHelpers(child, true);
            aborted_ = false;
            nodeLimit_ = nodes_ + budget;
            if (callerLimit)
                nodeLimit_ = std::min(nodeLimit_, callerLimit);
            int reply = kNoMove;
            const std::optional<int> v = settle(child, reply);
            if (helped)
                proofs.nodes += stopHelpers();
            if (v)
                known(m, -*v);
            else
                moves[open++] = m;
            // The time is over or a stop came: what is proven so far stands.
            if (aborted_ && (stop_.load(std::memory_order_relaxed) || (callerLimit && nodes_ >= callerLimit)
                             || (hasDeadline_ && Clock::now() >= deadline_))) {
                for (int j = i + 1; j < count; ++j)
                    moves[open++] = moves[j];
                count = 0;
                break;
            }
        }
        if (count > 0)
            count = open;
    }
    nodeLimit_ = callerLimit;
    aborted_ = false;
    proofs.nodes += nodes_;
    proofs.complete = proofs.win != kNoMove || settled == legal;
    return proofs;
}

SearchResult Searcher::think(const Position &root, const SearchLimits &limits)
{
    const auto t0 = Clock::now();
    rootExcluded_ = 0;
    // A bomb takes a turn and gives back a column, so the game can outlast its
    // empty cells: with bombs in hand the solver is tried nearer the end.
    const bool bombsInHand = root.bombs[0] + root.bombs[1] > 0;
    std::uint64_t spent = 0;
    RootProofs proofs;
    if (limits.solveEmpties > 0 && root.emptyCells() <= limits.solveEmpties - (bombsInHand ? 8 : 0)) {
        SearchLimits solveLimits = limits;
        // The solver's share of the move, in time or in nodes, in tenths:
        // most of it, since the search's choice this near the end is the
        // one that throws values away.
        const int share = bombsInHand ? 9 : 7;
        if (limits.thinkMs > 0)
            solveLimits.thinkMs = std::max(1, limits.thinkMs * share / 10);
        if (limits.maxNodes > 0)
            solveLimits.maxNodes = std::max<std::uint64_t>(1, limits.maxNodes * std::uint64_t(share) / 10);
        proofs = proveMoves(root, solveLimits);
        spent = proofs.nodes;
        SearchResult solved;
        solved.nodes = spent;
        solved.exact = true;
        if (proofs.win != kNoMove) {
            solved.move = proofs.win;
            solved.score = kMate - 1;
        } else if (proofs.complete && proofs.draw != kNoMove) {
            solved.move = proofs.draw;
            solved.score = 0;
        }
        if (solved.move != kNoMove) {
            solved.seconds = std::chrono::duration<double>(Clock::now() - t0).count();
            return solved;
        }
        // A move proven lost is searched no more while another may hold.
        // Where every move loses, the search picks the one that makes the
        // opponent work hardest.
        if (!proofs.complete)
            rootExcluded_ = proofs.lost;
    }

    SearchLimits rest = limits;
    if (limits.thinkMs > 0) {
        const int used = int(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t0).count());
        rest.thinkMs = std::max(1, limits.thinkMs - used);
    }
    startHelpers(root, false);
    SearchResult result = deepen(root, rest, 1, spent);
    result.nodes += stopHelpers();
    if (result.move == kNoMove) { // stopped before depth 1 finished
        int m = kNoMove;
        SearchLimits none;
        none.thinkMs = 0;
        begin(none);
        result.score = rootSearch(root, 1, -kInfinity, kInfinity, m);
        result.move = m;
        result.depth = 1;
        result.nodes += nodes_;
    }
    // A depth cut off by the clock may have proven its first move lost with
    // nothing else searched: any other move is then played instead.
    if (result.score < -kMateBound && !result.exact && result.move != kNoMove) {
        rootExcluded_ |= 1u << result.move;
        SearchLimits none;
        none.thinkMs = 0;
        begin(none);
        int m = kNoMove;
        const int v = rootSearch(root, 2, -kInfinity, kInfinity, m);
        if (m != kNoMove) {
            result.move = m;
            result.score = v;
        }
    }
    // A proven draw is worth more than a move the search does not even
    // score above a draw; one it scores better is more likely won than lost.
    if (proofs.draw != kNoMove && result.score <= 0) {
        result.move = proofs.draw;
        result.score = 0;
        result.exact = false;
    }
    rootExcluded_ = 0;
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

LevelPlayer::LevelPlayer(int level, int thinkMs, std::uint64_t seed, unsigned tableBits, int threads)
    : level_(std::clamp(level, 1, kTopLevel)), thinkMs_(thinkMs), rng_(seed), searcher_(tableBits)
{
    // The lower levels stay one thread: their depth caps decide their play,
    // and one thread plays the same game again for the same seed.
    setThreads(threads);
}

void LevelPlayer::setThreads(int threads)
{
    if (level_ == kTopLevel)
        searcher_.setThreads(threads);
}

void LevelPlayer::ponder(const Position &p, int ms)
{
    if (level_ != kTopLevel)
        return;
    SearchLimits limits;
    limits.thinkMs = ms;
    limits.solveEmpties = kTopSolveEmpties;
    searcher_.think(p, limits);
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
    if (book_ && level_ >= kBookLevel) {
        SearchResult r;
        r.move = book_->move(p);
        if (r.move != kNoMove)
            return r;
    }
    // What the searches of earlier moves (and the thinking ahead since the
    // last one) left in the table gives way first.
    searcher_.table()->nextAge();
    SearchLimits limits;
    limits.maxDepth = s.depth;
    limits.thinkMs = thinkMs_ > 0 ? std::max(1, thinkMs_ / s.thinkDivisor) : 0;
    limits.solveEmpties = level_ >= kTopLevel ? kTopSolveEmpties : level_ == kTopLevel - 1 ? 16 : 0;
    return searcher_.think(p, limits);
}

} // namespace tg
