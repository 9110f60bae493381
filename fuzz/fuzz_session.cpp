// Plays a script against a fresh copy of the game over real loopback TCP.
//
// The copy is a whole GameWindow with its own socket component; the other end is
// a plain POSIX peer. Everything the copy receives comes through the
// component's notifications, and every box it shows runs the event loop
// while open (see box_guard.h), so a box inside a box is found.
//
// Input: one set-up byte, then operations until the input ends.
//   set-up bit 0: the copy ticks "Server Mode" (player 1), else it connects
//                 to the peer (player 2); bit 1: "Bombless game" ticked;
//   bit 2: the three-second check fires after 1 ms; bit 3: unlimited bombs;
//   bit 4: sound off; bit 5: the game's port is taken (a listening copy
//   cannot bind it, a connecting one finds it closed); bit 6: "Host:" is empty.
//   Each operation is one byte (low four bits pick it) and its arguments:
//     0 n bytes...   peer sends n+1 raw bytes
//     1 i p          peer sends message i of the game's own, with parameter p
//     2              run the event loop until idle
//     3 t            run the event loop for 1 or 2 ms (6 ms per run at most)
//     4 / 5          peer closes / resets its current connection
//     6              a new connection: the peer joins a listening copy, or the
//                    player presses "&Connect" and the peer takes the call
//     7 k            k+1 connections that reset at once
//     8 c            the player clicks column button c (when it is showing)
//     9 d            the player picks bomb disc d
//    10 b            the player confirms (b even) or cancels the bomb
//    11              the player presses "&Play Again"
//    12 n bytes...   the player types n bytes of chat and presses Enter;
//                    with bit 4 of the operation set, n % 16 bytes at the end
//                    of the points line (the cheat codes)
//    13              the player toggles "Server Mode"
//    14 i p hi lo f  message i, then hi*256+lo bytes of f, in one send
//    15              the peer reads everything the copy has sent
// Every run starts from a new window and a new peer, so a finding replays
// on its own.
#include "seams/clock.h"
#include "app/game_window.h"
#include "app/sound.h"
#include "seams/sound.h"
#include "fuzz/box_guard.h"
#include "fuzz/event_pump.h"
#include "fuzz/finding.h"
#include "loopback/loopback_peer.h"
#include "loopback/loopback_socket.h"
#include "net/wire.h"
#include "seams/convert.h"
#include "sockets/socket_component.h"
#include "support/controls_of.h"

#include <QApplication>
#include <QKeyEvent>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

constexpr int kWaitBudgetMs = 6;

// TUMBLEGRID_FUZZ_TRACE=1 prints what each run left in the copy's logs.
const bool trace = std::getenv("TUMBLEGRID_FUZZ_TRACE") != nullptr;

class Script {
public:
    Script(const std::uint8_t *data, std::size_t size) : m_at(data), m_end(data + size) {}
    bool more() const { return m_at < m_end; }
    std::uint8_t next() { return more() ? *m_at++ : 0; }
    QByteArray take(std::size_t count)
    {
        const std::size_t left = std::size_t(m_end - m_at);
        if (count > left)
            count = left;
        QByteArray bytes(reinterpret_cast<const char *>(m_at), qsizetype(count));
        m_at += count;
        return bytes;
    }

private:
    const std::uint8_t *m_at;
    const std::uint8_t *m_end;
};

bool showing(const GameWindow &copy, const QWidget *widget)
{
    return widget->isVisibleTo(&copy);
}

// The lowest empty cell of a column, as an honest peer would fill it (row 8
// is the bottom one); 8 when the column is full, which makes an illegal move.
int honestRow(const GameWindow &copy, int column)
{
    for (int row = 8; row >= 1; --row)
        if (copy.core().rules().cell(column, row) == Cell::Empty)
            return row;
    return 8;
}

QByteArray gameMessage(const GameWindow &copy, std::uint8_t which, std::uint8_t parameter)
{
    // The peer plays the other number.
    const QString peerNumber = copy.core().rules().playerNumber() == QLatin1String("1") ? QStringLiteral("2") : QStringLiteral("1");
    const int column = parameter % 8 + 1;
    QString message;
    switch (which % 14) {
    case 0: message = wire::versionQuery(); break;
    case 1: message = wire::handshakeAnswer(); break;
    case 2: message = wire::bomblessRequest(); break;
    case 3: message = wire::bombLine(parameter % 10); break;
    case 4:
        message = wire::moveLine(QString::number(parameter % 10), QString::number(parameter / 10 % 10), peerNumber);
        break;
    case 5: message = wire::drawLine(); break;
    case 6: message = wire::quitLine(); break;
    case 7: message = wire::winLine(parameter & 1 ? '1' : '2'); break;
    case 8: message = wire::rematchLine(); break;
    case 9: message = wire::chatLine(QStringLiteral("Bo"), QStringLiteral("gg")); break;
    case 10: message = wire::pointsLine(); break;
    case 11: message = wire::refusalLine(); break;
    case 12: message = wire::partingLine(); break;
    default:
        message = wire::moveLine(QString::number(column), QString::number(honestRow(copy, column)), peerNumber);
        break;
    }
    return message.toLatin1();
}

