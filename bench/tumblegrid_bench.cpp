// Four measurements of a real copy, each against a baseline taken in the same
// run and printed as a ratio:
//   round trip  "VER" CR -> answer CR through the whole stack vs a poll() echo
//   start-up    first painted frame and memory of mainWindow vs a bare window of the
//               same size that draws one line in each of mainWindow's three faces
//   idle        CPU time and wake-ups after OK on the options panel
//   flood       10 MB of chunks into a copy vs a raw poll() reader
// Child processes (this binary with --child MODE) keep the start-up, idle and
// flood figures apart from each other. Usage: tumblegrid_bench [--idle SECONDS]
// [--only round-trip|start-up] plus any Google Benchmark flags; scripts/bench.sh
// runs the round trip again on an X server under Xvfb.
#include "app/game_window.h"
#include "app/process_setup.h"
#include "app/sound.h"
#include "seams/sound.h"
#include "loopback/loopback_socket.h"
#include "net/wire.h"
#include "seams/convert.h"
#include "seams/message_box.h"
#include "sockets/socket_component.h"
#include "support/controls_of.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFont>
#include <QFontDatabase>
#include <QPainter>
#include <QTimer>

#include <SDL.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <string>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point t0)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

// Takes its own copy to sort, so callers keep their sample order. With an even count it returns
// the upper of the two middle values: {1, 2, 3, 4} gives 3. No samples gives 0.
double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

double percentile(std::vector<double> v, double p)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    // 5000 samples at p = 0.99 pick index 4950 of the sorted list; the min() keeps p = 1 on the
    // last element instead of one past it.
    return v[std::min(v.size() - 1, std::size_t(p * double(v.size())))];
}

// Replaces the three seam handlers with empty ones. Each caller does this after making its
// QApplication and before building a window, so construction already runs with the empty handlers.
void quietSeams()
{
    seams::setMessageBoxHandler([](const seams::MessageBoxRequest &) {});
    seams::setSoundHandler([](const QString &) {});
    seams::setConversionErrorHandler([](const QString &) {});
}

long statusKb(const char *field)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    // A line such as "VmRSS:   1234 kB" loses its name, is trimmed to "1234 kB" and yields 1234.
    // The caller's field has to include the colon, which would otherwise be what gets converted.
    // -1 means no such line.
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(int(std::strlen(field))).trimmed().split(' ').value(0).toLong();
    return -1;
}

// User and system time of the whole process, all threads together, so callers subtract two
// readings to get the cost of a stretch.
double cpuMs()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return (double(u.ru_utime.tv_sec) + double(u.ru_stime.tv_sec)) * 1e3
           + (double(u.ru_utime.tv_usec) + double(u.ru_stime.tv_usec)) / 1e3;
}

// ---- loopback plumbing -----------------------------------------------------

int connectLoopback(quint16 port)
{
    return loopback::connectTo(port);
}

// Turns off Nagle's algorithm, which can hold a small write back until earlier data is
// acknowledged and would add that wait to round trips of a few bytes.
void noDelay(int fd)
{
    const int on = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

// The copy connects through its own component, to whatever port the peer has.
void connectCopy(GameWindow &copy, quint16 port)
{
    auto *const network = control<sockets::SocketComponent>(copy, "Network");
    network->host = QStringLiteral("127.0.0.1");
    network->port = QString::number(port);
    network->connectToHost();
}

// ---- (a) round trip ----------------------------------------------------------

const std::string kQuery = "VER\r";
const std::string kAnswer = wire::handshakeAnswer().toStdString();

int stackFd = -1; // peer's end of the connection to the copy
int rawFd = -1;   // peer's end of the connection to the echo
std::vector<double> stackSamples, rawSamples;

// Sends one query and blocks until as many bytes as the answer have come, since TCP may deliver
// them in pieces. An answer that differs, or extra bytes read with it, counts as a failure, as
// does a closed connection.
bool roundTrip(int fd)
{
    if (::send(fd, kQuery.data(), kQuery.size(), MSG_NOSIGNAL) != ssize_t(kQuery.size()))
        return false;
    std::string got;
    char buffer[256];
    while (got.size() < kAnswer.size()) {
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0)
            return false;
        got.append(buffer, std::size_t(n));
    }
    return got == kAnswer;
}

