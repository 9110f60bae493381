// A peer that floods a copy with data no copy of the game would send. The
// boxes are shown as a real modal box shows them: each runs its own event loop
// until the player presses OK, so the flood goes on arriving while one is open.
#include "seams/clock.h"
#include "seams/convert.h"
#include "seams/message_box.h"
#include "seams/peer_boxes.h"
#include "sockets/socket_component.h"
#include "net/wire.h"
#include "net/receive_length.h"
#include "support/controls_of.h"
#include "support/recorders.h"
#include "support/seat.h"
#include "support/sound_dir.h"
#include "support/views.h"
#include "support/wait.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QRegularExpression>
#include <QTimer>

#include <QtTest>

#include <algorithm>
#include <functional>
#include <optional>

#if defined(__SANITIZE_ADDRESS__)
#define TUMBLEGRID_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TUMBLEGRID_ASAN 1
#endif
#endif

#ifdef TUMBLEGRID_ASAN
#include <cstddef>
// The sanitizer runtime's count of heap bytes in use.
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace {

const QByteArray kAnswer = wire::handshakeAnswer().toLatin1();

// The player in front of the screen: every box, the game's own and the
// conversion box alike, stays open in its own event loop until the player
// presses OK, reactionMs after it appeared.
class PlayerAtTheBoxes {
public:
    explicit PlayerAtTheBoxes(int reactionMs) : m_reactionMs(reactionMs)
    {
        m_previousBox = seams::setMessageBoxHandler([this](const seams::MessageBoxRequest &box) { showModal(box.text); });
        m_previousConversion = seams::setConversionErrorHandler([this](const QString &text) { showModal(text); });
    }
    ~PlayerAtTheBoxes()
    {
        seams::setMessageBoxHandler(m_previousBox);
        seams::setConversionErrorHandler(m_previousConversion);
    }

    int open = 0;
    int mostOpen = 0;
    int pressed = 0;
    // Runs as a box opens, with its text, before the player reads it.
    std::function<void(const QString &text)> whileOpen;

private:
    void showModal(const QString &text)
    {
        mostOpen = std::max(mostOpen, ++open);
        if (whileOpen)
            whileOpen(text);
        QEventLoop loop;
        QTimer::singleShot(m_reactionMs, &loop, &QEventLoop::quit);
        loop.exec();
        --open;
        ++pressed;
    }

    int m_reactionMs;
    seams::MessageBoxHandler m_previousBox;
    seams::ConversionErrorHandler m_previousConversion;
};

// A field of /proc/self/status in kB.
[[maybe_unused]] long statusKb(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(int(qstrlen(field))).trimmed().split(' ').first().toLong();
    return -1;
}

#ifdef TUMBLEGRID_ASAN
// Under AddressSanitizer freed memory waits in its quarantine, so the
// process's size says little; its allocator counts the bytes in use.
long heapInUseKb()
{
    return long(__sanitizer_get_current_allocated_bytes() / 1024);
}
#endif

// The most memory in use from construction on: the resident peak, or the
// heap in use sampled every few milliseconds under AddressSanitizer.
class MemoryPeak {
public:
    MemoryPeak();
    long growthKb() const;

private:
    long m_before = 0;
#ifdef TUMBLEGRID_ASAN
    long m_peak = 0;
    QTimer m_sampler;
#endif
};

// Starts the peak-memory count afresh, so VmHWM says the peak from now on.
[[maybe_unused]] bool resetPeakMemory()
{
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    return refs.open(QIODevice::WriteOnly) && refs.write("5") == 1;
}

#ifdef TUMBLEGRID_ASAN
MemoryPeak::MemoryPeak() : m_before(heapInUseKb()), m_peak(m_before)
{
    QObject::connect(&m_sampler, &QTimer::timeout, [this] { m_peak = std::max(m_peak, heapInUseKb()); });
    m_sampler.start(2);
}

long MemoryPeak::growthKb() const
{
    return std::max(m_peak, heapInUseKb()) - m_before;
}
#else
MemoryPeak::MemoryPeak()
{
    QVERIFY(resetPeakMemory());
    m_before = statusKb("VmRSS:");
}

long MemoryPeak::growthKb() const
{
    return statusKb("VmHWM:") - m_before;
}
#endif

// Bytes no message starts with a digit or a keyword in: high bytes, with a CR
// now and then, so each chunk holds many unreadable messages.
QByteArray garbage(int size, int crEvery)
{
    QByteArray bytes;
    quint32 seed = 20261222;
    for (int i = 0; i < size; ++i) {
        seed = seed * 1103515245u + 12345u;
        bytes += crEvery > 0 && i % crEvery == crEvery - 1 ? '\r' : char(0x80 | (seed >> 16 & 0x7f));
    }
    return bytes;
}

// A peer that joins a listening copy and gives the handshake answer.
bool joinVerified(GameWindow &listener, ScriptedPeer &peer, quint16 port)
{
    if (!peer.connectTo(port) || !peer.waitFor("VER\r"))
        return false;
    peer.send(kAnswer);
    return waitUntil(
        [&] { return listener.core().rules().link == SessionLink::Accepted && listener.core().rules().peerVerified; });
}

// Sends one unreadable move and waits until the copy has read it.
bool sendUnreadable(GameWindow &copy, ScriptedPeer &peer)
{
    const quint64 handled = copy.core().rules().messagesHandled;
    peer.send("x\r");
    return waitUntil([&] { return copy.core().rules().messagesHandled != handled; });
}

// Sends chunk after chunk for durationMs: every intervalMs, or (intervalMs 0)
// as fast as the connection takes them, the next one as soon as the last has
// left, so nothing piles up on the sending side.
class Flood {
public:
    Flood(ScriptedPeer &peer, QByteArray chunk, int intervalMs, int durationMs)
        : m_peer(peer), m_chunk(std::move(chunk)), m_intervalMs(intervalMs), m_durationMs(durationMs)
    {
    }

    void start()
    {
        m_clock.start();
        if (m_intervalMs > 0) {
            m_timer.setTimerType(Qt::PreciseTimer);
            QObject::connect(&m_timer, &QTimer::timeout, [this] { sendOne(); });
            m_timer.start(m_intervalMs);
        } else {
            // Queued: the socket does not report bytes written from inside its own report.
            QObject::connect(m_peer.socket(), &QIODevice::bytesWritten, &m_timer, [this] {
                if (m_peer.socket()->bytesToWrite() == 0)
                    QTimer::singleShot(0, &m_timer, [this] { sendOne(); });
            });
            sendOne();
        }
    }

    // Over when its time is up or the copy let the peer go.
    bool over() const { return m_over || !m_peer.connected(); }
    qint64 bytesSent() const { return m_sent; }

private:
    void sendOne()
    {
        if (m_over)
            return;
        if (m_clock.elapsed() >= m_durationMs || !m_peer.connected()) {
            m_over = true;
            m_timer.stop();
            return;
        }
        m_peer.send(m_chunk);
        m_sent += m_chunk.size();
    }

    ScriptedPeer &m_peer;
    QByteArray m_chunk;
    int m_intervalMs;
    int m_durationMs;
    QElapsedTimer m_clock;
    QTimer m_timer;
    bool m_over = false;
    qint64 m_sent = 0;
};

} // namespace

class FloodTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void aFloodOfUnreadableDataCostsOneBoxAndOneLogLine_data();
    void aFloodOfUnreadableDataCostsOneBoxAndOneLogLine();
    void anUnreadableMessageAfterAQuietSpellHasItsOwnBox();
    void aResetWhileThePeersBoxIsOpenIsLoggedNotBoxed();
    void theNextPeersUnreadableMoveWhileTheResetBoxIsOpenIsCountedNotBoxed();
    void peersThatKeepResettingWithJunkCostAtMostThreeBoxes();

private:
    std::optional<SoundDir> m_sounds;
};

void FloodTest::initTestCase()
{
    m_sounds.emplace();
    QVERIFY(m_sounds->isValid());
}

void FloodTest::aFloodOfUnreadableDataCostsOneBoxAndOneLogLine_data()
{
    QTest::addColumn<QByteArray>("chunk");
    QTest::addColumn<int>("intervalMs"); // 0: as fast as the connection takes them
    QTest::addColumn<int>("durationMs");
    QTest::addColumn<int>("reactionMs"); // how long the player takes to press OK
    QTest::addColumn<int>("letGo");      // 0 the peer stays, 1 it is let go, 2 it depends on the pace

    // (Bytes without a CR would be one piece a hold long: tst_faults trickles them.)
    QTest::newRow("a short unreadable line every millisecond for 3 s") << QByteArray("x\r") << 1 << 3000 << 400 << 1;
    QTest::newRow("8192 bytes of garbage, as fast as they go, for 2 s")
        << garbage(wire::kReceiveLength, 61) << 0 << 2000 << 400 << 1;
    QTest::newRow("8192 bytes of garbage without a CR, as fast as they go")
        << garbage(wire::kReceiveLength, 0) << 0 << 2000 << 400 << 2;
    QTest::newRow("8192 CRs, as fast as they go") << QByteArray(wire::kReceiveLength, '\r') << 0 << 2000 << 400 << 1;
    QTest::newRow("a slow player: a short line every millisecond, OK after 2.5 s")
        << QByteArray("x\r") << 1 << 3000 << 2500 << 1;
    QTest::newRow("a line every 10 ms for 3 s") << QByteArray("x\r") << 10 << 3000 << 400 << 0;
}

