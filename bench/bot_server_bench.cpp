// tumblegrid-bot as a server, the real program over loopback, each figure
// against the goal it must meet (and the idle program's own memory as the
// same-run baseline):
//   flood     peak memory (VmHWM) while a peer sends "VER" + CR as fast as it
//             can: a verified player for 10 s, an unverified one until it is
//             let go, and a listener flooding a connecting computer for 5 s;
//             every other kind of message for 3 s each; and each time
//             whether the next player is still served
//   players   32 players joining at once at --think 200: how soon each is
//             asked "VER", each move's answer time (50th/99th percentile and
//             worst, the first move of each game aside), peak memory, players
//             dropped
//   churn     1,000 players joining and leaving (quitting, closing, resetting):
//             descriptors and memory before and after
// Usage: taskset -c 0-3 bot_server_bench [--only SECTION] [--seconds N] [--churn N]
#include "loopback/loopback_socket.h"
#include "bot/engine/search.h"
#include "net/wire.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <random>
#include <sched.h>
#include <spawn.h>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// Starts the bot program as a child process, plays its peers over loopback TCP, and prints figures
// taken from a monotonic clock and from the child's /proc entries. Each measurement builds its own
// Bot on a port chosen beforehand, and the child ends when that Bot leaves its scope, so figures
// must be read before then. In the players section, received bytes go through take, which cuts
// them into messages, to handle, which updates that player's board copy and replies through
// moveOnCopy. Goals appear only in the printed text: a missed one does not change the exit status.
extern char **environ;

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point t0)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

struct Options {
    // Empty runs every section; a name that matches no section runs none.
    std::string only;
    int seconds = 20; // of play in the players section
    // Counts all joiners, including the warm-up ones that come before the baseline is read.
    int churn = 1000;
};

// ---- the program under test ----

class Bot {
public:
    // Returns as soon as the child is spawned, before it can be expected to listen, so callers
    // connect through connectWhenListening.
    Bot(const std::vector<std::string> &arguments)
    {
        std::vector<char *> argv;
        static std::string program = TUMBLEGRID_BOT_PROGRAM;
        argv.push_back(program.data());
        for (const std::string &a : arguments)
            argv.push_back(const_cast<char *>(a.c_str()));
        // posix_spawn finds the end of the argument list by this null pointer.
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // Descriptor 1 of the child goes to /dev/null so its output cannot mix with the figures
        // printed here; its stderr is still shared with the bench.
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        // posix_spawn reports failure by its return value. The path is used as given, without a
        // PATH search, and the child gets the bench's own environment.
        if (posix_spawn(&m_pid, program.c_str(), &actions, nullptr, argv.data(), environ) != 0)
            m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    // Blocks until the child has exited after SIGTERM, which also reaps it, so one measurement's
    // program is gone before the next one starts.
    ~Bot()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGTERM);
            ::waitpid(m_pid, nullptr, 0);
        }
    }
    pid_t pid() const { return m_pid; }
    // With WNOHANG, waitpid returns 0 only while the child exists and has not exited.
    bool running() const { return m_pid > 0 && ::waitpid(m_pid, nullptr, WNOHANG) == 0; }

    // A field of /proc/PID/status in kB (VmHWM, VmRSS), -1 if unreadable.
    long statusKb(const char *field) const
    {
        const std::string path = "/proc/" + std::to_string(m_pid) + "/status";
        FILE *f = std::fopen(path.c_str(), "r");
        if (!f)
            return -1;
        char line[256];
        long kb = -1;
        const std::size_t n = std::strlen(field);
        // The colon check keeps a field name from matching a longer one that starts the same way.
        // For "VmHWM:   9216 kB", strtol skips the blanks, reads 9216 and stops before the unit.
        while (std::fgets(line, sizeof line, f))
            if (std::strncmp(line, field, n) == 0 && line[n] == ':')
                kb = std::strtol(line + n + 1, nullptr, 10);
        std::fclose(f);
        return kb;
    }
    // Counts the entries of /proc/PID/fd, one per open descriptor, leaving out "." and "..".
    // Returns -1 if the directory cannot be opened. The directory handle belongs to the bench, so
    // it does not add to the count.
    int descriptors() const
    {
        const std::string path = "/proc/" + std::to_string(m_pid) + "/fd";
        DIR *d = ::opendir(path.c_str());
        if (!d)
            return -1;
        int n = 0;
        while (const dirent *e = ::readdir(d))
            n += e->d_name[0] != '.' ? 1 : 0;
        ::closedir(d);
        return n;
    }

