// The computer as a server: the real program over loopback (and its session
// in this process where a long wait is passed on the hand-moved clock), with scripted
// peers that flood it, sit silent, crowd it or leave, and check what it
// sends and the lines it prints for its operator.
#include "bot/session.h"
#include "bot/settings.h"
#include "net/wire.h"
#include "seams/clock.h"
#include "sockets/socket_service.h"
#include "sockets/system_calls.h"
#include "support/scoped_seam.h"
#include "support/starved_accepts.h"
#include "support/peer.h"
#include "support/raw_peer.h"
#include "support/wait.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QtTest>

#include <QFile>
#include <QTemporaryFile>

#include <cerrno>
#include <cstdio>
#include <memory>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace {

const QByteArray kAnswer = wire::handshakeAnswer().toLatin1();
const QByteArray kGreeting = "Chat<Computer> ";
const QByteArray kMoveTail = "[redraw|Show\r";

// tumblegrid-bot in a process of its own, its output collected line by line.
class BotProgram {
public:
    // descriptors > 0: started under that limit of open descriptors, as `ulimit -n` sets it.
    explicit BotProgram(const QStringList &arguments, int descriptors = 0)
    {
        if (descriptors > 0)
            m_process.setChildProcessModifier([descriptors] {
                const rlimit limit{rlim_t(descriptors), rlim_t(descriptors)};
                ::setrlimit(RLIMIT_NOFILE, &limit);
            });
        m_process.start(QStringLiteral(TUMBLEGRID_BOT_PROGRAM), arguments);
    }
    ~BotProgram()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.terminate();
            if (!m_process.waitForFinished(3000))
                m_process.kill();
            m_process.waitForFinished(3000);
        }
    }
    QStringList lines()
    {
        m_out += m_process.readAllStandardOutput();
        return QString::fromLatin1(m_out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    QString errors()
    {
        m_err += m_process.readAllStandardError();
        return QString::fromLatin1(m_err);
    }
    // The first line holding `part`; empty if none comes within ms.
    QString waitForLine(const QString &part, int ms = 5000)
    {
        QString found;
        waitUntil([&] {
            for (const QString &line : lines())
                if (line.contains(part)) {
                    found = line;
                    return true;
                }
            return false;
        }, ms);
        return found;
    }
    // The port its "listening on port N at level L" line names, 0 if none comes.
    quint16 waitListening()
    {
        const QString line = waitForLine(QStringLiteral("listening on port "));
        const auto m = QRegularExpression(QStringLiteral("^listening on port (\\d+) at level \\d$")).match(line);
        return m.hasMatch() ? quint16(m.captured(1).toUInt()) : 0;
    }
    bool waitFinished(int ms)
    {
        return waitUntil([&] { return m_process.state() == QProcess::NotRunning; }, ms);
    }
    QProcess &process() { return m_process; }

private:
    QProcess m_process;
    QByteArray m_out;
    QByteArray m_err;
};

QStringList listenArguments(const QStringList &more = {})
{
    return QStringList{"--listen", "--port", "0", "--think", "20", "--seed", "1"} + more;
}

// A peer that has given the handshake answer and seen the greeting.
bool verify(ScriptedPeer &peer, quint16 port)
{
    if (!peer.connectTo(port) || !peer.waitFor("VER\r"))
        return false;
    peer.send(kAnswer);
    return peer.waitFor(kGreeting);
}

// What this process writes to stderr, from now until it goes.
class CapturedErrors {
public:
    CapturedErrors() : m_saved(::dup(STDERR_FILENO))
    {
        m_file.open();
        std::fflush(stderr);
        ::dup2(m_file.handle(), STDERR_FILENO);
    }
    ~CapturedErrors()
    {
        std::fflush(stderr);
        ::dup2(m_saved, STDERR_FILENO);
        ::close(m_saved);
    }
    QString text()
    {
        std::fflush(stderr);
        QFile file(m_file.fileName());
        return file.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(file.readAll()) : QString();
    }

private:
    QTemporaryFile m_file;
    int m_saved;
};

} // namespace