// The two round trips take turns, so that a change in the machine's load
// weighs on both sides of the ratio alike.
void BM_RoundTripStackThenRawEcho(benchmark::State &state)
{
    for (auto _ : state) {
        const auto t0 = Clock::now();
        if (!roundTrip(stackFd)) {
            state.SkipWithError("round trip through the stack failed");
            break;
        }
        const auto t1 = Clock::now();
        if (!roundTrip(rawFd)) {
            state.SkipWithError("round trip to the raw echo failed");
            break;
        }
        // The library's own timer covers both trips of an iteration together, so each side's
        // microseconds are kept apart here for main() to take medians from. t1 ends the first trip
        // and starts the second.
        stackSamples.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
        rawSamples.push_back(msSince(t1) * 1000.0);
    }
}

// A minimal poll() server that answers each query with the same bytes.
void rawEcho(int listening, std::atomic<bool> *stop)
{
    const int fd = ::accept(listening, nullptr, nullptr);
    noDelay(fd);
    std::string pending;
    char buffer[8192];
    while (!*stop) {
        pollfd p{fd, POLLIN, 0};
        // The 100 ms limit lets the loop look at *stop again even when no query comes.
        if (::poll(&p, 1, 100) <= 0)
            continue;
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0)
            break;
        pending.append(buffer, std::size_t(n));
        std::size_t cr;
        // One read can hold several queries or part of one: "VER\rVE" sends one answer and leaves
        // "VE" pending for the next read.
        while ((cr = pending.find('\r')) != std::string::npos) {
            pending.erase(0, cr + 1);
            ::send(fd, kAnswer.data(), kAnswer.size(), MSG_NOSIGNAL);
        }
    }
    ::close(fd);
}

// ---- child processes ---------------------------------------------------------

struct ChildResult {
    double msToFirstLine = 0;
    std::vector<std::string> lines;
};