private:
    // Stays -1 when there is no child. The checks for a positive value matter because kill with -1
    // would signal every process the user may signal.
    pid_t m_pid = -1;
};

// ---- loopback sockets: loopback/loopback_socket.h ----

// Waits up to ms for bytes; appends them. False once the peer has gone.
bool readSome(int fd, std::string &into, int ms)
{
    pollfd p{fd, POLLIN, 0};
    // A timeout or an interrupted poll is reported as true with nothing appended: only a closed or
    // failed connection gives false.
    if (::poll(&p, 1, ms) <= 0)
        return true;
    char buffer[65536];
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
    if (n > 0) {
        into.append(buffer, std::size_t(n));
        return true;
    }
    // A recv of 0 is the peer's orderly close and gives false; EAGAIN only means there was nothing
    // to read after all.
    return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
}

// Searches everything collected in the buffer so far and consumes nothing, so text that arrived
// during an earlier call is found at once. It reads in slices of 20 ms, which bounds how far a
// quiet peer can make it overrun the limit.
bool waitFor(int fd, std::string &into, const std::string &bytes, int ms)
{
    const auto t0 = Clock::now();
    while (into.find(bytes) == std::string::npos) {
        if (msSince(t0) > ms || !readSome(fd, into, 20))
            return into.find(bytes) != std::string::npos;
    }
    return true;
}

// Retries for up to 5 s, since connections are refused until the child listens. The caller owns
// the returned descriptor; -1 means the time ran out.
int connectWhenListening(quint16 port)
{
    const auto t0 = Clock::now();
    while (msSince(t0) < 5000) {
        const int fd = loopback::connectTo(port);
        if (fd >= 0)
            return fd;
        ::usleep(20000); // the program is still starting
    }
    return -1;
}

// The reply to "VER" that makes a peer verified, converted once to the raw bytes that send needs.
const std::string kAnswer = wire::handshakeAnswer().toStdString();

// 65536 kB gives 64.0. An unreadable status, -1, prints as -0.0 with one decimal.
double mb(long kb)
{
    return kb / 1024.0;
}

// ---- flood ----

// Sends `what` as fast as the socket takes it for ms (or until the program
// lets go), reading whatever comes back; false if it was let go.
bool flood(int fd, const std::string &what, int ms)
{
    // Packs whole copies of the message into one buffer of at most 8192 bytes, so each send
    // carries many: 2048 copies of the four-byte "VER\r". The message must have between 1 and 8192
    // bytes, or this loop would not end or would leave the chunk empty.
    std::string chunk;
    while (chunk.size() + what.size() <= 8192)
        chunk += what;
    const auto t0 = Clock::now();
    char sink[65536];
    while (msSince(t0) < ms) {
        // Reading goes on beside the sending, because unread replies would fill the socket buffers
        // and hold up the program's own sends. The 50 ms timeout lets the loop check its time
        // limit when neither direction is ready.
        pollfd p{fd, POLLIN | POLLOUT, 0};
        ::poll(&p, 1, 50);
        // poll reports these two without being asked for them; either one means the connection is
        // over.
        if (p.revents & (POLLERR | POLLHUP))
            return false;
        if (p.revents & POLLIN) {
            const ssize_t n = ::recv(fd, sink, sizeof sink, MSG_DONTWAIT);
            if (n == 0 || (n < 0 && errno != EAGAIN))
                return false;
        }
        if (p.revents & POLLOUT) {
            // MSG_DONTWAIT keeps a full socket buffer from blocking past the time limit, and
            // MSG_NOSIGNAL turns a send to a closed peer into an error, which ends the flood as
            // "let go".
            const ssize_t n = ::send(fd, chunk.data(), chunk.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n < 0 && errno != EAGAIN)
                return false;
        }
    }
    return true;
}