class BotServerTest : public QObject {
    Q_OBJECT
private slots:
    void aFloodOfVersionQueriesLeavesNoBacklogOfAnswers_data();
    void aFloodOfVersionQueriesLeavesNoBacklogOfAnswers();
    void aPeerThatOverfillsTheSendQueueIsLetGoAndTheNextIsServed();
    void aSilentPlayerIsLetGoAfterTheIdleLimit_data();
    void aSilentPlayerIsLetGoAfterTheIdleLimit();
    void aConnectingComputerGivesUpWhenNoVersionQueryComes_data();
    void aConnectingComputerGivesUpWhenNoVersionQueryComes();
    void aConnectingComputerLeavesAListenerThatFallsSilent();
    void playersAreServedAtOnceEachInAGameOfItsOwn();
    void aJoinerBeyondThePlayerLimitIsTurnedAwayAtOnce();
    void joinersThatNeverAnswerDoNotKeepAPlayerOut();
    void joinersWaitingForTheirAnswerAreBoundedApartFromThePlaces();
    void playersSendingOneByteAtATimeLoseTheirPlacesPastTheIdleLimit();
    void aPlayerLimitBeyondTheDescriptorLimitIsRefusedAtStart_data();
    void aPlayerLimitBeyondTheDescriptorLimitIsRefusedAtStart();
    void aComputerWithNoDescriptorFreeSaysSoOnceAndTakesTheJoinerWhenOneIs();
    void aComputerOnLoopbackIsOutOfReachOfEveryOtherAddress_data();
    void aComputerOnLoopbackIsOutOfReachOfEveryOtherAddress();
    void aPlayerWhoQuitsIsReportedInOneLine();
    void aConnectingComputerSaysJoinedOnlyWhenItsGameBegins();
    void theResultLineCountsTheOpponentsBombs_data();
    void theResultLineCountsTheOpponentsBombs();
};

void BotServerTest::aFloodOfVersionQueriesLeavesNoBacklogOfAnswers_data()
{
    QTest::addColumn<bool>("verifiedFirst");
    QTest::newRow("a verified player") << true;
    QTest::newRow("a peer that never answers") << false;
}

void BotServerTest::aFloodOfVersionQueriesLeavesNoBacklogOfAnswers()
{
    QFETCH(bool, verifiedFirst);
    BotProgram bot(listenArguments());
    const quint16 port = bot.waitListening();
    QVERIFY(port != 0);
    ScriptedPeer peer;
    if (verifiedFirst) {
        QVERIFY(verify(peer, port));
    } else {
        QVERIFY(peer.connectTo(port));
        QVERIFY(peer.waitFor("VER\r"));
    }
    // Forty thousand queries as fast as the socket takes them.
    const QByteArray flood = QByteArray("VER\r").repeated(2000);
    for (int i = 0; i < 20; ++i)
        peer.send(flood);
    // Far past any copy's pace: the peer is let go, owed nothing.
    QVERIFY(peer.waitDisconnected(3000));
    QVERIFY2(peer.received.count(kAnswer) <= 10, peer.received.left(200).constData());
    // And the next player is served at once.
    ScriptedPeer next;
    QVERIFY(verify(next, port));
    next.send("4:8,2[redraw|Show\r");
    QVERIFY(next.waitFor(kMoveTail, 2000));
}

void BotServerTest::aPeerThatOverfillsTheSendQueueIsLetGoAndTheNextIsServed()
{
    BotProgram bot(listenArguments({"--level", "1"}));
    const quint16 port = bot.waitListening();
    QVERIFY(port != 0);
    ScriptedPeer peer;
    QVERIFY(verify(peer, port));
    // Eighty games drawn and restarted in one chunk: each owes it a chat
    // line after the game, far more than a game ever has waiting.
    const QByteArray game = "CATS\rAGAIN\r";
    peer.send(game.repeated(80));
    QVERIFY(peer.waitDisconnected(3000));
    QVERIFY(bot.waitForLine(QStringLiteral("left: ")).endsWith(QLatin1String("left: send queue full")));
    ScriptedPeer next;
    QVERIFY(next.connectTo(port));
    QVERIFY(next.waitFor("VER\r", 2000));
}

void BotServerTest::aSilentPlayerIsLetGoAfterTheIdleLimit_data()
{
    QTest::addColumn<int>("talkingMs"); // chats every 300 ms for this long, then falls silent
    QTest::newRow("silent from the start") << 0;
    QTest::newRow("chatting, then silent") << 1500;
}

