/*
 * Keeps one move per position in a sorted vector, and turns that vector into the bytes of a file
 * and back. Adding and looking up both go through bookKey(), which picks the smaller of a
 * position's key and its mirror image's, so a move may be mirrored on the way in and again on the
 * way out. Both find their place by binary search, which works only while the vector stays sorted
 * and free of repeats. load() hands the bytes it read to parse(), which checks each entry before
 * the book takes them over.
 */
#include "bot/engine/book.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

namespace tg {

namespace {

constexpr char kMagic[4] = {'T', 'G', 'O', 'B'};
constexpr std::uint8_t kVersion = 1;
constexpr std::size_t kHeaderSize = 12;
constexpr std::size_t kEntrySize = 18;
// Far more than the first plies can hold; a count beyond it is damage.
constexpr std::uint32_t kMaxEntries = 1u << 22;

// Shifting, rather than copying memory, fixes the byte order whatever the machine: 0x0102 goes out
// as 02 01 and six zeros.
void putU64(std::vector<std::uint8_t> &out, std::uint64_t v)
{
    for (int i = 0; i < 8; ++i)
        out.push_back(std::uint8_t(v >> (8 * i)));
}

std::uint64_t getU64(const std::uint8_t *p)
{
    std::uint64_t v = 0;
    for (int i = 7; i >= 0; --i)
        v = (v << 8) | p[i];
    return v;
}

// Undoes exactKey(): state 13 (binary 01101) gives side 1, two bombs for player 1 and one for
// player 2.
Position positionOf(const BookKey &k)
{
    Position p;
    p.disc[0] = k.disc[0];
    p.disc[1] = k.disc[1];
    p.side = k.state & 1;
    p.bombs[0] = (k.state >> 1) & 3;
    p.bombs[1] = (k.state >> 3) & 3;
    return p;
}

// Whether the key can be a position of a game: discs on distinct cells,
// every column filled from the bottom without gaps, at most three bombs each.
bool possible(const BookKey &k)
{
    if (k.disc[0] & k.disc[1])
        return false;
    // positionOf() ignores the top three bits, so if they were let through, different keys could
    // stand for one position.
    if (k.state >> 5)
        return false;
    if (((k.state >> 1) & 3) > kBombsPerGame || ((k.state >> 3) & 3) > kBombsPerGame)
        return false;
    const Bits occ = k.disc[0] | k.disc[1];
    for (int c = 0; c < kColumns; ++c) {
        const unsigned column = unsigned(occ >> (8 * c)) & 0xFF;
        // Adding one to a gapless column carries past its top disc and leaves no common bit: 0111
        // & 1000 is 0, while 0101 & 0110 leaves 0100.
        if (column & (column + 1))
            return false;
    }
    return true;
}

} // namespace

Position mirrored(const Position &p)
{
    Position m = p;
    m.disc[0] = __builtin_bswap64(p.disc[0]);
    m.disc[1] = __builtin_bswap64(p.disc[1]);
    return m;
}

int mirroredMove(int move)
{
    // Bit 3 marks a bomb and stays; only the column turns round: drop 2 becomes 5, bomb 10 becomes
    // 13.
    return move == kNoMove ? kNoMove : (move & 8) | (7 - moveColumn0(move));
}

BookKey exactKey(const Position &p)
{
    BookKey k;
    k.disc[0] = p.disc[0];
    k.disc[1] = p.disc[1];
    k.state = std::uint8_t((p.side & 1) | (p.bombs[0] << 1) | (p.bombs[1] << 3));
    return k;
}

BookKey bookKey(const Position &p, bool *mirror)
{
    const BookKey direct = exactKey(p);
    const BookKey flipped = exactKey(mirrored(p));
    // A position that is its own mirror image gives equal keys and counts as unmirrored, so its
    // move is stored and returned as it is.
    const bool useFlipped = flipped < direct;
    if (mirror)
        *mirror = useFlipped;
    return useFlipped ? flipped : direct;
}

int OpeningBook::move(const Position &p) const
{
    bool mirror = false;
    const BookKey key = bookKey(p, &mirror);
    const auto it = std::lower_bound(entries_.begin(), entries_.end(), key,
                                     [](const BookEntry &e, const BookKey &k) { return e.key < k; });
    if (it == entries_.end() || !(it->key == key))
        return kNoMove;
    return mirror ? mirroredMove(it->move) : it->move;
}

void OpeningBook::add(const Position &p, int move)
{
    bool mirror = false;
    BookEntry e;
    e.key = bookKey(p, &mirror);
    e.move = std::uint8_t(mirror ? mirroredMove(move) : move);
    const auto it = std::lower_bound(entries_.begin(), entries_.end(), e.key,
                                     [](const BookEntry &x, const BookKey &k) { return x.key < k; });
    if (it != entries_.end() && it->key == e.key)
        *it = e;
    else
        entries_.insert(it, e);
}

std::vector<std::uint8_t> OpeningBook::serialize() const
{
    std::vector<std::uint8_t> out;
    out.reserve(kHeaderSize + kEntrySize * entries_.size());
    out.insert(out.end(), kMagic, kMagic + 4);
    out.push_back(kVersion);
    out.insert(out.end(), 3, 0);
    const auto n = std::uint32_t(entries_.size());
    for (int i = 0; i < 4; ++i)
        out.push_back(std::uint8_t(n >> (8 * i)));
    for (const BookEntry &e : entries_) {
        putU64(out, e.key.disc[0]);
        putU64(out, e.key.disc[1]);
        out.push_back(e.key.state);
        out.push_back(e.move);
    }
    return out;
}

bool OpeningBook::parse(const std::uint8_t *data, std::size_t size, std::string *error)
{
    entries_.clear();
    auto fail = [&](const char *why) {
        entries_.clear();
        if (error)
            *error = why;
        return false;
    };
    if (size < kHeaderSize || std::memcmp(data, kMagic, 4) != 0)
        return fail("not an opening book");
    if (data[4] != kVersion)
        return fail("an opening book of another format version");
    if (data[5] || data[6] || data[7])
        return fail("a damaged header");
    const std::uint32_t n = std::uint32_t(data[8]) | std::uint32_t(data[9]) << 8 | std::uint32_t(data[10]) << 16
                            | std::uint32_t(data[11]) << 24;
    // The count limit comes first and bounds both the product here and the allocation below. Two
    // entries, for example, need exactly 12 + 36 = 48 bytes.
    if (n > kMaxEntries || size != kHeaderSize + kEntrySize * std::size_t(n))
        return fail("the size does not match the entry count");
    // Filled aside, so entries_ stays empty until every entry has passed.
    std::vector<BookEntry> entries(n);
    for (std::uint32_t i = 0; i < n; ++i) {
        const std::uint8_t *p = data + kHeaderSize + kEntrySize * i;
        BookEntry &e = entries[i];
        e.key.disc[0] = getU64(p);
        e.key.disc[1] = getU64(p + 8);
        e.key.state = p[16];
        e.move = p[17];
        if (!possible(e.key))
            return fail("an entry holds no possible position");
        if (!positionOf(e.key).legal(e.move))
            return fail("an entry's move is not legal in its position");
        // move() looks only for the smaller key, so an entry under the larger one could never be
        // found.
        if (bookKey(positionOf(e.key)) < e.key)
            return fail("an entry is not filed under its smaller mirror key");
        // Equal neighbours fail as well as falling ones, which rules out repeats.
        if (i > 0 && !(entries[i - 1].key < e.key))
            return fail("the entries are not sorted");
    }
    entries_ = std::move(entries);
    return true;
}

bool OpeningBook::save(const std::string &path, std::string *error) const
{
    const std::vector<std::uint8_t> bytes = serialize();
    std::unique_ptr<FILE, int (*)(FILE *)> f(std::fopen(path.c_str(), "wb"), std::fclose);
    // Flushing here brings out write errors that buffering would otherwise hold back past this
    // check.
    if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f.get()) != bytes.size() || std::fflush(f.get()) != 0) {
        if (error)
            *error = "cannot write " + path;
        return false;
    }
    return true;
}

bool OpeningBook::load(const std::string &path, std::string *error)
{
    entries_.clear();
    std::unique_ptr<FILE, int (*)(FILE *)> f(std::fopen(path.c_str(), "rb"), std::fclose);
    if (!f) {
        if (error)
            *error = "cannot open " + path;
        return false;
    }
    std::vector<std::uint8_t> bytes;
    std::uint8_t chunk[65536];
    std::size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, f.get())) > 0) {
        bytes.insert(bytes.end(), chunk, chunk + got);
        if (bytes.size() > kHeaderSize + kEntrySize * std::size_t(kMaxEntries))
            break; // larger than any book: parse() refuses it
    }
    // fread() returns 0 both at the end of the file and on an error; without this check a partly
    // read file would go to parse() as if it were whole.
    if (std::ferror(f.get())) {
        if (error)
            *error = "cannot read " + path;
        return false;
    }
    return parse(bytes.data(), bytes.size(), error);
}

} // namespace tg