// Starts this binary again with --child and the given arguments, its standard output on a pipe,
// and collects what it prints. The clock starts before fork(), so msToFirstLine includes exec,
// linking and everything up to the child's first flushed line.
ChildResult runChild(const char *self, std::vector<std::string> args)
{
    int pipeFds[2];
    if (::pipe(pipeFds) != 0)
        return {};
    args.insert(args.begin(), {self, "--child"});
    // These pointers reach into the strings of args, so args must not change from here until the
    // child has called execv().
    std::vector<char *> argv;
    for (auto &a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    const auto t0 = Clock::now();
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(pipeFds[1], 1);
        ::close(pipeFds[0]);
        ::close(pipeFds[1]);
        ::execv(self, argv.data());
        ::_exit(127);
    }
    ::close(pipeFds[1]);
    ChildResult r;
    std::string text;
    char buffer[4096];
    ssize_t n;
    // Ends at end of file, which needs every write end closed: the parent's copy above has to go,
    // or read() would block for good. Reading comes before waitpid() because a child facing a full
    // pipe could not finish.
    while ((n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0) {
        if (r.msToFirstLine == 0)
            r.msToFirstLine = msSince(t0);
        text.append(buffer, std::size_t(n));
    }
    ::close(pipeFds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    std::size_t start = 0, nl;
    while ((nl = text.find('\n', start)) != std::string::npos) {
        r.lines.push_back(text.substr(start, nl - start));
        start = nl + 1;
    }
    return r;
}

// The space is part of the match, so "chunks" cannot pick up a longer key that begins the same.
// "chunks 42.000" gives 42; a key the child did not print gives -1.
double field(const ChildResult &r, const std::string &key)
{
    for (const auto &line : r.lines)
        if (line.rfind(key + " ", 0) == 0)
            return std::stod(line.substr(key.size() + 1));
    return -1;
}

// Writes the "key value" form that field() reads. The flush is needed because stdout is a pipe
// here and would be fully buffered: the first line would leave the child late and spoil
// msToFirstLine.
void say(const char *key, double value)
{
    std::printf("%s %.3f\n", key, value);
    std::fflush(stdout);
}

// Runs the event loop until w has painted once, then a turn more so that the
// frame is finished.
void untilPainted(QWidget &w)
{
    struct Watch : QObject {
        bool painted = false;
        bool eventFilter(QObject *, QEvent *e) override
        {
            if (e->type() == QEvent::Paint)
                painted = true;
            // False passes the event on, so the widget still paints itself. The flag is therefore
            // set just before the paint handler runs, not after.
            return false;
        }
    } watch;
    w.installEventFilter(&watch);
    w.showMaximized();
    while (!watch.painted)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    QCoreApplication::processEvents();
    w.removeEventFilter(&watch);
}

void reportMemory()
{
    say("vmhwm_kb", double(statusKb("VmHWM:")));
    say("vmrss_kb", double(statusKb("VmRSS:")));
}

// The fair baseline for start-up: any window that shows text pays for the
// font database and for loading its faces, so this one loads the three that
// mainWindow shows (its captions, the nickname caption, the logo letters).
class ThreeFaces : public QWidget {
public:
    ThreeFaces()
    {
        setGeometry(5, 13, 629, 432);
        m_faces.push_back(pixelFont("DejaVu Sans Condensed", 11, false));
        m_faces.push_back(pixelFont("DejaVu Sans Mono", 12, false));
        m_faces.push_back(pixelFont("DejaVu Serif", 32, true));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        int y = 40;
        for (const QFont &face : m_faces) {
            painter.setFont(face);
            painter.drawText(10, y, QStringLiteral("Please config here, then play."));
            y += 48;
        }
    }

private:
    static QFont pixelFont(const char *family, int pixels, bool bold)
    {
        QFont font{QString::fromLatin1(family)};
        font.setPixelSize(pixels);
        font.setBold(bold);
        return font;
    }
    std::vector<QFont> m_faces;
};

// Set at the top of main(). A child is a fresh exec, so it has its own value and phase_app_ms
// counts from the child's main().
Clock::time_point mainEntered;

// Where a start-up's time goes, from main() on: the application object, the
// font database (which either window would read on its first text), the
// window's construction, and showing it up to the first painted frame.
void reportPhases(Clock::time_point appMade, Clock::time_point fontsRead, Clock::time_point windowMade,
                  Clock::time_point painted)
{
    const auto ms = [](Clock::time_point from, Clock::time_point to) {
        return std::chrono::duration<double, std::milli>(to - from).count();
    };
    // Besides the QApplication this takes in prepareProcess() and quietSeams(), which run between
    // the two stamps.
    say("phase_app_ms", ms(mainEntered, appMade));
    say("phase_fonts_ms", ms(appMade, fontsRead));
    say("phase_build_ms", ms(fontsRead, windowMade));
    say("phase_paint_ms", ms(windowMade, painted));
}

// Times one window type through the same steps, so that game and bare window differ in Window
// alone. The font families are asked for first, which puts the cost of reading the font database
// in its own phase rather than in whichever later step first needs text.
template <class Window>
void startWindow()
{
    const auto appMade = Clock::now();
    (void)QFontDatabase::families();
    const auto fontsRead = Clock::now();
    Window window;
    const auto windowMade = Clock::now();
    untilPainted(window);
    const auto painted = Clock::now();
    // Has to be the first thing printed: runChild takes its time from the first bytes on the pipe,
    // so earlier output would end the start-up measurement too soon.
    say("painted", 1);
    reportPhases(appMade, fontsRead, windowMade, painted);
    reportMemory();
}

int childStartup(int argc, char **argv, bool gameWindow)
{
    QApplication app(argc, argv);
    quietSeams();
    if (gameWindow) {
        startWindow<GameWindow>();
        say("sdl_audio_initialised", SDL_WasInit(SDL_INIT_AUDIO) ? 1 : 0);
    } else {
        startWindow<ThreeFaces>();
    }
    return 0;
}

// Measures a window left alone for the given seconds. The bare QWidget goes through the same code
// apart from the click, so its CPU time and wake-ups show what Qt itself costs on this machine.
int childIdle(int argc, char **argv, bool gameWindow, double seconds)
{
    QApplication app(argc, argv);
    quietSeams();
    std::unique_ptr<QWidget> w;
    if (gameWindow) {
        auto copy = std::make_unique<GameWindow>();
        untilPainted(*copy);
        control<GlyphButton>(*copy, "OptionsOkButton")->click(); // OK on the options panel
        w = std::move(copy);
    } else {
        w = std::make_unique<QWidget>();
        untilPainted(*w);
    }
    // Let what the click scheduled (repaints) settle before the window opens.
    for (int i = 0; i < 50; ++i)
        QCoreApplication::processEvents();
    int active = 0;
    // Counts timers that are QObject descendants of the window; the count is taken before the
    // single shot below exists.
    for (const QTimer *t : w->findChildren<QTimer *>())
        active += t->isActive() ? 1 : 0;
    say("active_timers", active);
    int wakeups = 0;
    // The dispatcher emits awake on return from a call that may have blocked, so this counts turns
    // of the event loop.
    QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::awake, [&] { ++wakeups; });
    const double cpu0 = cpuMs();
    QTimer::singleShot(int(seconds * 1000), &app, &QCoreApplication::quit);
    QApplication::exec();
    say("idle_cpu_ms", cpuMs() - cpu0);
    say("wakeups", wakeups - 1); // the end-of-window timer itself
    return 0;
}

// ---- (d) flood -------------------------------------------------------------

// Chat lines, out-of-range move lines and noise, one send each. Digits only
// where no chunk boundary can make a legal-looking move: a legal-looking but
// impossible move would end the connection as a hacker's.
std::vector<std::string> floodMessages()
{
    std::vector<std::string> m;
    m.push_back("Chat<Flood> the quick brown fox jumps over the lazy dog, again and again and again");
    m.push_back("4:9,1[redraw|Show\r");
    m.push_back("qwertyuiop asdfghjkl zxcvbnm QWERTYUIOP ASDFGHJKL ZXCVBNM !#&()*+-./;<=>?@[]^_{|}~");
    m.push_back("Chat<Flood> short");
    m.push_back("9:9,1[redraw|Show\r");
    return m;
}

constexpr std::size_t kFloodBytes = 10u * 1000u * 1000u;

// Sends the flood on fd as fast as it goes, then closes.
void flood(int fd)
{
    const auto messages = floodMessages();
    std::size_t sent = 0;
    // The total can pass kFloodBytes by less than one message, as the last send starts while sent
    // is still below it.
    for (std::size_t i = 0; sent < kFloodBytes; ++i) {
        const std::string &msg = messages[i % messages.size()];
        const ssize_t n = ::send(fd, msg.data(), msg.size(), MSG_NOSIGNAL);
        if (n <= 0)
            break;
        sent += std::size_t(n);
    }
    ::shutdown(fd, SHUT_WR);
    // Reads until the other end closes. Closing a socket with unread input can make TCP send a
    // reset, which may destroy flood data the receiver has not read yet.
    char sink[4096];
    while (::recv(fd, sink, sizeof sink, 0) > 0) {
    }
    ::close(fd);
}

int childFloodStack(int argc, char **argv)
{
    QApplication app(argc, argv);
    quietSeams();
    GameWindow copy;
    control<GlyphButton>(copy, "OptionsOkButton")->click();
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents();
    // Taken after the OK click has settled and before the connection, so the growth reported at
    // the end belongs to the flood.
    const long rss0 = statusKb("VmRSS:");
    quint16 port = 0;
    const int listening = loopback::listenOn(&port, 4);
    std::thread peer([listening] {
        const int fd = ::accept(listening, nullptr, nullptr);
        flood(fd);
    });
    std::vector<double> gaps;
    Clock::time_point last{}, first{};
    long chunks = 0;
    auto *const network = control<sockets::SocketComponent>(copy, "Network");
    // Keeps the component's present handler, so that the wrapper below can time a notification and
    // still pass it on to the window.
    const auto handler = network->onDataAvailable;
    network->onDataAvailable = [&](int socket) {
        const auto now = Clock::now();
        if (chunks++ == 0)
            first = now;
        else
            gaps.push_back(std::chrono::duration<double, std::milli>(now - last).count());
        handler(socket);
        // Stamped after the handler returns, while now is stamped before it runs: a gap is the
        // time between two notifications without the work inside them, and last - first still
        // includes that work.
        last = Clock::now();
    };
    bool closed = false;
    const auto closedHandler = network->onPeerClosed;
    network->onPeerClosed = [&](int socket) {
        closedHandler(socket);
        closed = true;
        app.quit();
    };
    connectCopy(copy, port);
    // Gives up after two minutes; closed then stays false and closed_cleanly reports 0.
    QTimer::singleShot(120000, &app, &QCoreApplication::quit);
    QApplication::exec();
    const double ms = std::chrono::duration<double, std::milli>(last - first).count();
    // Comes before join(): flood() ends with a read that lasts until its peer is gone, so after a
    // time-out the thread could otherwise keep join() waiting.
    network->abort();
    peer.join();
    ::close(listening);
    say("closed_cleanly", closed ? 1 : 0);
    // 10 MB over 500 ms: 10 / 0.5 = 20 MB/s.
    say("mb_per_s", double(kFloodBytes) / 1e6 / (ms / 1000.0));
    say("chunks", double(chunks));
    say("longest_gap_ms", gaps.empty() ? 0 : *std::max_element(gaps.begin(), gaps.end()));
    say("p99_gap_ms", percentile(gaps, 0.99));
    say("rss_growth_kb", double(statusKb("VmRSS:") - rss0));
    say("vmhwm_kb", double(statusKb("VmHWM:")));
    say("chat_chars", double(control<TextBox>(copy, "ChatLog")->toPlainText().size()));
    say("chat_lines", double(control<TextBox>(copy, "ChatLog")->blockCount()));
    say("log_chars", double(control<TextBox>(copy, "StatusLogView")->toPlainText().size()));
    return 0;
}

// The baseline reader: the same flood and an 8192-byte buffer, but no Qt, no parsing and no
// widgets. It reads until recv() reports the sender's shutdown, then closes its own end, which
// lets flood() return.
int childFloodRaw()
{
    quint16 port = 0;
    const int listening = loopback::listenOn(&port, 4);
    std::thread peer([listening] {
        const int fd = ::accept(listening, nullptr, nullptr);
        flood(fd);
    });
    const int fd = connectLoopback(port);
    std::vector<char> buffer(8192);
    Clock::time_point first{}, last{};
    long chunks = 0;
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        ::poll(&p, 1, -1);
        const ssize_t n = ::recv(fd, buffer.data(), buffer.size(), 0);
        if (n <= 0)
            break;
        last = Clock::now();
        if (chunks++ == 0)
            first = last;
    }
    ::close(fd);
    peer.join();
    ::close(listening);
    const double ms = std::chrono::duration<double, std::milli>(last - first).count();
    say("mb_per_s", double(kFloodBytes) / 1e6 / (ms / 1000.0));
    say("chunks", double(chunks));
    return 0;
}