void BotServerTest::aSilentPlayerIsLetGoAfterTheIdleLimit()
{
    QFETCH(int, talkingMs);
    BotProgram bot(listenArguments({"--idle", "1"}));
    const quint16 port = bot.waitListening();
    QVERIFY(port != 0);
    ScriptedPeer peer;
    QVERIFY(verify(peer, port));
    QElapsedTimer clock;
    clock.start();
    qint64 silentFrom = 0;
    while (clock.elapsed() < talkingMs) {
        peer.send("Chat<x> still here");
        silentFrom = clock.elapsed();
        QTest::qWait(300);
        QVERIFY2(peer.connected(), "let go while it talked");
    }
    QVERIFY(peer.waitDisconnected(3000));
    QVERIFY(clock.elapsed() - silentFrom >= 900);
    QVERIFY(bot.waitForLine(QStringLiteral("left: ")).contains(QLatin1String("idle")));
    // The slot is free again.
    ScriptedPeer next;
    QVERIFY(next.connectTo(port));
    QVERIFY(next.waitFor("VER\r", 2000));
}

void BotServerTest::aConnectingComputerGivesUpWhenNoVersionQueryComes_data()
{
    QTest::addColumn<bool>("accepts");
    QTest::newRow("a listener that accepts and says nothing") << true;
    QTest::newRow("a listener that never accepts") << false;
}

// In this process, on the hand-moved clock: the ten seconds pass at once.
void BotServerTest::aConnectingComputerGivesUpWhenNoVersionQueryComes()
{
    QFETCH(bool, accepts);
    ScriptedPeer silent;
    sockettest::StalledListener stalled;
    quint16 port = 0;
    if (accepts) {
        QVERIFY(silent.listen(0));
        port = silent.port();
    } else {
        port = stalled.port();
    }
    QVERIFY(port != 0);
    seams::ManualClock clock;
    bot::Settings settings;
    settings.host = QStringLiteral("127.0.0.1");
    settings.port = QString::number(port);
    settings.thinkMs = 20;
    settings.quiet = true;
    CapturedErrors complaints;
    bot::Session bot(settings);
    QSignalSpy finished(&bot, &bot::Session::finished);
    QVERIFY(bot.start());
    if (accepts)
        QVERIFY(silent.waitConnected());
    clock.advance(settings.versionWaitMs - 1);
    QTest::qWait(20);
    QVERIFY(finished.isEmpty());
    clock.advance(1);
    QVERIFY(finished.wait(5000));
    QCOMPARE(finished.first().first().toInt(), 1);
    const QString said = complaints.text();
    QVERIFY2(said.contains(QLatin1String("no version query from 127.0.0.1 within 10 s")), qPrintable(said));
    if (accepts)
        QVERIFY(silent.waitDisconnected());
}

void BotServerTest::aConnectingComputerLeavesAListenerThatFallsSilent()
{
    ScriptedPeer listener;
    QVERIFY(listener.listen(0));
    // A small table: clearing the default one may take much of the idle second.
    BotProgram bot({"--connect", "127.0.0.1", "--port", QString::number(listener.port()), "--think", "20", "--idle", "1",
                    "--hash", "4"});
    QVERIFY(listener.waitConnected());
    QElapsedTimer clock;
    clock.start();
    listener.send("VER\r"); // the last it hears
    QVERIFY(listener.waitFor(kMoveTail)); // it answered and moved first
    QVERIFY(bot.waitFinished(5000));
    QVERIFY(clock.elapsed() >= 900);
    QCOMPARE(bot.process().exitCode(), 0);
    QVERIFY(bot.waitForLine(QStringLiteral("left: ")).contains(QLatin1String("idle")));
    QVERIFY(listener.waitDisconnected());
}