// Opens a new connection without retrying, so the program must already be listening. Being asked
// "VER" within 2 s counts as served; no answer is sent.
bool nextPlayerServed(quint16 port)
{
    const int fd = loopback::connectTo(port);
    if (fd < 0)
        return false;
    std::string got;
    const bool asked = waitFor(fd, got, "VER\r", 2000);
    ::close(fd);
    return asked;
}

void floodSection()
{
    std::printf("\n== Flood: the program's peak memory (VmHWM) while a peer sends \"VER\" + CR as fast as it can; goal under 64 MB ==\n");
    {
        const quint16 port = loopback::unusedPort();
        Bot bot({"--listen", "--port", std::to_string(port), "--quiet"});
        const int fd = connectWhenListening(port);
        std::string got;
        if (fd < 0 || !waitFor(fd, got, "VER\r", 2000)) {
            std::printf("  the program did not start\n");
            return;
        }
        // The baseline has to be read before the flood: VmHWM is the highest value of the
        // process's life and does not come down by itself.
        const long idle = bot.statusKb("VmHWM");
        ::send(fd, kAnswer.data(), kAnswer.size(), MSG_NOSIGNAL);
        // Waits for a chat line from the program so that the flood normally starts after the
        // answer has been taken. The result is not checked: after 2 s the flood starts anyway.
        waitFor(fd, got, "Chat<", 2000);
        const auto t0 = Clock::now();
        const bool kept = flood(fd, "VER\r", 10000);
        const double floodedMs = msSince(t0);
        // Read before the next player connects, so the figure covers this peer alone.
        const long peak = bot.statusKb("VmHWM");
        ::close(fd);
        ::usleep(200000);
        std::printf("  verified player, %.1f s: peak %.1f MB (idle program %.1f MB, %.2fx), %s; next player served: %s\n",
                    floodedMs / 1000, mb(peak), mb(idle), double(peak) / double(idle), kept ? "still connected" : "let go",
                    nextPlayerServed(port) ? "yes" : "NO");
        // VmRSS is the memory resident now, so unlike the peak it can show what was given back
        // after the player left.
        std::printf("  after it left: VmRSS %.1f MB\n", mb(bot.statusKb("VmRSS")));
    }
    {
        const quint16 port = loopback::unusedPort();
        // A fresh process, since the peak of the one before would carry over into this figure.
        Bot bot({"--listen", "--port", std::to_string(port), "--quiet"});
        const int fd = connectWhenListening(port);
        std::string got;
        if (fd < 0 || !waitFor(fd, got, "VER\r", 2000)) {
            std::printf("  the program did not start\n");
            return;
        }
        const long idle = bot.statusKb("VmHWM");
        const auto t0 = Clock::now();
        // kAnswer is never sent here, which is what keeps this peer unverified. The 5 s are an
        // upper limit; the elapsed time printed below shows when the flood really ended.
        const bool kept = flood(fd, "VER\r", 5000);
        const double floodedMs = msSince(t0);
        const long peak = bot.statusKb("VmHWM");
        ::close(fd);
        std::printf("  unverified peer: %s after %.1f s; peak %.1f MB (idle program %.1f MB, %.2fx); next player served: %s\n",
                    kept ? "still connected" : "let go", floodedMs / 1000, mb(peak), mb(idle), double(peak) / double(idle),
                    nextPlayerServed(port) ? "yes" : "NO");
    }
    // Every other kind of message, from a verified player, 3 s each.
    const char *const kinds[][2] = {
        {"points\r", "\"points\""},
        {"BOMBLESS\r", "\"BOMBLESS\""},
        {"Bomb:3\r", "bombs"},
        {"AGAIN\r", "rematches"},
        {"CATS\r", "draws"},
        {"Win:Player 2 has won!\r", "win lines"},
        {"Chat<x> hello ", "chat"},
        {"1:8,2[redraw|Show\r1:7,2[redraw|Show\r1:6,2[redraw|Show\r1:5,2[redraw|Show\rAGAIN\r", "won games"},
        {"x", "bytes without a CR"},
    };
    // Each kind gets its own process so that its peak is its own. The first string is the bytes
    // repeated by flood, the second the label printed. The "won games" entry stacks four discs in
    // column 1, rows 8 up to 5, and then asks for a rematch, so each repetition is a whole game.
    for (const auto &kind : kinds) {
        const quint16 port = loopback::unusedPort();
        Bot bot({"--listen", "--port", std::to_string(port), "--quiet"});
        const int fd = connectWhenListening(port);
        std::string got;
        if (fd < 0 || !waitFor(fd, got, "VER\r", 2000)) {
            std::printf("  the program did not start\n");
            return;
        }
        ::send(fd, kAnswer.data(), kAnswer.size(), MSG_NOSIGNAL);
        waitFor(fd, got, "Chat<", 2000);
        const bool kept = flood(fd, kind[0], 3000);
        const long peak = bot.statusKb("VmHWM");
        ::close(fd);
        std::printf("  %s, 3 s: peak %.1f MB, %s; next player served: %s\n", kind[1], mb(peak),
                    kept ? "still connected" : "let go", nextPlayerServed(port) ? "yes" : "NO");
    }
    {
        quint16 port = 0;
        // Here the roles are swapped: the bench must be listening, and know its port, before the
        // program is started with --connect.
        const int listener = loopback::listenOn(&port, 64);
        Bot bot({"--connect", "127.0.0.1", "--port", std::to_string(port), "--quiet"});
        pollfd p{listener, POLLIN, 0};
        // accept alone would block for good if the program never connected; this gives up after 5
        // s.
        if (::poll(&p, 1, 5000) <= 0) {
            std::printf("  the connecting program did not connect\n");
            ::close(listener);
            return;
        }
        const int fd = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        const long idle = bot.statusKb("VmHWM");
        flood(fd, "VER\r", 5000);
        const long peak = bot.statusKb("VmHWM");
        std::printf("  a listener flooding a connecting computer, 5 s: peak %.1f MB (idle program %.1f MB, %.2fx)\n",
                    mb(peak), mb(idle), double(peak) / double(idle));
        ::close(fd);
        ::close(listener);
    }
}

