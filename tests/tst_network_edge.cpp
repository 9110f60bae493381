// Where the network meets the game core: the socket component's error
// numbers become the kinds of failure the core tells apart, and each kind,
// in each state of a session, shows its own box and log line.
#include "core/game_core.h"
#include "edge/network_failure.h"
#include "edge/socket_connection.h"
#include "loopback/loopback_socket.h"
#include "sockets/socket_component.h"
#include "support/fake_connection.h"
#include "support/recorders.h"

#include <QtTest>

#include <sys/socket.h>
#include <unistd.h>

using core::FailureKind;
// QtTest carries row values in a QVariant, so a table column of this type needs the declaration.
// The macro specializes a template and must stand at global scope, outside the unnamed namespace
// below.
Q_DECLARE_METATYPE(core::FailureKind)

namespace {
// Expected boxes are this prefix and a sentence in one string, so the doubled colon and the
// trailing space are part of what is compared.
const QString kBoxTitle = QStringLiteral("Error in connection:: ");
} // namespace

// The tests climb in layers: the mapping from number to kind by itself, then the core over a fake
// network, then the core over real loopback sockets. The last one returns to the fake to check
// which ports are asked for.
class NetworkEdgeTest : public QObject {
    Q_OBJECT
private slots:
    // QtTest calls the slot ending in _data first, then runs the slot of the same name once for
    // every row it made, so the two names must stay in step.
    void eachSocketErrorIsAKindOfFailureWithItsText_data();
    void eachSocketErrorIsAKindOfFailureWithItsText();
    void eachFailureShowsItsBoxAndLogLineInEachStateOfASession_data();
    void eachFailureShowsItsBoxAndLogLineInEachStateOfASession();
    void theSocketComponentsFailuresReachTheCoreAsTheirKinds();
    void aGameWithAProgramOnThisMachineTakesItsOwnPortAndLeavesTheGamesAlone();
};

void NetworkEdgeTest::eachSocketErrorIsAKindOfFailureWithItsText_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("text");
    QTest::addColumn<FailureKind>("kind");
    // The text comes from the component itself, so these rows follow its wording if that changes;
    // what they pin down is the kind.
    const auto row = [](const char *name, int code, FailureKind kind) {
        QTest::newRow(name) << code << sockets::SocketComponent::errorText(code) << kind;
    };
    row("refused", 10061, FailureKind::Refused);
    row("reset", 10054, FailureKind::Reset);
    row("aborted", 10053, FailureKind::Aborted);
    row("timed out", 10060, FailureKind::TimedOut);
    // The same number as the row above with other words: the kind must still be TimedOut, and the
    // words must come through unchanged.
    QTest::newRow("a blocking call timed out") << 10060 << QStringLiteral("Blocking call timed out") << FailureKind::TimedOut;
    row("would block", 10035, FailureKind::WouldBlock);
    row("no buffer space", 10055, FailureKind::NoBufferSpace);
    row("no descriptor left", 10024, FailureKind::NoDescriptor);
    // From here on the numbers have no kind of their own and fall to Other, where the text alone
    // tells them apart.
    row("address in use", 10048, FailureKind::Other);
    row("not a socket", 10038, FailureKind::Other);
    row("host unreachable", 10065, FailureKind::Other);
    row("an errno the service has no number for", 121, FailureKind::Other);
}

void NetworkEdgeTest::eachSocketErrorIsAKindOfFailureWithItsText()
{
    QFETCH(int, code);
    QFETCH(QString, text);
    QFETCH(FailureKind, kind);
    const core::NetworkFailure failure = edge::failureOf(code, text);
    QCOMPARE(failure.kind, kind);
    QCOMPARE(failure.text, text);
}

