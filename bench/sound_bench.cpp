// How late the window's event loop runs while a peer sends a bomb line (an
// off-board column, so only the points and the bomb sound change) every
// second and faster, with the real SDL player: the longest and p99 lateness of
// a 5 ms timer, against the same copy with a silent peer in the same run.
// Usage: sound_bench [SOUND_DIR]   (the directory with missile.wav; default:
// $TUMBLEGRID_SOUNDS, else ../share beside the program)
#include "app/game_window.h"
#include "app/process_setup.h"
#include "app/sound.h"
#include "loopback/loopback_socket.h"
#include "seams/convert.h"
#include "seams/message_box.h"
#include "sockets/socket_component.h"
#include "support/controls_of.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTimer>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

namespace {

struct Lateness {
    double longest = 0;
    double p99 = 0;
    std::size_t ticks = 0;
};

// Runs the event loop for the given time with a 5 ms timer and reports how
// late its ticks came.
Lateness measure(int milliseconds)
{
    std::vector<double> late;
    QElapsedTimer clock;
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    tick.setInterval(5);
    qint64 last = 0;
    clock.start();
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        late.push_back(std::max(0.0, double(now - last) / 1e6 - 5.0));
        last = now;
    });
    tick.start();
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
    tick.stop();
    Lateness result;
    result.ticks = late.size();
    if (late.empty())
        return result;
    std::sort(late.begin(), late.end());
    result.longest = late.back();
    result.p99 = late[std::min(late.size() - 1, std::size_t(0.99 * double(late.size())))];
    return result;
}

} // namespace

int main(int argc, char **argv)
{
    prepareProcess();
    QApplication app(argc, argv);
    QString sounds = argc > 1 ? QString::fromLocal8Bit(argv[1]) : qEnvironmentVariable("TUMBLEGRID_SOUNDS");
    if (sounds.isEmpty())
        sounds = QCoreApplication::applicationDirPath() + QStringLiteral("/../share");
    if (!QDir::setCurrent(sounds) || !QFileInfo::exists(QStringLiteral("missile.wav"))) {
        std::fprintf(stderr, "no missile.wav in %s\n", qPrintable(sounds));
        return 1;
    }
    seams::setMessageBoxHandler([](const seams::MessageBoxRequest &) {});
    seams::setConversionErrorHandler([](const QString &) {});

    GameWindow copy;
    control<GlyphButton>(copy, "OptionsOkButton")->click();
    copy.show();
    quint16 port = 0;
    const int listening = loopback::listenOn(&port, 1);
    auto *const network = control<sockets::SocketComponent>(copy, "Network");
    network->host = QStringLiteral("127.0.0.1");
    network->port = QString::number(port);
    network->connectToHost();
    const int peer = ::accept(listening, nullptr, nullptr);
    measure(500); // connected, painted, settled

    std::printf("event-loop lateness of a 5 ms timer, real SDL player (driver: %s)\n",
                qgetenv("SDL_AUDIODRIVER").isEmpty() ? "default" : qgetenv("SDL_AUDIODRIVER").constData());
    const Lateness quiet = measure(5000);
    std::printf("  silent peer             longest %6.2f ms  p99 %6.2f ms  (%zu ticks)\n", quiet.longest, quiet.p99,
                quiet.ticks);
    bool met = true;
    for (int every : {1000, 250}) {
        std::atomic<bool> stop{false};
        std::thread sender([&] {
            while (!stop) {
                ::send(peer, "Bomb:9\r", 7, MSG_NOSIGNAL);
                std::this_thread::sleep_for(std::chrono::milliseconds(every));
            }
        });
        const long long started = sound::playerState().voicesStarted;
        const Lateness bombed = measure(6000);
        stop = true;
        sender.join();
        const long long sounds = sound::playerState().voicesStarted - started;
        std::printf("  bomb line every %4d ms longest %6.2f ms  p99 %6.2f ms  (%zu ticks, %lld sounds)\n", every,
                    bombed.longest, bombed.p99, bombed.ticks, sounds);
        std::printf("    p99 ratio against the silent peer %.2fx; a click waits at most %.1f ms (goal <= 100 ms: %s)\n",
                    quiet.p99 > 0 ? bombed.p99 / quiet.p99 : 0.0, bombed.longest + 5.0,
                    bombed.longest + 5.0 <= 100.0 ? "met" : "MISSED");
        met = met && bombed.longest + 5.0 <= 100.0 && sounds > 0;
    }
    ::close(peer);
    ::close(listening);
    return met ? 0 : 1;
}
