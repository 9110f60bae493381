// What a flood of one legal message from a verified peer costs a listening
// copy: the window's own CPU while the flood runs and after it stops (until
// the copy has nothing left to read), how late a "VER" sent every 100 ms
// among the flood is answered, and when the copy let the peer go. The peer
// runs on a thread of its own with plain POSIX sockets; the window's CPU is
// its thread's alone. The baseline is the same session with the probes and
// no flood, measured in the same run.
// Usage: flood_bench [--seconds N] [--only NAME]
#include "app/game_window.h"
#include "loopback/loopback_socket.h"
#include "net/wire.h"
#include "seams/convert.h"
#include "seams/message_box.h"
#include "seams/sound.h"
#include "sockets/socket_component.h"
#include "support/controls_of.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <deque>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

double threadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

const std::string kAnswer = wire::handshakeAnswer().toStdString();

// The peer's side of one run, read by the window's thread once it is over.
struct PeerReport {
    std::atomic<bool> flooding{false};
    std::atomic<bool> stopped{false};
    std::atomic<bool> done{false};
    double stoppedAtMs = 0;    // since the flood began
    double letGoAtMs = -1;     // since the flood began; -1: never
    int probes = 0;
    int answered = 0;
    double latestAnswerMs = 0; // the longest a probe waited, unanswered ones up to the end
};