// The last lines of a text box, each cut short, for the trace.
QString tail(const QString &text)
{
    QStringList lines = text.split(QLatin1Char('\n'));
    if (lines.size() > 12)
        lines = lines.mid(lines.size() - 12);
    for (QString &line : lines)
        if (line.size() > 100)
            line = line.left(100) + QStringLiteral("...");
    return lines.join(QLatin1Char('\n'));
}

void click(GameWindow &copy, QAbstractButton *button)
{
    const boxguard::PlayerAction player;
    if (showing(copy, button))
        button->click();
}

class Run {
public:
    explicit Run(std::uint8_t setup) : m_copy(std::make_unique<GameWindow>())
    {
        GameWindow &f = *m_copy;
        m_peer.listen();
        m_portTaken = setup & 32;
        if (m_portTaken)
            m_closedPort = m_peer.holdClosedPort();
        if (setup & 4)
            control<seams::OneShot>(f, "HandshakeTimer")->setInterval(1);
        if (setup & 8)
            f.core().enterPointsLine(QStringLiteral("FIZZ")); // the unlimited-bombs cheat
        if (setup & 16)
            control<QCheckBox>(f, "SoundBox")->setChecked(false);
        control<QCheckBox>(f, "BomblessBox")->setChecked(setup & 2);
        click(f, control<GlyphButton>(f, "OptionsOkButton")); // OK on the options panel
        control<QLineEdit>(f, "HostField")->setText(setup & 64 ? QString() : QStringLiteral("127.0.0.1"));
        if (setup & 1)
            tickServerMode();
        else
            newConnection();
        pumpUntilIdle();
    }