void FloodTest::aFloodOfUnreadableDataCostsOneBoxAndOneLogLine()
{
    QFETCH(QByteArray, chunk);
    QFETCH(int, intervalMs);
    QFETCH(int, durationMs);
    QFETCH(int, reactionMs);
    QFETCH(int, letGo);

    SoundRecorder sounds;
    FollowingClock clock;
    Seat s;
    QVERIFY(s.asListener());
    GameWindow &f = *s.copy;
    PlayerAtTheBoxes player(reactionMs);
    const quint64 handledBefore = f.core().rules().messagesHandled;
    const int logBefore = int(lines(control<TextBox>(f, "StatusLogView")).size());

    const MemoryPeak memory;
    Flood flood(s.peer, chunk, intervalMs, durationMs);
    flood.start();
    QVERIFY(waitUntil([&] { return flood.over(); }, durationMs + 5000));

    // The flood has stopped: a click is answered at once, whatever is still in the connection.
    QElapsedTimer sinceStop;
    sinceStop.start();
    QMetaObject::invokeMethod(control<QCheckBox>(f, "SoundBox"), &QAbstractButton::click, Qt::QueuedConnection);
    QVERIFY(waitUntil([&] { return !f.core().rules().soundOn; }, 5000));
    const qint64 answeredMs = sinceStop.elapsed();
    QVERIFY2(answeredMs < 500, qPrintable(QStringLiteral("%1 ms").arg(answeredMs)));

    // All that was sent is handled, a move each, and what was not boxed is counted in one line.
    const QRegularExpression counted(QStringLiteral("^Unreadable messages from the opponent ignored: (\\d+)$"));
    QStringList countLines;
    quint64 handled = ~quint64(0);
    bool skipped = false;
    QVERIFY(waitUntil(
        [&] {
            // Once the player has pressed OK and the last data is handled, the quiet time passes at once.
            if (!skipped && player.open == 0 && f.core().rules().messagesHandled == handled) {
                clock.skip(seams::PeerBoxGate::kQuietMs);
                skipped = true;
            }
            handled = f.core().rules().messagesHandled;
            countLines = lines(control<TextBox>(f, "StatusLogView")).mid(logBefore).filter(counted);
            return !countLines.isEmpty();
        },
        reactionMs + 20000));
    QCOMPARE(countLines.size(), 1);
    const int handledInFlood = int(f.core().rules().messagesHandled - handledBefore);
    QCOMPARE(counted.match(countLines.first()).captured(1).toInt(), handledInFlood - player.pressed);
    QVERIFY2(handledInFlood > 1, qPrintable(QString::number(handledInFlood)));
    QCOMPARE(f.core().rules().moveCount, 0); // unreadable moves count none

    QCOMPARE(player.mostOpen, 1);
    QVERIFY2(player.pressed >= 1 && player.pressed <= 3, qPrintable(QString::number(player.pressed)));
    QCOMPARE(player.open, 0);

    const long peakGrowthKb = memory.growthKb();
    QVERIFY2(peakGrowthKb < 20 * 1024, qPrintable(QStringLiteral("%1 kB more at the peak").arg(peakGrowthKb)));

    const bool wasLetGo = f.core().rules().link == SessionLink::None;
    if (letGo != 2)
        QCOMPARE(wasLetGo, letGo == 1);
    if (wasLetGo) {
        // Past the budget: let go as a refused peer is, and the next one plays.
        QVERIFY(lines(control<TextBox>(f, "StatusLogView"))
                    .contains(QStringLiteral("The opponent sent more messages than any copy of the game does.")));
        ScriptedPeer next;
        QVERIFY(joinVerified(f, next, s.port));
        QVERIFY(sounds.played.isEmpty());
        return;
    }

    // The copy goes on playing with its peer.
    s.peer.received.clear();
    QVERIFY(s.deliver("VER\r"));
    QVERIFY(s.peer.waitFor(kAnswer));
    QCOMPARE(f.core().rules().peerCount, 1);
    QCOMPARE(boardRows(f), QStringList(8, QStringLiteral("........")));
    QVERIFY(sounds.played.isEmpty());
}