void BotServerTest::playersAreServedAtOnceEachInAGameOfItsOwn()
{
    BotProgram bot(listenArguments({"--players", "3"}));
    const quint16 port = bot.waitListening();
    QVERIFY(port != 0);
    std::vector<std::unique_ptr<ScriptedPeer>> players;
    for (int i = 0; i < 3; ++i) {
        players.push_back(std::make_unique<ScriptedPeer>());
        QVERIFY(players.back()->connectTo(port));
    }
    for (auto &p : players) {
        QVERIFY(p->waitFor("VER\r", 1000)); // nobody waits for another's game
        p->send(kAnswer);
    }
    for (auto &p : players)
        QVERIFY(p->waitFor(kGreeting));
    // The same first move from each: on one shared board the second would be illegal.
    for (auto &p : players)
        p->send("4:8,2[redraw|Show\r");
    for (auto &p : players) {
        QVERIFY(p->waitFor(kMoveTail, 3000));
        QVERIFY(!p->received.contains("Hackers"));
        QVERIFY(p->connected());
    }
    QCOMPARE(bot.lines().filter(QStringLiteral("joined: 127.0.0.1:")).size(), 3);
}

void BotServerTest::aJoinerBeyondThePlayerLimitIsTurnedAwayAtOnce()
{
    BotProgram bot(listenArguments({"--players", "2"}));
    const quint16 port = bot.waitListening();
    QVERIFY(port != 0);
    ScriptedPeer first, second;
    QVERIFY(verify(first, port));
    QVERIFY(verify(second, port));
    ScriptedPeer third;
    QVERIFY(third.connectTo(port));
    QVERIFY(third.waitDisconnected(1000));
    // Told why in one chat line, and nothing else: no "VER", no game.
    QVERIFY2(third.received.startsWith(kGreeting), third.received.constData());
    QVERIFY(third.received.contains("try again later"));
    QVERIFY(!third.received.contains('\r'));
    QVERIFY(!third.wasReset()); // an ordinary close, so that the line is read
    QVERIFY(!bot.waitForLine(QStringLiteral("turned away")).isEmpty());
    // One leaves: the next joiner gets its place.
    first.send("QUIT\r");
    QVERIFY(first.waitDisconnected());
    ScriptedPeer fourth;
    QVERIFY(fourth.connectTo(port));
    QVERIFY(fourth.waitFor("VER\r", 1000));
    QVERIFY(second.connected());
}

void BotServerTest::joinersThatNeverAnswerDoNotKeepAPlayerOut()
{
    BotProgram bot(listenArguments({"--players", "4"}));
    const quint16 port = bot.waitListening();
    QVERIFY(port != 0);
    // Twenty that connect and never answer, each replaced as soon as it is dropped.
    std::vector<std::unique_ptr<sockettest::RawPeer>> silent;
    const auto fill = [&] {
        for (auto &s : silent)
            if (s->poll())
                s = std::make_unique<sockettest::RawPeer>(port);
        while (silent.size() < 20)
            silent.push_back(std::make_unique<sockettest::RawPeer>(port));
    };
    fill();
    int gotIn = 0;
    QElapsedTimer clock;
    clock.start();
    // Ten tries over more than the three seconds the silent ones are given.
    for (int attempt = 0; attempt < 10; ++attempt) {
        waitUntil([&] {
            fill();
            return clock.elapsed() > 400 * (attempt + 1);
        }, 1000);
        ScriptedPeer player;
        if (player.connectTo(port) && player.waitFor("VER\r", 1000)) {
            player.send(kAnswer);
            if (player.waitFor(kGreeting, 1000))
                ++gotIn;
        }
        player.send("QUIT\r");
        player.waitDisconnected(1000);
    }
    QCOMPARE(gotIn, 10);
}

void BotServerTest::joinersWaitingForTheirAnswerAreBoundedApartFromThePlaces()
{
    BotProgram bot(listenArguments({"--players", "2"}));
    const quint16 port = bot.waitListening();
    QVERIFY(port != 0);
    const int crowd = bot::kMostWaiting + 6;
    std::vector<std::unique_ptr<sockettest::RawPeer>> silent;
    for (int i = 0; i < crowd; ++i)
        silent.push_back(std::make_unique<sockettest::RawPeer>(port));
    const auto asked = [&] {
        int n = 0;
        for (auto &s : silent) {
            s->poll();
            n += s->received.startsWith("VER\r");
        }
        return n;
    };
    // As many as the waiting room holds are asked at once, however few the
    // places; the rest wait their turn in the kernel's queue, still connected.
    QVERIFY2(waitUntil([&] { return asked() == bot::kMostWaiting; }, 2000), qPrintable(QString::number(asked())));
    QTest::qWait(300);
    QCOMPARE(asked(), bot::kMostWaiting);
    // Those that never answer go after three seconds; the rest are asked then.
    QVERIFY2(waitUntil([&] { return asked() == crowd; }, 6000), qPrintable(QString::number(asked())));
}

