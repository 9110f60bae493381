/*
 * Holds both ends of a game run in a second process: the copy itself and the test's handle on it.
 * The copy wraps the network component's callbacks, lets the window's own handler run first, and
 * then reads the game state to decide what to print and whether to answer a move. The test's side
 * starts its own executable again, follows the printed lines and controls the copy with signals
 * alone. A test's main must therefore call runPeerCopyIfAsked first, or the child would run the
 * tests instead of a copy.
 */
#include "support/peer_process.h"

#include "app/game_window.h"
#include "app/quit_on_signal.h"
#include "app/sound.h"
#include "seams/sound.h"
#include "seams/convert.h"
#include "seams/message_box.h"
#include "sockets/socket_component.h"
#include "support/controls_of.h"
#include "support/copies.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEventLoop>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

void say(const QByteArray &line)
{
    std::fputs(line.constData(), stdout);
    std::fputc('\n', stdout);
    // Standard output to a pipe is buffered in blocks, so without the flush a short line could
    // stay here while the test waits for it.
    std::fflush(stdout);
}

int runPeerCopy(int argc, char **argv, bool listen, quint16 port, const char *nickname)
{
    QApplication app(argc, argv);
    // A box holds its handler in a loop of its own until the program ends,
    // as a modal box nobody answers does.
    seams::setMessageBoxHandler([](const seams::MessageBoxRequest &r) {
        say("box " + r.title.toLatin1() + ": " + r.text.toLatin1());
        QEventLoop box;
        box.exec();
    });
    // The handlers are set before the window exists, so they are already in place for whatever its
    // construction raises.
    seams::setSoundHandler([](const QString &) {});
    seams::setConversionErrorHandler([](const QString &) {});
    GameWindow copy;
    closeWindowOnTerminationSignals(&copy);
    if (nickname)
        control<QLineEdit>(copy, "NicknameField")->setText(QString::fromUtf8(nickname));
    // The handlers below share these two by reference: peerDiscLanded stores the column, and the
    // data handler reads and clears it.
    bool verifiedSaid = false;
    int landedColumn = 0; // the column of the peer's last disc
    QObject::connect(&copy.core(), &GameCore::peerDiscLanded, [&](int column, int) { landedColumn = column; });
    auto *const network = control<sockets::SocketComponent>(copy, "Network");
    // The window's own handler is kept and called from the wrapper; replacing it outright would
    // leave the game without its data.
    const auto handled = network->onDataAvailable;
    network->onDataAvailable = [&](int socket) {
        const int movesBefore = copy.core().rules().moveCount;
        handled(socket);
        if (copy.core().rules().peerVerified && !verifiedSaid) {
            verifiedSaid = true;
            say("verified");
        }
        // The connecting copy opens the game once the listener has taken its
        // answer, which a "Bombless game" listener confirms; a move sent
        // right after the answer could arrive in the answer's chunk and be lost.
        const bool opening = !listen && copy.core().rules().received.startsWith(QLatin1String("BOMBLESS"));
        // Both signs are needed: the move count grew during this chunk, and a disc of the peer
        // landed. If the count goes from 5 to 6 with a disc in column 3, the copy answers in
        // column 3.
        const bool moved = copy.core().rules().moveCount > movesBefore && landedColumn != 0;
        const int column = opening ? 4 : landedColumn;
        // Columns start at 1, so 0 means none. Clearing it keeps a later chunk from answering the
        // same disc again.
        landedColumn = 0;
        // isVisibleTo asks whether the button would be seen if the window were shown, so the
        // window's own visibility does not matter. With the button hidden there is no click and no
        // "moved".
        if ((opening || moved) && columnButton(copy, column)->isVisibleTo(&copy)) {
            columnButton(copy, column)->click();
            say("moved");
        }
    };
    // "ended" once a session is over, whichever way the component told of it.
    const auto closed = network->onPeerClosed;
    network->onPeerClosed = [&copy, closed](int socket) {
        closed(socket);
        if (copy.core().rules().link == SessionLink::None)
            say("ended");
    };
    const auto failed = network->onError;
    network->onError = [&copy, failed](int socket, int error, const QString &msg) {
        // Taken before the handler runs, because an error without a live session, such as a
        // refused connection, also leaves the link at None although no session has ended.
        const bool live = copy.core().rules().sessionLive();
        failed(socket, error, msg);
        if (live && copy.core().rules().link == SessionLink::None)
            say("ended");
    };
    if (listen) {
        const quint16 bound = becomeListener(copy);
        // The process exits with code 1 before any "listening" line, so waitListening in the test
        // runs to its limit and returns 0.
        if (bound == 0)
            return 1;
        say("listening " + QByteArray::number(bound));
    } else {
        // The wrapper has to be in place before connectTo, or a connection made at once would go
        // unreported.
        const auto connected = network->onConnected;
        network->onConnected = [connected](int socket) {
            connected(socket);
            say("connected");
        };
        connectTo(copy, port);
    }
    return QApplication::exec();
}

} // namespace

