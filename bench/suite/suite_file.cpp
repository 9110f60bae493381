/*
 * Turns the suite's text lines into entries and back, and names moves for display. readSuite hands
 * each line that is neither empty nor a comment to parseEntry, which checks it against the
 * position it describes and fills an Entry. formatEntry rebuilds the same five fields, with rowsOf
 * for the board. Failures come back as false.
 */
#include "bench/suite/suite_file.h"

#include <fstream>
#include <sstream>

namespace suite {

int Entry::value() const
{
    int best = -1;
    // A '.' counts as -1 here, like a loss, so it cannot raise the result.
    for (char v : values)
        best = std::max(best, v == '+' ? 1 : v == '=' ? 0 : -1);
    return best;
}

int Entry::valueOf(int move) const
{
    const char v = values[std::size_t(move)];
    return v == '+' ? 1 : v == '=' ? 0 : -1;
}

std::string rowsOf(const tg::Position &p)
{
    std::string s;
    for (int r = 1; r <= tg::kRows; ++r) {
        if (r > 1)
            s += '/';
        for (int c = 0; c < tg::kColumns; ++c) {
            const char x = p.cell(c, r);
            s += x == ' ' ? '.' : x;
        }
    }
    return s;
}

bool parseEntry(const std::string &line, Entry &entry)
{
    std::istringstream in(line);
    std::string rows, values;
    int side = -1, b0 = -1, b1 = -1;
    if (!(in >> rows >> side >> b0 >> b1 >> values))
        return false;
    // Eight rows of eight cells and seven slashes make 71 characters; the stride of 9 below is one
    // row and its slash.
    if (rows.size() != 71 || side < 0 || side > 1 || b0 < 0 || b0 > 3 || b1 < 0 || b1 > 3 || values.size() != 16)
        return false;
    tg::Position p;
    for (int r = 1; r <= tg::kRows; ++r)
        for (int c = 0; c < tg::kColumns; ++c) {
            const char x = rows[std::size_t((r - 1) * 9 + c)];
            if (x == '1' || x == '2')
                p.disc[x - '1'] |= tg::cellBit(c, tg::kRows - r);
            else if (x != '.')
                return false;
        }
    p.side = std::uint8_t(side);
    p.bombs[0] = std::uint8_t(b0);
    p.bombs[1] = std::uint8_t(b1);
    for (int m = 0; m < 16; ++m) {
        const char v = values[std::size_t(m)];
        // Rejects both a '.' on a legal move and a value on an illegal one. p must be complete
        // before legal() is asked, so this loop comes last.
        if ((v == '.') == p.legal(m) || (v != '.' && v != '+' && v != '=' && v != '-'))
            return false;
        entry.values[std::size_t(m)] = v;
    }
    entry.position = p;
    entry.line = line;
    return true;
}

std::string formatEntry(const Entry &entry)
{
    const tg::Position &p = entry.position;
    std::ostringstream out;
    out << rowsOf(p) << ' ' << int(p.side) << ' ' << int(p.bombs[0]) << ' ' << int(p.bombs[1]) << ' '
        << std::string(entry.values.begin(), entry.values.end());
    return out.str();
}

bool readSuite(const std::string &fileName, std::vector<Entry> &entries, std::string &error)
{
    std::ifstream in(fileName);
    if (!in) {
        error = "cannot read " + fileName;
        return false;
    }
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        if (line.empty() || line[0] == '#')
            continue;
        Entry e;
        if (!parseEntry(line, e)) {
            error = fileName + ":" + std::to_string(number) + ": not a position of the suite";
            // Entries read before the bad line stay in the vector.
            return false;
        }
        entries.push_back(e);
    }
    return true;
}

std::string moveName(int move)
{
    return std::string(1, tg::isBomb(move) ? 'b' : 'd') + char('1' + tg::moveColumn0(move));
}

} // namespace suite