void BotServerTest::playersSendingOneByteAtATimeLoseTheirPlacesPastTheIdleLimit()
{
    BotProgram bot(listenArguments({"--players", "16", "--idle", "2"}));
    const quint16 port = bot.waitListening();
    QVERIFY(port != 0);
    std::vector<std::unique_ptr<ScriptedPeer>> players;
    for (int i = 0; i < 16; ++i) {
        players.push_back(std::make_unique<ScriptedPeer>());
        QVERIFY(verify(*players.back(), port));
    }
    // A byte every 400 ms, which no message is ever made of.
    QElapsedTimer clock;
    clock.start();
    const auto allGone = [&] {
        for (auto &p : players)
            if (p->connected())
                return false;
        return true;
    };
    while (!allGone() && clock.elapsed() < 5000) {
        for (auto &p : players)
            if (p->connected())
                p->send("x");
        waitUntil(allGone, 400);
    }
    QVERIFY(allGone());
    QVERIFY(clock.elapsed() < 4000);
    QVERIFY(waitUntil([&] { return bot.lines().filter(QStringLiteral("left: idle for 2 s")).size() == 16; }, 2000));
}

void BotServerTest::aPlayerLimitBeyondTheDescriptorLimitIsRefusedAtStart_data()
{
    QTest::addColumn<int>("descriptors");
    QTest::addColumn<int>("players");
    QTest::addColumn<bool>("refused");
    QTest::newRow("300 players, 256 descriptors") << 256 << 300 << true;
    QTest::newRow("100 players, 64 descriptors") << 64 << 100 << true;
    QTest::newRow("100 players, 256 descriptors") << 256 << 100 << false;
}

void BotServerTest::aPlayerLimitBeyondTheDescriptorLimitIsRefusedAtStart()
{
    QFETCH(int, descriptors);
    QFETCH(int, players);
    QFETCH(bool, refused);
    BotProgram bot(listenArguments({"--players", QString::number(players)}), descriptors);
    if (!refused) {
        QVERIFY2(bot.waitListening() != 0, qPrintable(bot.errors()));
        return;
    }
    QVERIFY(bot.waitFinished(5000));
    QCOMPARE(bot.process().exitCode(), 1);
    QVERIFY2(bot.errors().contains(QStringLiteral("--players %1").arg(players))
                 && bot.errors().contains(QLatin1String("descriptors")),
             qPrintable(bot.errors()));
    QCOMPARE(bot.lines().filter(QStringLiteral("listening")), QStringList());
}

void BotServerTest::aComputerWithNoDescriptorFreeSaysSoOnceAndTakesTheJoinerWhenOneIs()
{
    StarvedAccepts accepts(EMFILE);
    CapturedErrors errors;
    bot::Settings settings;
    settings.listen = true;
    settings.port = QStringLiteral("0");
    settings.thinkMs = 20;
    settings.quiet = true;
    bot::Session computer(settings);
    QVERIFY(computer.start());
    ScriptedPeer joiner;
    QVERIFY(joiner.connectTo(computer.listeningPort()));
    // More than two retries' time, without a loop of accepts or of complaints.
    QTest::qWait(int(sockets::kAcceptRetryMs * 2.2));
    QVERIFY2(accepts.calls >= 1 && accepts.calls <= 4, qPrintable(QString::number(accepts.calls)));
    const QString said = errors.text();
    QCOMPARE(said.count(QLatin1String("tumblegrid-bot: ")), 1);
    QVERIFY2(said.contains(QLatin1String("Too many open files")), qPrintable(said));
    QVERIFY(joiner.received.isEmpty());
    accepts.starved = false;
    QVERIFY(joiner.waitFor("VER\r", sockets::kAcceptRetryMs * 2));
}