// main() has checked that argv[2] exists. The mode names are those main() passes to runChild; an
// unknown one prints nothing and exits with 2.
int runChildMode(int argc, char **argv)
{
    const std::string mode = argv[2];
    if (mode == "startup-game")
        return childStartup(argc, argv, true);
    if (mode == "startup-bare")
        return childStartup(argc, argv, false);
    if (mode == "idle-game" || mode == "idle-bare")
        return childIdle(argc, argv, mode == "idle-game", argc > 3 ? std::atof(argv[3]) : 10.0);
    if (mode == "flood-stack")
        return childFloodStack(argc, argv);
    if (mode == "flood-raw")
        return childFloodRaw();
    return 2;
}

constexpr int kStartupRuns = 15;

// Lower is better for each ratio given here. 60 us against 50 us is 1.2, which meets a goal of
// 1.3; a ratio equal to the goal also counts as met.
void verdict(const char *what, double ratio, double goal)
{
    std::printf("  %-44s %6.3fx  (goal <= %.2fx: %s)\n", what, ratio, goal, ratio <= goal ? "met" : "MISSED");
}

} // namespace

int main(int argc, char **argv)
{
    mainEntered = Clock::now();
    prepareProcess(); // as the game's own start-up does, for every copy measured here
    if (argc >= 3 && std::strcmp(argv[1], "--child") == 0)
        return runChildMode(argc, argv);

    double idleSeconds = 10.0;
    std::string only; // empty: every figure
    // argv[0] and whatever is not one of this program's own options, kept for Qt and Google
    // Benchmark.
    std::vector<char *> rest;
    for (int i = 0; i < argc; ++i) {
        if (std::strcmp(argv[i], "--idle") == 0 && i + 1 < argc)
            idleSeconds = std::atof(argv[++i]);
        else if (std::strcmp(argv[i], "--only") == 0 && i + 1 < argc)
            only = argv[++i];
        else
            rest.push_back(argv[i]);
    }
    // QApplication holds this by reference and may take its own options out, so it has to outlive
    // app; benchmark::Initialize then sees what is left.
    int restCount = int(rest.size());
    const std::string self = "/proc/self/exe";
    // Zero-filled and read with one byte less than its size, because readlink() adds no
    // terminator.
    char selfPath[4096] = {};
    if (::readlink(self.c_str(), selfPath, sizeof selfPath - 1) <= 0)
        return 1;

    // (a) Round trips, on the GUI thread's copy from a peer thread.
    QString platformName;
    if (only.empty() || only == "round-trip") {
        QApplication app(restCount, rest.data());
        platformName = QGuiApplication::platformName();
        quietSeams();
        GameWindow copy;
        untilPainted(copy); // on a real X server the window is up, as a player's is
        quint16 peerPort = 0, echoPort = 0;
        const int peerListening = loopback::listenOn(&peerPort, 4);
        const int echoListening = loopback::listenOn(&echoPort, 4);
        std::atomic<bool> stop{false};
        std::thread echo(rawEcho, echoListening, &stop);
        connectCopy(copy, peerPort);

        benchmark::Initialize(&restCount, rest.data());
        benchmark::RegisterBenchmark("RoundTripStackThenRawEcho", BM_RoundTripStackThenRawEcho)
            ->Iterations(5000)->Unit(benchmark::kMicrosecond);
        // The client side needs its own thread: the copy answers from the GUI thread's event loop,
        // which has to be in exec() meanwhile. Blocking calls in roundTrip() on that thread would
        // leave nobody to answer.
        std::thread runner([&] {
            stackFd = ::accept(peerListening, nullptr, nullptr);
            rawFd = connectLoopback(echoPort);
            noDelay(stackFd);
            noDelay(rawFd);
            // Both warm up before anything is timed.
            for (int i = 0; i < 200; ++i) {
                roundTrip(stackFd);
                roundTrip(rawFd);
            }
            benchmark::RunSpecifiedBenchmarks();
            // Queued, so quit() runs on the GUI thread, inside its event loop, though this is the
            // runner thread.
            QMetaObject::invokeMethod(&app, &QCoreApplication::quit, Qt::QueuedConnection);
        });
        QApplication::exec();
        runner.join();
        // The runner is joined by now, so nothing else uses rawFd. The shutdown ends rawEcho's
        // read at once; the flag alone would take effect after the poll limit.
        stop = true;
        ::shutdown(rawFd, SHUT_RDWR);
        echo.join();
        ::close(stackFd);
        ::close(rawFd);
        ::close(peerListening);
        ::close(echoListening);
        benchmark::Shutdown();
    }

    if (only.empty() || only == "round-trip") {
        std::printf("\nround trip \"VER\" CR -> answer CR on the %s platform, %zu samples each, taking turns\n",
                    qPrintable(platformName), stackSamples.size());
        std::printf("  stack median %.1f us (p99 %.1f), raw poll() echo median %.1f us (p99 %.1f)\n",
                    median(stackSamples), percentile(stackSamples, 0.99), median(rawSamples),
                    percentile(rawSamples, 0.99));
        verdict("round trip, stack / raw at the median", median(stackSamples) / median(rawSamples), 1.3);
    }
    if (only == "round-trip")
        return 0;

    // (b) Start-up and memory, alternating the two kinds of child.
    std::vector<double> gameMs, bareMs, gameHwm, bareHwm, gameRss, bareRss;
    const char *const phases[] = {"phase_app_ms", "phase_fonts_ms", "phase_build_ms", "phase_paint_ms"};
    std::vector<double> gamePhase[4], barePhase[4];
    double audio = 0;
    for (int i = 0; i < kStartupRuns; ++i) {
        const ChildResult f = runChild(selfPath, {"startup-game"});
        const ChildResult b = runChild(selfPath, {"startup-bare"});
        gameMs.push_back(f.msToFirstLine);
        bareMs.push_back(b.msToFirstLine);
        gameHwm.push_back(field(f, "vmhwm_kb"));
        bareHwm.push_back(field(b, "vmhwm_kb"));
        gameRss.push_back(field(f, "vmrss_kb"));
        bareRss.push_back(field(b, "vmrss_kb"));
        for (int p = 0; p < 4; ++p) {
            gamePhase[p].push_back(field(f, phases[p]));
            barePhase[p].push_back(field(b, phases[p]));
        }
        audio = std::max(audio, field(f, "sdl_audio_initialised"));
    }
    std::printf("\nstart-up to the first painted frame (median of %d, process start included)\n", kStartupRuns);
    std::printf("  mainWindow %.1f ms, bare window with one line in each of the three faces %.1f ms\n", median(gameMs),
                median(bareMs));
    verdict("start-up, mainWindow / bare three-face window", median(gameMs) / median(bareMs), 1.25);
    // What is left of the total once the four phases inside main() are taken away: 100 ms with
    // phases of 20, 10, 30 and 25 leaves 15 for fork, exec and linking. Each phase has its own
    // median, possibly from different runs, so the rest is an estimate.
    const auto beforeMain = [](double total, const std::vector<double> *phase) {
        return total - median(phase[0]) - median(phase[1]) - median(phase[2]) - median(phase[3]);
    };
    std::printf("  where it goes, mainWindow vs bare (medians, ms): exec and linking %.1f vs %.1f, application %.1f vs %.1f,"
                " font database %.1f vs %.1f, building %.1f vs %.1f, showing to the first frame %.1f vs %.1f\n",
                beforeMain(median(gameMs), gamePhase), beforeMain(median(bareMs), barePhase), median(gamePhase[0]),
                median(barePhase[0]), median(gamePhase[1]), median(barePhase[1]), median(gamePhase[2]),
                median(barePhase[2]), median(gamePhase[3]), median(barePhase[3]));
    std::printf("  peak memory (VmHWM) mainWindow %.0f kB, bare %.0f kB; resident (VmRSS) %.0f kB vs %.0f kB\n",
                median(gameHwm), median(bareHwm), median(gameRss), median(bareRss));
    verdict("peak memory, mainWindow / bare three-face window", median(gameHwm) / median(bareHwm), 1.25);
    std::printf("  SDL audio initialised at start: %s\n", audio > 0 ? "YES (should not be)" : "no");
    if (only == "start-up")
        return 0;

    // (c) Idle.
    const ChildResult idleGame = runChild(selfPath, {"idle-game", std::to_string(idleSeconds)});
    const ChildResult idleBare = runChild(selfPath, {"idle-bare", std::to_string(idleSeconds)});
    std::printf("\nidle for %.1f s after OK on the options panel, no peer\n", idleSeconds);
    std::printf("  mainWindow: %.0f active timers, %.2f ms CPU, %.0f wake-ups; bare QWidget: %.2f ms CPU, %.0f wake-ups\n",
                field(idleGame, "active_timers"), field(idleGame, "idle_cpu_ms"), field(idleGame, "wakeups"),
                field(idleBare, "idle_cpu_ms"), field(idleBare, "wakeups"));
    const double idleCpu = field(idleGame, "idle_cpu_ms");
    std::printf("  %-44s %6.2f ms (goal < 10 ms: %s)\n", "idle CPU time of mainWindow", idleCpu,
                idleCpu < 10.0 ? "met" : "MISSED");

    // (d) Flood.
    const ChildResult stack = runChild(selfPath, {"flood-stack"});
    const ChildResult raw = runChild(selfPath, {"flood-raw"});
    std::printf("\nflood of %.0f MB (chat lines, move lines, noise) into a connected copy\n", kFloodBytes / 1e6);
    std::printf("  stack %.1f MB/s in %.0f chunks, raw poll() reader %.1f MB/s in %.0f chunks\n",
                field(stack, "mb_per_s"), field(stack, "chunks"), field(raw, "mb_per_s"), field(raw, "chunks"));
    // Turned round from the other ratios, since here more is better: above 1 means the stack is
    // slower than the raw reader. It is printed without a goal.
    std::printf("  %-44s %6.2fx\n", "throughput, raw / stack", field(raw, "mb_per_s") / field(stack, "mb_per_s"));
    std::printf("  longest gap between handled notifications %.2f ms (p99 %.3f ms); ended by a clean close: %s\n",
                field(stack, "longest_gap_ms"), field(stack, "p99_gap_ms"),
                field(stack, "closed_cleanly") > 0 ? "yes" : "NO");
    const double growthKb = field(stack, "rss_growth_kb");
    // Two bytes per UTF-16 unit: 51200 characters make 100 kB.
    const double heldKb = (field(stack, "chat_chars") + field(stack, "log_chars")) * 2 / 1024.0;
    std::printf("  resident memory grew %.0f kB; the chat box holds %.0f lines, %.0f characters (%.0f kB as UTF-16),"
                " the status log %.0f characters\n",
                growthKb, field(stack, "chat_lines"), field(stack, "chat_chars"), heldKb, field(stack, "log_chars"));
    // The floor of 1 kB avoids dividing by zero when the widgets hold no text.
    std::printf("  %-44s %6.2fx\n", "memory growth / text the widgets hold", growthKb / std::max(heldKb, 1.0));
    return 0;
}