    ~Run()
    {
        pumpUntilIdle();
        if (trace) {
            std::fprintf(stderr, "-- status log:\n%s\n-- chat:\n%s\n-- peer count %d, verified %d, boxes %d\n",
                         qPrintable(tail(control<TextBox>(*m_copy, "StatusLogView")->toPlainText())),
                         qPrintable(tail(control<TextBox>(*m_copy, "ChatLog")->toPlainText())),
                         m_copy->core().rules().peerCount, int(m_copy->core().rules().peerVerified), boxguard::shownThisRun());
        }
        m_copy.reset(); // says goodbye and releases its sockets
        m_peer.resetAll();
        pumpUntilIdle();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void perform(Script &script)
    {
        GameWindow &f = *m_copy;
        const std::uint8_t op = script.next();
        switch (op & 15) {
        case 0:
            m_peer.send(script.take(std::size_t(script.next()) + 1));
            break;
        case 1: {
            const std::uint8_t which = script.next();
            m_peer.send(gameMessage(f, which, script.next()));
            break;
        }
        case 2:
            pumpUntilIdle();
            break;
        case 3: {
            const int ms = 1 + script.next() % 2;
            if (m_waited + ms <= kWaitBudgetMs) {
                m_waited += ms;
                runFor(ms);
            }
            break;
        }
        case 4:
            m_peer.closeCurrent();
            break;
        case 5:
            m_peer.resetCurrent();
            break;
        case 6:
            newConnection();
            break;
        case 7:
            for (int count = script.next() % 8 + 1; count > 0; --count) {
                newConnection();
                m_peer.resetCurrent();
            }
            break;
        case 8:
            click(f, columnButton(f, script.next() % 8 + 1));
            break;
        case 9: {
            ShapeWidget *const discs[3] = {control<ShapeWidget>(f, "BombDisc1"), control<ShapeWidget>(f, "BombDisc2"), control<ShapeWidget>(f, "BombDisc3")};
            ShapeWidget *const disc = discs[script.next() % 3];
            const boxguard::PlayerAction player;
            if (showing(f, disc) && disc->onMouseDown)
                disc->onMouseDown();
            break;
        }
        case 10:
            click(f, script.next() & 1 ? control<GlyphButton>(f, "BombCancelButton") : control<GlyphButton>(f, "BombOkButton"));
            break;
        case 11:
            click(f, control<GlyphButton>(f, "PlayAgainButton"));
            break;
        case 12:
            if (op & 16)
                typeIntoPointsLine(script.take(script.next() % 16));
            else
                chat(script.take(script.next() % 64));
            break;
        case 13:
            if (const boxguard::PlayerAction player; showing(f, control<QCheckBox>(f, "ServerModeBox"))) {
                if (control<QCheckBox>(f, "ServerModeBox")->isChecked())
                    control<QCheckBox>(f, "ServerModeBox")->setChecked(false);
                else
                    tickServerMode();
            }
            break;
        case 14: {
            const std::uint8_t which = script.next();
            QByteArray bytes = gameMessage(f, which, script.next());
            const int high = script.next();
            const int count = high * 256 + script.next();
            bytes.append(count, char(script.next()));
            m_peer.send(bytes);
            break;
        }
        default:
            m_peer.drain();
            break;
        }
    }

private:
    void tickServerMode()
    {
        GameWindow &f = *m_copy;
        // Any free port, or one the peer already listens on.
        f.core().setPort(m_portTaken ? QString::number(m_peer.port()) : QStringLiteral("0"));
        const boxguard::PlayerAction player;
        control<QCheckBox>(f, "ServerModeBox")->setChecked(true);
        m_listeningPort = loopback::boundPort(control<sockets::SocketComponent>(f, "Network")->listeningSocket());
    }

    // A listening copy gets a joiner; a connecting one is pressed to connect.
    void newConnection()
    {
        GameWindow &f = *m_copy;
        if (control<QCheckBox>(f, "ServerModeBox")->isChecked()) {
            if (m_listeningPort != 0)
                m_peer.connectTo(m_listeningPort);
            return;
        }
        f.core().setPort(QString::number(m_portTaken ? m_closedPort : m_peer.port()));
        click(f, control<GlyphButton>(f, "ConnectButton"));
        pumpUntilIdle();
        m_peer.acceptPending();
    }

    // The cheat codes: what the player types at the end of the points line, then Enter.
    void typeIntoPointsLine(QByteArray typed)
    {
        GameWindow &f = *m_copy;
        for (char &c : typed)
            if (static_cast<unsigned char>(c) < 0x20)
                c = ' ';
        const boxguard::PlayerAction player;
        auto *const points = control<TextBox>(f, "PointsLine");
        points->setPlainText(points->toPlainText() + QString::fromLatin1(typed));
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
        QCoreApplication::sendEvent(points, &enter);
    }

    void chat(QByteArray typed)
    {
        GameWindow &f = *m_copy;
        if (!showing(f, control<TextBox>(f, "ChatLine")))
            return;
        // Only what a keyboard gives: no control characters, Enter ends the line.
        for (char &c : typed)
            if (static_cast<unsigned char>(c) < 0x20)
                c = ' ';
        const boxguard::PlayerAction player;
        control<TextBox>(f, "ChatLine")->setPlainText(QString::fromLatin1(typed));
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
        QCoreApplication::sendEvent(control<TextBox>(f, "ChatLine"), &enter);
    }

    LoopbackPeer m_peer;
    std::unique_ptr<GameWindow> m_copy;
    quint16 m_listeningPort = 0;
    bool m_portTaken = false;
    quint16 m_closedPort = 0;
    int m_waited = 0;
};

// Sockets only: the fuzzer's own pipes and Qt's event descriptors come and go.
int openSockets()
{
    int count = 0;
    if (DIR *dir = ::opendir("/proc/self/fd")) {
        char link[64];
        while (const dirent *entry = ::readdir(dir)) {
            const std::string path = std::string("/proc/self/fd/") + entry->d_name;
            const ssize_t length = ::readlink(path.c_str(), link, sizeof link - 1);
            if (length > 0 && std::string(link, std::size_t(length)).rfind("socket:", 0) == 0)
                ++count;
        }
        ::closedir(dir);
    }
    return count;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    static int argc = 1;
    static char name[] = "fuzz_session";
    static char *argv[] = {name, nullptr};
    new QApplication(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tumblegrid"));
    // Sounds would only cost time here; boxes are the guard's.
    seams::setSoundHandler([](const QString &) {});
    boxguard::install();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size == 0)
        return 0;
    boxguard::startRun();
    const int socketsBefore = openSockets();
    Script script(data, size);
    {
        Run run(script.next());
        while (script.more())
            run.perform(script);
    }
    // A run that ends must give back every socket it opened.
    const int socketsAfter = openSockets();
    if (socketsAfter != socketsBefore) {
        std::fprintf(stderr, "==fuzz== DESCRIPTOR LEAK: %d sockets open after the run, %d before it\n", socketsAfter,
                     socketsBefore);
        reportFinding();
    }
    return 0;
}