void BotServerTest::aComputerOnLoopbackIsOutOfReachOfEveryOtherAddress_data()
{
    QTest::addColumn<QStringList>("more");
    QTest::addColumn<bool>("elsewhere"); // 127.0.0.2, another address of this machine, reaches it
    QTest::newRow("on loopback") << QStringList{"--loopback"} << false;
    QTest::newRow("on every address") << QStringList{} << true;
}

void BotServerTest::aComputerOnLoopbackIsOutOfReachOfEveryOtherAddress()
{
    QFETCH(QStringList, more);
    QFETCH(bool, elsewhere);
    BotProgram bot(listenArguments(more));
    const quint16 port = bot.waitListening();
    QVERIFY2(port != 0, qPrintable(bot.errors()));
    QTcpSocket stranger;
    stranger.connectToHost(QHostAddress(QStringLiteral("127.0.0.2")), port);
    QCOMPARE(stranger.waitForConnected(3000), elsewhere);
    if (!elsewhere)
        QCOMPARE(stranger.error(), QAbstractSocket::ConnectionRefusedError);
    stranger.abort();
    ScriptedPeer player; // on 127.0.0.1
    QVERIFY(verify(player, port));
}

void BotServerTest::aPlayerWhoQuitsIsReportedInOneLine()
{
    BotProgram bot(listenArguments());
    const quint16 port = bot.waitListening();
    QVERIFY(port != 0);
    ScriptedPeer peer;
    QVERIFY(verify(peer, port));
    peer.send("QUIT\r");
    QVERIFY(peer.waitDisconnected());
    QVERIFY(bot.waitForLine(QStringLiteral("left: ")).endsWith(QLatin1String("left: quit")));
    QTest::qWait(100);
    QCOMPARE(bot.lines().filter(QStringLiteral("left the game")), QStringList());
}

void BotServerTest::aConnectingComputerSaysJoinedOnlyWhenItsGameBegins()
{
    // A listening copy that already has a player leaves a second joiner
    // connected but unasked: that one has joined no game.
    ScriptedPeer listener;
    QVERIFY(listener.listen(0));
    BotProgram bot({"--connect", "127.0.0.1", "--port", QString::number(listener.port()), "--think", "20"});
    QVERIFY(listener.waitConnected());
    QVERIFY(!bot.waitForLine(QStringLiteral("connecting to")).isEmpty());
    QTest::qWait(500);
    QCOMPARE(bot.lines().filter(QStringLiteral("joined")), QStringList());
    listener.send("VER\r");
    QVERIFY(listener.waitFor(kAnswer));
    QCOMPARE(bot.waitForLine(QStringLiteral("joined")),
             QStringLiteral("joined: 127.0.0.1:%1").arg(listener.port()));
}

void BotServerTest::theResultLineCountsTheOpponentsBombs_data()
{
    QTest::addColumn<int>("bombs");
    QTest::addColumn<QString>("ending");
    QTest::newRow("one bomb") << 1 << QStringLiteral("game 1: draw in 1 move, 1 bomb fired by the opponent");
    QTest::newRow("two bombs") << 2 << QStringLiteral("game 1: draw in 2 moves, 2 bombs fired by the opponent");
}

void BotServerTest::theResultLineCountsTheOpponentsBombs()
{
    QFETCH(int, bombs);
    QFETCH(QString, ending);
    // Bombless: the computer fires none itself, so the line is known.
    BotProgram bot(listenArguments({"--bombless"}));
    const quint16 port = bot.waitListening();
    QVERIFY(port != 0);
    ScriptedPeer peer;
    QVERIFY(verify(peer, port));
    for (int i = 0; i < bombs; ++i) {
        const int before = peer.received.count(kMoveTail);
        peer.send(QByteArray("Bomb:") + QByteArray::number(3 + i) + "\r");
        QVERIFY(waitUntil([&] { return peer.received.count(kMoveTail) > before; }));
    }
    // Only the winner hears of its win; a draw ends the game whoever says so.
    peer.send("CATS\r");
    QVERIFY2(bot.waitForLine(QStringLiteral("game 1: ")).endsWith(ending), qPrintable(bot.lines().join('\n')));
}

QTEST_MAIN(BotServerTest)
#include "tst_bot_server.moc"