void FloodTest::anUnreadableMessageAfterAQuietSpellHasItsOwnBox()
{
    SeamRecorders rec;
    seams::ManualClock clock;
    Seat s;
    QVERIFY(s.asConnector());
    GameWindow &f = *s.copy;
    QVERIFY(s.deliver("x\r"));
    QVERIFY(s.deliver("y\r")); // within the same flood: counted
    QCOMPARE(rec.conversions.messages, QStringList{"'x' is not a valid integer value"});
    const QString oneIgnored = QStringLiteral("Unreadable messages from the opponent ignored: 1");
    clock.advance(seams::PeerBoxGate::kQuietMs - 1);
    QVERIFY(!lines(control<TextBox>(f, "StatusLogView")).contains(oneIgnored));
    clock.advance(1);
    QVERIFY(lines(control<TextBox>(f, "StatusLogView")).contains(oneIgnored));

    // The reason a dropped copy is given still shows.
    QVERIFY(s.deliver("Hackers not welcome.\r"));
    QCOMPARE(rec.conversions.messages,
             (QStringList{"'x' is not a valid integer value", "'H' is not a valid integer value"}));
    clock.advance(seams::PeerBoxGate::kQuietMs); // nothing was counted, so no line comes
    QCOMPARE(lines(control<TextBox>(f, "StatusLogView")).count(oneIgnored), 1);
}

void FloodTest::aResetWhileThePeersBoxIsOpenIsLoggedNotBoxed()
{
    SoundRecorder sounds;
    Seat s;
    QVERIFY(s.asConnector());
    GameWindow &f = *s.copy;
    PlayerAtTheBoxes player(1500);
    // The peer resets while the player still reads the box its move caused.
    QTimer::singleShot(300, [&] { s.peer.abort(); });
    s.peer.send("x\r");
    QTRY_COMPARE_WITH_TIMEOUT(player.pressed, 1, 5000);
    QTRY_VERIFY_WITH_TIMEOUT(lines(control<TextBox>(f, "StatusLogView")).contains(QStringLiteral("Connection reset by peer.")), 5000);
    QCOMPARE(player.mostOpen, 1);
    QCOMPARE(player.pressed, 1);
    QCOMPARE(control<sockets::SocketComponent>(f, "Network")->connectedSocket(), -1);
    QVERIFY(shown(f, control<GlyphButton>(f, "ConnectButton"))); // the session is over; Connect is back
}

void FloodTest::theNextPeersUnreadableMoveWhileTheResetBoxIsOpenIsCountedNotBoxed()
{
    SoundRecorder sounds;
    Seat s;
    QVERIFY(s.asListener());
    GameWindow &f = *s.copy;
    PlayerAtTheBoxes player(200);
    ScriptedPeer next;
    bool nextSent = false;
    player.whileOpen = [&](const QString &text) {
        if (text == QLatin1String("Connection reset by peer.") && !nextSent)
            nextSent = joinVerified(f, next, s.port) && sendUnreadable(f, next);
    };
    FollowingClock clock;
    s.peer.abort();
    QTRY_VERIFY_WITH_TIMEOUT(nextSent && player.open == 0, 5000);
    QCOMPARE(player.mostOpen, 1);
    QCOMPARE(player.pressed, 1);
    clock.skip(seams::PeerBoxGate::kQuietMs);
    QTRY_VERIFY_WITH_TIMEOUT(lines(control<TextBox>(f, "StatusLogView")).contains(QStringLiteral("Unreadable messages from the opponent ignored: 1")),
                             3000);
    QCOMPARE(player.pressed, 1);
    QVERIFY(next.connected());
}

void FloodTest::peersThatKeepResettingWithJunkCostAtMostThreeBoxes()
{
    SoundRecorder sounds;
    auto copy = makeCopy();
    GameWindow &f = *copy;
    const quint16 port = becomeListener(f);
    QVERIFY(port != 0);
    PlayerAtTheBoxes player(100);
    for (int peer = 0; peer < 8; ++peer) {
        ScriptedPeer p;
        QVERIFY2(joinVerified(f, p, port), qPrintable(QStringLiteral("peer %1").arg(peer)));
        QVERIFY(sendUnreadable(f, p));
        p.abort();
        QVERIFY(waitUntil([&] { return f.core().rules().link == SessionLink::None && player.open == 0; }));
    }
    QCOMPARE(player.mostOpen, 1);
    QVERIFY2(player.pressed <= 3, qPrintable(QString::number(player.pressed)));
    QVERIFY(lines(control<TextBox>(f, "StatusLogView")).contains(QStringLiteral("Connection reset by peer.")));
}

QTEST_MAIN(FloodTest)
#include "tst_flood.moc"