// The core reads the kind, never the words: each row's text is only quoted.
void NetworkEdgeTest::eachFailureShowsItsBoxAndLogLineInEachStateOfASession_data()
{
    QTest::addColumn<QString>("state");
    QTest::addColumn<FailureKind>("kind");
    QTest::addColumn<QString>("text");
    // Empty means nothing is logged, which holds because reading past the end of the log gives an
    // empty string.
    QTest::addColumn<QString>("line"); // the first line it logs, if any
    QTest::addColumn<QStringList>("boxes");
    QTest::addColumn<bool>("ends");
    const QStringList none;
    const QStringList refusedBox{kBoxTitle + "Connection refused."};
    const QStringList resetBox{kBoxTitle + "Connection reset by peer."};
    const QStringList timedOutBox{kBoxTitle + "Connection timed out."};

    // The answer to the player's Connect.
    QTest::newRow("connecting, refused") << "connecting" << FailureKind::Refused << "Connection refused" << ""
                                         << refusedBox << true;
    // While connecting, a refusal is answered by a box and no line; the other failures that end
    // the attempt give a line and no box.
    QTest::newRow("connecting, reset") << "connecting" << FailureKind::Reset << "Connection reset by peer"
                                       << "Could not connect: Connection reset by peer." << none << true;
    QTest::newRow("connecting, timed out") << "connecting" << FailureKind::TimedOut << "Connection timed out"
                                           << "Could not connect: Connection timed out." << none << true;
    QTest::newRow("connecting, no route") << "connecting" << FailureKind::Other << "No route to host"
                                          << "Could not connect: No route to host." << none << true;
    // Would block is no failure to the core: no line, no box, and the socket stays open. The row
    // for a game in play expects the same.
    QTest::newRow("connecting, would block") << "connecting" << FailureKind::WouldBlock << "Operation would block" << ""
                                             << none << false;
    // A game in play, on either side.
    QTest::newRow("joiner playing, reset") << "joiner playing" << FailureKind::Reset << "Connection reset by peer"
                                           << "Connection lost: Connection reset by peer." << resetBox << true;
    QTest::newRow("listener playing, reset") << "listener playing" << FailureKind::Reset << "Connection reset by peer"
                                             << "Connection lost: Connection reset by peer." << resetBox << true;
    QTest::newRow("joiner playing, timed out") << "joiner playing" << FailureKind::TimedOut << "Connection timed out"
                                               << "Connection lost: Connection timed out." << timedOutBox << true;
    // Line and box part ways here: the line quotes the text as given, while the box has the fixed
    // sentence for TimedOut.
    QTest::newRow("listener playing, a blocking call timed out")
        << "listener playing" << FailureKind::TimedOut << "Blocking call timed out"
        << "Connection lost: Blocking call timed out." << timedOutBox << true;
    QTest::newRow("joiner playing, aborted") << "joiner playing" << FailureKind::Aborted << "Software caused connection abort"
                                             << "Connection lost: Software caused connection abort." << none << true;
    QTest::newRow("listener playing, send queue full")
        << "listener playing" << FailureKind::NoBufferSpace << "No buffer space available"
        << "Connection lost: No buffer space available." << none << true;
    // The refused box belongs to an attempt to connect. In play the same kind is logged as a lost
    // connection, without a box.
    QTest::newRow("joiner playing, refused: no Connect to answer")
        << "joiner playing" << FailureKind::Refused << "Connection refused" << "Connection lost: Connection refused." << none
        << true;
    QTest::newRow("joiner playing, would block") << "joiner playing" << FailureKind::WouldBlock << "Operation would block"
                                                 << "" << none << false;
    // A joiner that has not answered "VER" yet is no game to lose.
    QTest::newRow("waiting for the answer, reset") << "waiting for the answer" << FailureKind::Reset << "Connection reset by peer"
                                                   << "Connection lost: Connection reset by peer." << none << true;
    // The same kind and text bring up a box in play; here the line is all that shows.
    QTest::newRow("waiting for the answer, timed out")
        << "waiting for the answer" << FailureKind::TimedOut << "Connection timed out"
        << "Connection lost: Connection timed out." << none << true;
}

void NetworkEdgeTest::eachFailureShowsItsBoxAndLogLineInEachStateOfASession()
{
    QFETCH(QString, state);
    QFETCH(FailureKind, kind);
    QFETCH(QString, text);
    QFETCH(QString, line);
    QFETCH(QStringList, boxes);
    QFETCH(bool, ends);
    MessageBoxRecorder shown;
    CorePair pair;
    if (state == QLatin1String("connecting")) {
        pair.joiner->connectTo(QStringLiteral("192.0.2.1"));
    } else if (state == QLatin1String("waiting for the answer")) {
        // The listener takes a waiting joiner but the handshake goes no further, so a socket is
        // open with no game on it.
        pair.listener->setListening(true);
        pair.listener->joinerWaiting(0);
    } else {
        pair.connect();
        pair.play({1}, {2});
    }
    // The whole "or" is the condition of the choice. "connecting" and "joiner playing" pick the
    // joiner; "listener playing" and "waiting for the answer" pick the listener.
    CoreCopy &copy = state.startsWith(QLatin1String("joiner")) || state == QLatin1String("connecting") ? pair.joiner : pair.listener;
    // Read before the failure, since a failure that ends the connection sets it to -1. The check
    // below also proves that the setup really opened a socket.
    const int socket = copy.net.open;
    QVERIFY(socket >= 0);
    // Setting up the state may log lines of its own; counting them first lets the comparison start
    // at the first line the failure adds.
    const qsizetype logged = copy.log.size();

    copy->connectionFailed(socket, {kind, text});

    QCOMPARE(copy.log.mid(logged).value(0), line);
    QCOMPARE(shown.shown(), boxes);
    QCOMPARE(copy.net.open == -1, ends);
    // A would-block leaves a session live in play, but while connecting there is none yet,
    // although the socket is still open.
    QCOMPARE(copy->rules().sessionLive(), !ends && state != QLatin1String("connecting"));
}