// ---- players ----

struct Player {
    int fd = -1;
    Clock::time_point connectedAt;
    // Still -1 at the end if "VER" never came, and such a player is counted as dropped.
    double askedAfterMs = -1; // connect to "VER"
    // Bytes received after the last complete message, kept until a later receive brings the rest.
    std::string pending;
    // This side, the connecting copy (player 2), on the engine's board: the
    // bench only needs where discs land and when a game is over.
    tg::Position copy = tg::Position::start();
    // Set when a disc ends the game on this copy; the next moveOnCopy then starts a rematch before
    // it moves.
    bool over = false;
    bool verified = false;
    // Sends the first answer of each game to a separate list, because a chat pause is part of its
    // time.
    bool firstOfGame = true;
    bool waiting = false; // for the computer's answer to our move
    Clock::time_point movedAt;
    // Once set it stays set: the player is no longer polled, but its socket is closed only at the
    // end of the section.
    bool dropped = false;
    int games = 0;
    std::mt19937_64 rng;
};

void sendAll(Player &p, const std::string &bytes)
{
    // Short messages on a socket that is read: the kernel takes them whole.
    if (::send(p.fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) != ssize_t(bytes.size()))
        p.dropped = true;
}

// Announces the rematch before resetting the copy, so the other side has the rematch line ahead of
// the first move of the new game.
void newGame(Player &p)
{
    sendAll(p, wire::rematchLine().toStdString());
    p.copy = tg::Position::start();
    p.over = false;
    p.firstOfGame = true;
    ++p.games;
}

// Plays one random move for player 2 on the local copy, sends it and starts the answer clock. If
// the last game is over it begins a new one first, so callers need not check.
void moveOnCopy(Player &p)
{
    if (p.over)
        newGame(p); // and player 2 moves first in it
    const int column0 = tg::moveColumn0(tg::randomDrop(p.copy, p.rng));
    // Rows are counted from the top, so a landing height of 0 gives row tg::kRows. This must be
    // read before drop, which fills that place.
    const int row = tg::kRows - p.copy.landingHeight(column0);
    const tg::Outcome outcome = p.copy.drop(column0);
    std::string out = wire::moveLine(QString::number(column0 + 1), QString::number(row), QStringLiteral("2")).toStdString();
    if (outcome == tg::Outcome::Draw)
        out += wire::drawLine().toStdString(); // the mover says so
    sendAll(p, out);
    p.waiting = true;
    p.movedAt = Clock::now();
    // No answer is due to a move that ended the game, so the clock is stopped without taking a
    // sample. The nested call sees over, sends the rematch and plays its first move.
    if (outcome != tg::Outcome::None) { // a four of ours, or the top row full: on to the next game
        p.over = true;
        p.waiting = false;
        moveOnCopy(p);
    }
}