int runPeerCopyIfAsked(int argc, char **argv)
{
    if (argc < 3 || std::strcmp(argv[1], "--copy") != 0)
        return -1;
    // Any word other than "listen" means connect. The next argument is then the port, 0 when
    // absent; for a listener it is an optional nickname.
    const bool listen = std::strcmp(argv[2], "listen") == 0;
    const char *nickname = listen && argc >= 4 ? argv[3] : nullptr;
    return runPeerCopy(argc, argv, listen, listen || argc < 4 ? 0 : quint16(std::atoi(argv[3])), nickname);
}

PeerProcess::PeerProcess(quint16 connectTo)
{
    m_process.setProgram(QCoreApplication::applicationFilePath());
    // Port 0 cannot be connected to, so it serves as the request for a listening copy.
    m_process.setArguments(connectTo == 0 ? QStringList{QStringLiteral("--copy"), QStringLiteral("listen")}
                                          : QStringList{QStringLiteral("--copy"), QStringLiteral("connect"),
                                                        QString::number(connectTo)});
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start();
}

PeerProcess::PeerProcess(const QStringList &launcher, const QString &nickname)
{
    // A launcher {a, b, c} gives the program a with the arguments b, c, this executable, --copy,
    // listen and the nickname.
    QStringList arguments = launcher.mid(1);
    arguments << QCoreApplication::applicationFilePath() << QStringLiteral("--copy") << QStringLiteral("listen") << nickname;
    m_process.setProgram(launcher.value(0));
    m_process.setArguments(arguments);
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start();
}

PeerProcess::~PeerProcess()
{
    kill();
}

QList<QByteArray> PeerProcess::output()
{
    // m_output is never trimmed, so each call returns the lines from the very start, and
    // waitForLine also finds one printed earlier.
    m_output += m_process.readAllStandardOutput();
    QList<QByteArray> complete = m_output.split('\n');
    // split returns at least one element even for empty output, so there is one to remove. "a\nb"
    // yields only "a", and so does "a\n", whose last element is empty.
    complete.removeLast(); // a line still being written counts once it ends
    return complete;
}

bool PeerProcess::waitForLine(const QByteArray &line, int ms)
{
    return waitUntil([&] { return output().contains(line); }, ms);
}

quint16 PeerProcess::waitListening(int ms)
{
    quint16 port = 0;
    // "listening 5123" gives 5123 from its eleventh character on. A number that cannot be read
    // gives 0, and the wait goes on.
    waitUntil([&] {
        for (const QByteArray &line : output())
            if (line.startsWith("listening "))
                port = quint16(line.mid(10).toUInt());
        return port != 0;
    }, ms);
    return port;
}

void PeerProcess::stop()
{
    if (m_process.state() != QProcess::NotRunning)
        ::kill(pid_t(pid()), SIGSTOP);
}

void PeerProcess::kill()
{
    // processId() is 0 once the process has ended, and a signal sent to pid 0 would reach the
    // test's whole process group.
    if (m_process.state() == QProcess::NotRunning)
        return;
    ::kill(pid_t(pid()), SIGKILL);
    // SIGKILL also ends a copy that stop() has suspended. Waiting here lets QProcess collect the
    // ended child before its destructor runs.
    m_process.waitForFinished(5000);
}

bool PeerProcess::closeWindow(int ms)
{
    ::kill(pid_t(pid()), SIGTERM);
    const bool ended = m_process.waitForFinished(ms);
    // Moves what the copy wrote while closing into m_output.
    output();
    // The exit code means something only after a normal exit, so a copy ended by a signal counts
    // as a failure, as does one still running after ms.
    return ended && m_process.exitStatus() == QProcess::NormalExit && m_process.exitCode() == 0;
}