// The real component under the real adapter: a refused connect over
// loopback is the box that answers Connect, and a peer's reset in play the
// reset box, with no word matched on the way.
void NetworkEdgeTest::theSocketComponentsFailuresReachTheCoreAsTheirKinds()
{
    MessageBoxRecorder shown;
    sockets::SocketComponent sockets;
    GameCore core;
    edge::SocketConnection connection(sockets, core);
    QStringList log;
    connect(&core, &GameCore::statusLine, this, [&log](const QString &line) { log << line; });

    const int held = loopback::boundSocket(); // a port nobody listens on while it is held
    QVERIFY(held >= 0);
    core.connectTo(QStringLiteral("127.0.0.1"), QString::number(loopback::boundPort(held)));
    // Real sockets answer through the event loop, so the test polls for up to five seconds instead
    // of comparing at once.
    QTRY_COMPARE_WITH_TIMEOUT(shown.shown(), QStringList{kBoxTitle + "Connection refused."}, 5000);
    ::close(held);
    // The whole list of boxes is compared again below, so the refused box must be gone by then.
    shown.clear();

    quint16 port = 0;
    const int listener = loopback::listenOn(&port, 1);
    QVERIFY(listener >= 0);
    core.connectTo(QStringLiteral("127.0.0.1"), QString::number(port));
    QTRY_VERIFY_WITH_TIMEOUT(log.contains(QStringLiteral("Online with host.")), 5000);
    // The system completes the connection in the listener's backlog, so the core can report being
    // online before this call, and the call finds a connection already queued.
    const int accepted = ::accept(listener, nullptr, nullptr);
    QVERIFY(accepted >= 0);
    loopback::resetClose(accepted);
    QTRY_COMPARE_WITH_TIMEOUT(shown.shown(), QStringList{kBoxTitle + "Connection reset by peer."}, 5000);
    // No waiting here: the line must already be logged by the time the box has been seen.
    QVERIFY(log.contains(QStringLiteral("Connection lost: Connection reset by peer.")));
    ::close(listener);
}

// The computer the window starts is played on a port of its own, whichever
// side listens; the game's port stays what the command line made it.
void NetworkEdgeTest::aGameWithAProgramOnThisMachineTakesItsOwnPortAndLeavesTheGamesAlone()
{
    // The game's port as a command line gives it; nothing binds it, the network is the fake.
    const QString gamePort = QStringLiteral("45031");
    CoreCopy copy;
    copy->setPort(gamePort);
    copy->setListening(true);
    QCOMPARE(copy->listenOnThisMachine(), quint16(40000));
    // The order matters: listening on the game's port is given up before the local one is opened.
    // Port 0 leaves the choice of number to the system, and the fake answers 40000.
    QCOMPARE(copy.net.actions, (QStringList{"listen " + gamePort, "stop listening", "listen 0 on this machine"}));
    QCOMPARE(copy.log.last(), QStringLiteral("Waiting for a player on port 40000"));
    QCOMPARE(copy->port(), gamePort);

    CoreCopy joiner;
    joiner->setPort(gamePort);
    // The port given with the address serves this one connection; the port set before must read
    // back unchanged.
    joiner->connectTo(QStringLiteral("127.0.0.1"), QStringLiteral("40001"));
    QCOMPARE(joiner.net.actions, QStringList{"connect 127.0.0.1:40001"});
    QCOMPARE(joiner->port(), gamePort);

    CoreCopy refused;
    refused.net.listenError = QStringLiteral("Address already in use");
    // Zero is the answer when listening fails. The log line names the port that was asked for,
    // which is also 0.
    QCOMPARE(refused->listenOnThisMachine(), quint16(0));
    QCOMPARE(refused.log, QStringList{"Could not listen on port 0: Address already in use"});
}

// A guiless main makes a core application without a window system, so the test can run where there
// is no display.
QTEST_GUILESS_MAIN(NetworkEdgeTest)
#include "tst_network_edge.moc"