// Acts on one complete message, its CR included. A move or a bomb from the computer closes the
// running answer time, is applied to the copy and is followed by our next move; other messages
// leave the board alone.
void handle(Player &p, const std::string &message, std::vector<double> &answers, std::vector<double> &firsts)
{
    if (message == "VER\r") {
        // Only the first "VER" is timed and answered; a second reply would also play a second
        // opening move.
        if (!p.verified) {
            p.askedAfterMs = msSince(p.connectedAt);
            p.verified = true;
            sendAll(p, kAnswer);
            moveOnCopy(p); // player 2 moves first
        }
        return;
    }
    if (message.rfind("Hackers", 0) == 0) {
        p.dropped = true;
        return;
    }
    const bool bomb = message.rfind("Bomb:", 0) == 0;
    // A move line is five characters such as "4:8,1" followed by the 13 of "[redraw|Show\r", 18 in
    // all, so column and row are one digit each.
    const bool move = message.size() == 18 && message.compare(5, 13, "[redraw|Show\r") == 0;
    if (!bomb && !move)
        return; // its win line, a draw, chat: the game ends with our next turn
    // Only the first move or bomb after ours gives a sample, because waiting is cleared here and
    // set again by our next move.
    if (p.waiting) {
        (p.firstOfGame ? firsts : answers).push_back(msSince(p.movedAt));
        p.firstOfGame = false;
        p.waiting = false;
    }
    // The column digit stands after "Bomb:" at index 5, or first in a move line. It is counted
    // from 1 on the wire and from 0 on the board, so '3' becomes 2.
    const int column0 = message[bomb ? 5 : 0] - '1';
    if (column0 < 0 || column0 >= tg::kColumns)
        return;
    if (bomb) {
        p.copy.bomb(column0);
    } else {
        const tg::Outcome o = p.copy.drop(column0);
        if (o == tg::Outcome::Win)
            sendAll(p, wire::winLine('1').toStdString()); // as the copy that saw the computer's four
        // A win or a draw makes the call below open the next game instead of moving on a finished
        // board.
        p.over = o != tg::Outcome::None;
    }
    moveOnCopy(p);
}

// What one receive brought: messages end with CR, and a chat line (which
// has none) takes the rest of its chunk.
void take(Player &p, const char *data, std::size_t n, std::vector<double> &answers, std::vector<double> &firsts)
{
    p.pending.append(data, n);
    std::size_t from = 0;
    for (;;) {
        // A chat line has no end mark, so everything still pending is discarded with it. When from
        // has reached the end, compare sees an empty string, which does not match, and the search
        // below ends the loop.
        if (p.pending.compare(from, 4, "Chat") == 0) {
            from = p.pending.size();
            break;
        }
        const std::size_t cr = p.pending.find('\r', from);
        if (cr == std::string::npos)
            break;
        // From "VER\r4:8" this hands on "VER\r" and leaves "4:8" pending for the next receive.
        handle(p, p.pending.substr(from, cr + 1 - from), answers, firsts);
        from = cr + 1;
    }
    p.pending.erase(0, from);
}

// Takes a copy because sorting would reorder the caller's samples. The index is q times the size,
// rounded down and capped at the last element: 32 samples at 0.5 give index 16, the 17th smallest.
// An empty list gives 0.
double percentile(std::vector<double> v, double q)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, std::size_t(q * double(v.size())))];
}