// Joins the copy, answers "VER", then for floodMs sends chunk after chunk
// as fast as the copy takes them (or one every everyMs; none when chunk is
// empty), with "VER" every 100 ms among them, and goes on probing for afterMs.
void runPeer(quint16 port, std::string chunk, int everyMs, int floodMs, int afterMs, PeerReport *report)
{
    const int fd = loopback::connectTo(port);
    const int on = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    std::string in;
    char buffer[65536];
    while (in.find("VER\r") == std::string::npos) {
        const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
        if (got <= 0)
            return;
        in.append(buffer, std::size_t(got));
    }
    ::send(fd, kAnswer.data(), kAnswer.size(), MSG_NOSIGNAL);
    // Give the copy a moment to take the answer: the flood is a verified peer's.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);

    const Clock::time_point start = Clock::now();
    report->flooding = true;
    std::deque<Clock::time_point> waiting; // probes not answered yet
    std::string pending;
    std::string tail; // the last bytes read, so an answer split over reads is found
    Clock::time_point lastProbe = start - std::chrono::seconds(1);
    double lastChunkMs = -1e9;
    bool open = true;
    for (;;) {
        const double now = msSince(start);
        const bool flooding = now < floodMs && !chunk.empty();
        if (now >= floodMs && !report->stopped) {
            report->stoppedAtMs = now;
            report->stopped = true;
        }
        if (now >= floodMs + afterMs || !open)
            break;
        if (std::chrono::duration<double, std::milli>(Clock::now() - lastProbe).count() >= 100 && pending.size() < 64) {
            lastProbe = Clock::now();
            pending += "VER\r";
            waiting.push_back(lastProbe);
            ++report->probes;
        }
        if (flooding && pending.empty() && now - lastChunkMs >= everyMs) {
            pending = chunk;
            lastChunkMs = now;
        }
        pollfd p{fd, short(POLLIN | (pending.empty() ? 0 : POLLOUT)), 0};
        ::poll(&p, 1, 1);
        if (!pending.empty() && (p.revents & POLLOUT)) {
            const ssize_t sent = ::send(fd, pending.data(), pending.size(), MSG_NOSIGNAL);
            if (sent > 0)
                pending.erase(0, std::size_t(sent));
            else if (sent < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
                open = false;
        }
        if (p.revents & (POLLIN | POLLHUP | POLLERR)) {
            const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
            if (got == 0 || (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK)) {
                open = false;
            } else if (got > 0) {
                tail.append(buffer, std::size_t(got));
                std::size_t at;
                while ((at = tail.find(kAnswer)) != std::string::npos) {
                    tail.erase(0, at + kAnswer.size());
                    if (!waiting.empty()) {
                        report->latestAnswerMs = std::max(report->latestAnswerMs, msSince(waiting.front()));
                        waiting.pop_front();
                        ++report->answered;
                    }
                }
                if (tail.size() > kAnswer.size())
                    tail.erase(0, tail.size() - kAnswer.size());
            }
        }
        if (!open && report->letGoAtMs < 0)
            report->letGoAtMs = msSince(start);
    }
    if (!report->stopped) {
        report->stoppedAtMs = msSince(start);
        report->stopped = true;
    }
    // Probes still waiting when the copy let go or the run ended count as waited that long.
    if (open)
        for (const Clock::time_point sent : waiting)
            report->latestAnswerMs = std::max(report->latestAnswerMs, msSince(sent));
    ::close(fd);
    report->done = true;
}

struct Figures {
    double cpuDuringMs = 0;
    double cpuAfterMs = 0;
    double drainMs = 0; // from the flood's end until the copy had read everything
    PeerReport peer;
};

// One run against a fresh listening copy.
void measure(const std::string &message, int everyMs, int floodMs, int afterMs, Figures &f)
{
    GameWindow copy;
    control<GlyphButton>(copy, "OptionsOkButton")->click();
    copy.core().setPort(QStringLiteral("0"));
    control<QCheckBox>(copy, "ServerModeBox")->setChecked(true);
    const int listening = control<sockets::SocketComponent>(copy, "Network")->listeningSocket();
    const quint16 port = listening > 0 ? loopback::boundPort(listening) : 0;
    if (port == 0) {
        std::fprintf(stderr, "the copy could not listen\n");
        return;
    }
    // As fast as it goes: a receive's worth of the message at a time; paced: one message at a time.
    std::string chunk = everyMs > 0 ? message : std::string();
    if (everyMs == 0 && !message.empty())
        while (chunk.size() + message.size() <= 8192)
            chunk += message;
    std::thread peer(runPeer, port, chunk, everyMs, floodMs, afterMs, &f.peer);

    // The window's own loop runs meanwhile; a light timer looks at the peer's progress.
    const auto spinUntil = [](const std::function<bool()> &done) {
        QEventLoop loop;
        QTimer look;
        QObject::connect(&look, &QTimer::timeout, &loop, [&] {
            if (done())
                loop.quit();
        });
        look.start(5);
        if (!done())
            loop.exec();
    };
    spinUntil([&] { return f.peer.flooding.load() || f.peer.done.load(); });
    const double cpuStart = threadCpuMs();
    spinUntil([&] { return f.peer.stopped.load(); });
    const double cpuStopped = threadCpuMs();
    const Clock::time_point stopped = Clock::now();
    // What is still in the connection is read until nothing more comes for 300 ms.
    quint64 handled = copy.core().rules().messagesHandled;
    Clock::time_point lastChange = Clock::now();
    spinUntil([&] {
        if (copy.core().rules().messagesHandled != handled) {
            handled = copy.core().rules().messagesHandled;
            lastChange = Clock::now();
        }
        // A backlog that would take longer than two minutes is reported as two.
        return (f.peer.done && msSince(lastChange) >= 300) || msSince(stopped) > 120000;
    });
    f.cpuDuringMs = cpuStopped - cpuStart;
    f.cpuAfterMs = threadCpuMs() - cpuStopped;
    f.drainMs = std::chrono::duration<double, std::milli>(lastChange - stopped).count();
    if (f.drainMs < 0)
        f.drainMs = 0;
    peer.join();
}

void print(const char *name, const Figures &f, const Figures &base)
{
    const auto ratio = [](double a, double b) { return b > 0 ? a / b : 0.0; };
    std::printf("%-22s cpu during %7.2f s (%6.1fx)  after %7.2f s  drained %7.2f s  VER %4d/%-4d latest %8.1f ms (%6.1fx)  let go %s\n",
                name, f.cpuDuringMs / 1e3, ratio(f.cpuDuringMs, base.cpuDuringMs), f.cpuAfterMs / 1e3, f.drainMs / 1e3,
                f.peer.answered, f.peer.probes, f.peer.latestAnswerMs, ratio(f.peer.latestAnswerMs, base.peer.latestAnswerMs),
                f.peer.letGoAtMs < 0 ? "never" : (std::to_string(int(f.peer.letGoAtMs)) + " ms").c_str());
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    int seconds = 5;
    std::string only;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--seconds") == 0 && i + 1 < argc)
            seconds = std::max(1, std::atoi(argv[++i]));
        else if (std::strcmp(argv[i], "--only") == 0 && i + 1 < argc)
            only = argv[++i];
    }
    QApplication app(argc, argv);
    // Boxes close at once and sounds are silent: the copy's own work is measured.
    seams::setMessageBoxHandler([](const seams::MessageBoxRequest &) {});
    seams::setConversionErrorHandler([](const QString &) {});
    seams::setSoundHandler([](const QString &) {});

    const int floodMs = seconds * 1000;
    const int afterMs = 2000;
    std::printf("flood of one message for %d s from a verified peer, as fast as the copy reads, a VER every 100 ms\n", seconds);
    Figures base;
    measure(std::string(), 0, floodMs, afterMs, base);
    print("baseline (VER only)", base, base);
    const struct {
        const char *name;
        std::string message;
        int everyMs; // 0: as fast as the copy reads
    } kinds[] = {
        {"CATS", "CATS\r", 0},
        {"points", "points\r", 0},
        {"BOMBLESS", "BOMBLESS\r", 0},
        {"its own Win: line", wire::winLine('2').toStdString(), 0},
        {"AGAIN", "AGAIN\r", 0},
        {"CATS, 150 a second", "CATS\r", 7},
        {"points, 150 a second", "points\r", 7},
    };
    for (const auto &kind : kinds)
        if (only.empty() || only == kind.name) {
            Figures f;
            measure(kind.message, kind.everyMs, floodMs, afterMs, f);
            print(kind.name, f, base);
        }
    return 0;
}
