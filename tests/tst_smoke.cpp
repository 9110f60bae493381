// The real program as a player starts it: offscreen, listening on a port of
// its own, answering a scripted peer, and ending cleanly on a signal.
#include "net/wire.h"
#include "support/peer.h"
#include "support/wait.h"

#include <QProcess>
#include <QTcpServer>
#include <QtTest>

#include <csignal>
#include <memory>

#ifndef TUMBLEGRID_PROGRAM
#error "the build passes the game's path as TUMBLEGRID_PROGRAM"
#endif

namespace {

// A port nothing listens on right now: bound once by the kernel's choice, then let go.
quint16 freePort()
{
    QTcpServer probe;
    if (!probe.listen(QHostAddress::Any, 0))
        return 0;
    return probe.serverPort();
}

// Offscreen and silent; Qt's own painting trace tells when the window draws
// its first frame, with no hook in the program for the test.
QProcessEnvironment headless()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("SDL_AUDIODRIVER"), QStringLiteral("dummy"));
    env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("qt.widgets.painting=true"));
    return env;
}

// The trace line of the window itself being drawn (its controls have lines of their own).
bool windowDrawn(const QByteArray &trace)
{
    for (const QByteArray &line : trace.split('\n'))
        if (line.startsWith("qt.widgets.painting: Drawing") && line.contains("GameWindow(") &&
            line.contains("name=\"mainWindow\""))
            return true;
    return false;
}

// What a clean exit leaves out: the toolkit's complaints about objects, sockets
// or timers torn down out of order, and the sanitizers' reports.
QStringList complaints(const QByteArray &trace)
{
    QStringList found;
    for (const QByteArray &line : trace.split('\n')) {
        if (line.startsWith("qt.widgets.painting:"))
            continue;
        for (const char *sign : {"QObject", "QSocketNotifier", "QTimer", "QWidget", "QBasicTimer", "runtime error",
                                 "Sanitizer", "Segmentation"})
            if (line.contains(sign))
                found << QString::fromLocal8Bit(line);
    }
    return found;
}

// No display of any kind: a program that opens its window first cannot even start.
QProcessEnvironment displayless()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
        env.remove(QString::fromLatin1(name));
    return env;
}

struct Game {
    QProcess process;
    ~Game()
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(5000);
        }
    }
};

} // namespace

class TestSmoke : public QObject {
    Q_OBJECT
private slots:
    void theWindowAppearsAnswersAPeerAndClosesCleanlyOnASignal_data();
    void theWindowAppearsAnswersAPeerAndClosesCleanlyOnASignal();
    void informationAndUsageErrorsNeedNoDisplay_data();
    void informationAndUsageErrorsNeedNoDisplay();
};

void TestSmoke::theWindowAppearsAnswersAPeerAndClosesCleanlyOnASignal_data()
{
    QTest::addColumn<int>("signalNumber");
    QTest::addColumn<bool>("withBoxOpen");

    QTest::newRow("SIGTERM, as a session manager ends it") << int(SIGTERM) << false;
    QTest::newRow("SIGINT, as Ctrl+C in its terminal") << int(SIGINT) << false;
    QTest::newRow("SIGTERM while a modal box waits for OK") << int(SIGTERM) << true;
}

void TestSmoke::theWindowAppearsAnswersAPeerAndClosesCleanlyOnASignal()
{
    QFETCH(int, signalNumber);
    QFETCH(bool, withBoxOpen);

    const quint16 port = freePort();
    QVERIFY(port != 0);
    Game game;
    game.process.setProcessEnvironment(headless());
    QByteArray trace;
    QObject::connect(&game.process, &QProcess::readyReadStandardError, &game.process,
                     [&] { trace += game.process.readAllStandardError(); });
    game.process.start(QStringLiteral(TUMBLEGRID_PROGRAM),
                       {QStringLiteral("--listen"), QStringLiteral("--port"), QString::number(port)});
    QVERIFY2(game.process.waitForStarted(5000), qPrintable(game.process.errorString()));
    QVERIFY2(waitUntil([&] { return windowDrawn(trace) || game.process.state() != QProcess::Running; }, 10000),
             "the window drew no frame");
    QVERIFY2(windowDrawn(trace), "the program ended before its window drew a frame");

    // The copy binds once its window exists; until then a connect is refused.
    std::unique_ptr<ScriptedPeer> peer;
    QVERIFY(waitUntil(
        [&] {
            peer = std::make_unique<ScriptedPeer>();
            return game.process.state() != QProcess::Running || peer->connectTo(port);
        },
        10000));
    QCOMPARE(game.process.state(), QProcess::Running);

    QVERIFY(peer->waitFor("VER\r"));
    QCOMPARE(peer->received, QByteArray("VER\r"));
    peer->received.clear();
    const QByteArray answer = wire::handshakeAnswer().toLatin1();
    peer->send(answer);
    if (withBoxOpen)
        peer->send("9:1,2[redraw|Show\r"); // a column off the board: the "error" box
    peer->send("VER\r");
    QVERIFY(peer->waitFor(answer)); // the window is up and dispatching
    QCOMPARE(peer->received, answer);

    QCOMPARE(::kill(pid_t(game.process.processId()), signalNumber), 0);
    QVERIFY(waitUntil([&] { return game.process.state() == QProcess::NotRunning; }, 10000));
    trace += game.process.readAllStandardError();
    QCOMPARE(game.process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(game.process.exitCode(), 0);
    QCOMPARE(complaints(trace), QStringList());
    QVERIFY(peer->waitDisconnected());
    QCOMPARE(peer->received, answer); // the listening copy leaves without a word
}

void TestSmoke::informationAndUsageErrorsNeedNoDisplay_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("standardOut");
    QTest::addColumn<QString>("standardError");

    QTest::newRow("--help") << QStringList{"--help"} << 0 << "--port <N>" << QString();
    QTest::newRow("--version") << QStringList{"--version"} << 0 << "tumblegrid " TUMBLEGRID_VERSION "\n" << QString();
    QTest::newRow("--port 70000") << QStringList{"--port", "70000"} << 2 << QString() << "invalid port '70000'";
}

void TestSmoke::informationAndUsageErrorsNeedNoDisplay()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, standardOut);
    QFETCH(QString, standardError);

    QProcess process;
    process.setProcessEnvironment(displayless());
    process.start(QStringLiteral(TUMBLEGRID_PROGRAM), arguments);
    QVERIFY(process.waitForFinished(10000));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QTEST(process.exitCode(), "exitCode");
    const QString out = QString::fromLocal8Bit(process.readAllStandardOutput());
    const QString err = QString::fromLocal8Bit(process.readAllStandardError());
    if (standardOut.isEmpty())
        QCOMPARE(out, QString());
    else
        QVERIFY2(out.contains(standardOut), qPrintable(out));
    if (standardError.isEmpty())
        QCOMPARE(err, QString());
    else
        QVERIFY2(err.contains(standardError), qPrintable(err));
}

QTEST_GUILESS_MAIN(TestSmoke)
#include "tst_smoke.moc"