void playersSection(const Options &o)
{
    constexpr int kPlayers = 32;
    std::printf("\n== Players: %d joining at once at --think 200 for %d s; goals: asked \"VER\" at once, "
                "99th percentile answer under 300 ms, under 200 MB, nobody dropped ==\n", kPlayers, o.seconds);
    const quint16 port = loopback::unusedPort();
    Bot bot({"--listen", "--port", std::to_string(port), "--think", "200", "--players", std::to_string(kPlayers), "--quiet"});
    // This connection only shows that the program is listening. It is closed, with a short pause,
    // before the 32 join, so that it does not take one of the places set by --players.
    const int probe = connectWhenListening(port);
    if (probe < 0) {
        std::printf("  the program did not start\n");
        return;
    }
    ::close(probe);
    ::usleep(100000);
    const long idle = bot.statusKb("VmHWM");
    std::vector<Player> players(kPlayers);
    for (int i = 0; i < kPlayers; ++i) {
        // A fixed seed per player, 1 to 32, gives each its own random sequence, the same on every
        // run.
        players[i].rng.seed(std::uint64_t(i) + 1);
        players[i].copy = tg::Position::start();
        // Taken before connecting, so the time until "VER" includes the connection itself.
        players[i].connectedAt = Clock::now();
        players[i].fd = loopback::connectTo(port, SOCK_NONBLOCK);
    }
    std::vector<double> answers, firsts;
    long peak = 0;
    int mostDescriptors = 0;
    const auto t0 = Clock::now();
    char buffer[65536];
    while (msSince(t0) < o.seconds * 1000.0) {
        // Rebuilt on each pass with one entry per player, so that index i means the same player in
        // both lists. poll skips negative descriptors, which silences dropped players without
        // shifting the others.
        std::vector<pollfd> fds;
        for (const Player &p : players)
            fds.push_back({p.dropped ? -1 : p.fd, POLLIN, 0});
        ::poll(fds.data(), fds.size(), 100);
        for (std::size_t i = 0; i < fds.size(); ++i) {
            Player &p = players[i];
            if (p.dropped || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            const ssize_t n = ::recv(p.fd, buffer, sizeof buffer, MSG_DONTWAIT);
            if (n > 0)
                take(p, buffer, std::size_t(n), answers, firsts);
            else if (n == 0 || errno != EAGAIN)
                p.dropped = true;
        }
        // A failed read gives -1, which max ignores. Descriptors are sampled once per pass, so a
        // rise that comes and goes between two passes is not seen.
        peak = std::max(peak, bot.statusKb("VmHWM"));
        mostDescriptors = std::max(mostDescriptors, bot.descriptors());
    }
    std::vector<double> asked;
    int dropped = 0, games = 0;
    for (Player &p : players) {
        if (p.askedAfterMs >= 0)
            asked.push_back(p.askedAfterMs);
        // Adds at most 1 per player, whether the connection was lost, "VER" never came, or both.
        dropped += p.dropped || p.askedAfterMs < 0 ? 1 : 0;
        games += p.games;
        ::close(p.fd);
    }
    std::printf("  asked \"VER\": %zu of %d, 50th after %.1f ms, slowest after %.1f ms\n", asked.size(), kPlayers,
                percentile(asked, 0.5), asked.empty() ? 0.0 : *std::max_element(asked.begin(), asked.end()));
    std::printf("  answers after the first of a game: %zu, 50th %.0f ms, 99th %.0f ms (%.2fx the 300 ms goal), worst %.0f ms\n",
                answers.size(), percentile(answers, 0.5), percentile(answers, 0.99), percentile(answers, 0.99) / 300,
                answers.empty() ? 0.0 : *std::max_element(answers.begin(), answers.end()));
    std::printf("  first answers of a game (after the greeting's or result's chat pause): %zu, 50th %.0f ms, worst %.0f ms\n",
                firsts.size(), percentile(firsts, 0.5), firsts.empty() ? 0.0 : *std::max_element(firsts.begin(), firsts.end()));
    std::printf("  games begun: %d; players dropped: %d; peak memory %.1f MB (idle program %.1f MB; %.2fx the 200 MB goal); "
                "most descriptors %d\n", games, dropped, mb(peak), mb(idle), mb(peak) / 200, mostDescriptors);
}

// ---- churn ----

void churnSection(const Options &o)
{
    std::printf("\n== Churn: %d players joining and leaving one after another; goal: descriptors and memory flat ==\n", o.churn);
    const quint16 port = loopback::unusedPort();
    Bot bot({"--listen", "--port", std::to_string(port), "--quiet"});
    const int probe = connectWhenListening(port);
    if (probe < 0) {
        std::printf("  the program did not start\n");
        return;
    }
    ::close(probe);
    int served = 0;
    // One whole visit: connect, wait for "VER", then leave in a way chosen by the joiner's number,
    // so the three ways take turns.
    auto oneJoiner = [&](int i) {
        const int fd = loopback::connectTo(port);
        if (fd < 0)
            return;
        std::string got;
        if (waitFor(fd, got, "VER\r", 2000))
            ++served;
        // The first move sets the computer thinking, with its table.
        const std::string verifiedAndMoved = kAnswer + "4:8,2[redraw|Show\r";
        switch (i % 3) {
        case 0: // then quits as a closing copy does
        {
            const std::string bytes = verifiedAndMoved + "QUIT\r";
            ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
            // The control byte serves as text that is not expected to arrive, so the wait lasts
            // until the program closes the connection or 1 s has passed.
            waitFor(fd, got, "\x01", 1000); // until the program closes
            ::close(fd);
            break;
        }
        case 1: // then closes
            ::send(fd, verifiedAndMoved.data(), verifiedAndMoved.size(), MSG_NOSIGNAL);
            ::close(fd);
            break;
        default: // a reset before any answer
            loopback::resetClose(fd);
            break;
        }
    };
    // Memory and descriptors that the program takes once and keeps are claimed by these joiners,
    // before the baseline, and so do not look like growth. With --churn 10 all ten are warm-up and
    // the measured loop below is empty.
    const int warmUp = std::min(30, o.churn);
    for (int i = 0; i < warmUp; ++i)
        oneJoiner(i);
    ::usleep(300000);
    const int fdsBefore = bot.descriptors();
    const long rssBefore = bot.statusKb("VmRSS");
    const auto t0 = Clock::now();
    for (int i = warmUp; i < o.churn; ++i)
        oneJoiner(i);
    // Read before the pause, so the settling time is not counted as churn.
    const double seconds = msSince(t0) / 1000;
    ::usleep(500000); // the last ones are let go
    const int fdsAfter = bot.descriptors();
    const long rssAfter = bot.statusKb("VmRSS");
    std::printf("  %d asked \"VER\" of %d in %.1f s; descriptors %d after %d joiners, %d after %d (%+d); "
                "VmRSS %.1f MB then %.1f MB (%.2fx); peak %.1f MB\n",
                served, o.churn, seconds, fdsBefore, warmUp, fdsAfter, o.churn, fdsAfter - fdsBefore, mb(rssBefore),
                mb(rssAfter), double(rssAfter) / double(rssBefore), mb(bot.statusKb("VmHWM")));
    std::printf("  still running: %s; next player served: %s\n", bot.running() ? "yes" : "NO",
                nextPlayerServed(port) ? "yes" : "NO");
}

} // namespace

int main(int argc, char **argv)
{
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Each option needs a value after it; an option in last place falls through to the usage
        // text and exit status 2. Numbers are raised to at least 1, which also covers text that
        // atoi reads as 0.
        if (a == "--only" && i + 1 < argc)
            o.only = argv[++i];
        else if (a == "--seconds" && i + 1 < argc)
            o.seconds = std::max(1, std::atoi(argv[++i]));
        else if (a == "--churn" && i + 1 < argc)
            o.churn = std::max(1, std::atoi(argv[++i]));
        else {
            std::fprintf(stderr, "usage: %s [--only flood|players|churn] [--seconds N] [--churn N]\n", argv[0]);
            return 2;
        }
    }
    // Writing to a closed connection then returns an error instead of ending the bench. An ignored
    // signal stays ignored across exec, so the spawned program starts with it ignored too.
    std::signal(SIGPIPE, SIG_IGN);
    cpu_set_t cpus;
    CPU_ZERO(&cpus);
    // Counts the cores this process may use, so a taskset limit shows here; the child inherits the
    // same set and shares those cores with the bench.
    if (sched_getaffinity(0, sizeof cpus, &cpus) == 0)
        std::printf("tumblegrid-bot as a server, on %d cores (run it under taskset -c 0-3 for four)\n", CPU_COUNT(&cpus));
    if (o.only.empty() || o.only == "flood")
        floodSection();
    if (o.only.empty() || o.only == "players")
        playersSection(o);
    if (o.only.empty() || o.only == "churn")
        churnSection(o);
    return 0;
}
