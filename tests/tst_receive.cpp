// What a copy does with a chunk that holds several messages: each message is
// handled by itself, in the order it came, and a chat line is only ever chat.
// A scripted peer sends the chunks; two real copies play the games.
#include "net/message_joiner.h"
#include "seams/clock.h"
#include "net/wire.h"
#include "sockets/socket_component.h"
#include "support/controls_of.h"
#include "support/copies.h"
#include "support/recorders.h"
#include "support/seat.h"
#include "support/sound_dir.h"
#include "support/views.h"

#include <QtTest>

#include <optional>

#include <sys/ioctl.h>

namespace {

const QByteArray kAnswer = wire::handshakeAnswer().toLatin1();

QByteArray move(int column, int row, int player)
{
    return moveLine(column, row, player);
}

// The board, top row first, with the given rows at the bottom (last = row 8).
QStringList board(const QStringList &bottomRows = {})
{
    QStringList rows(8 - int(bottomRows.size()), QStringLiteral("........"));
    return rows + bottomRows;
}

// Bytes that have arrived on a socket and wait to be read.
int pendingBytes(int socket)
{
    int count = 0;
    return ::ioctl(socket, FIONREAD, &count) == 0 ? count : -1;
}

// A whole board filled, player 2 first, without four in a line anywhere.
const QString kDrawnGame =
    QStringLiteral("4141121181121323223224243343353544545585565667677676686887877878");

} // namespace

class ReceiveTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void eachMessageOfAChunkIsHandledInTurn_data();
    void eachMessageOfAChunkIsHandledInTurn();
    void aBomblessConnectorPlaysAWholeGameWithoutBombsOnBothSides();
    void aDrawIsReportedWhenTheLastMoveAndCatsArriveTogether();

private:
    std::optional<SoundDir> m_sounds;
};

void ReceiveTest::initTestCase()
{
    // No sound files here: drops are silent and take no time.
    m_sounds.emplace();
    QVERIFY(m_sounds->isValid());
}

void ReceiveTest::eachMessageOfAChunkIsHandledInTurn_data()
{
    // role: "listener" (its peer is verified), "newcomer" (a listener whose
    // peer has not answered "VER" yet) or "connector". The status log is
    // emptied before the chunk; log is what the chunk wrote.
    QTest::addColumn<QString>("role");
    QTest::addColumn<QByteArray>("chunk");
    QTest::addColumn<QStringList>("board");
    QTest::addColumn<QString>("buttons");
    QTest::addColumn<int>("moves");
    QTest::addColumn<QStringList>("log");
    QTest::addColumn<QStringList>("chat");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QStringList>("boxes");
    QTest::addColumn<bool>("verified");
    QTest::addColumn<bool>("bombsShown");
    QTest::addColumn<bool>("playAgain");

    const QStringList none;
    const QStringList acknowledged{"Bombless game asked for, acknowledged."};
    const QStringList noColumn{"'' is not a valid integer value"};
    const QStringList peerAt48 = board({"...2...."});

    // The handshake answer and the bombless request, as a bombless connector sends them.
    QTest::newRow("answer then BOMBLESS: verified and bombless")
        << "newcomer" << kAnswer + "BOMBLESS\r" << board() << "hidden" << 0 << acknowledged << none << QByteArray()
        << none << true << false << false;
    QTest::newRow("BOMBLESS then answer: the same")
        << "newcomer" << "BOMBLESS\r" + kAnswer << board() << "hidden" << 0 << acknowledged << none << QByteArray()
        << none << true << false << false;
    QTest::newRow("VER then points: answered, and the points counted")
        << "connector" << QByteArray("VER\rpoints\r") << board() << "shown" << 0 << none << none << kAnswer << none
        << false << true << false;

    // Moves with what follows them.
    // (Two moves, or a move after CATS, in one chunk are moves out of turn: tst_turns.)
    QTest::newRow("a move then CATS: the move, then the draw ends the game")
        << "listener" << move(4, 8, 2) + "CATS\r" << peerAt48 << "hidden" << 1 << QStringList{"Cats Game!"} << none
        << QByteArray() << none << true << true << true;
    // (AGAIN in a game still in play, and a win line where this copy has no
    // four, are refused as moves out of turn: tst_core, tst_rematch.)
    QTest::newRow("CATS, AGAIN, then a move: the move lands on the fresh board")
        << "listener" << "CATS\rAGAIN\r" + move(4, 8, 2) << peerAt48 << "shown" << 1
        << QStringList{"Playing Again, get ready!"} << none << QByteArray() << none << true << true << false;
    QTest::newRow("a move then the peer's own Win: line: the move, then the error box")
        << "listener" << move(4, 8, 2) + "Win:Player 2 has won!\r" << peerAt48 << "shown" << 1 << none << none
        << QByteArray() << QStringList{"error: error"} << true << true << false;

    // Chat is chat, whatever it holds, and runs to the end of the chunk.
    QTest::newRow("chat containing VER")
        << "listener" << QByteArray("Chat<m> VERy nice") << board() << "hidden" << 0 << none
        << QStringList{"<m> VERy nice"} << QByteArray() << none << true << true << false;
    QTest::newRow("chat containing points")
        << "listener" << QByteArray("Chat<m> how many points do you have?") << board() << "hidden" << 0 << none
        << QStringList{"<m> how many points do you have?"} << QByteArray() << none << true << true << false;
    QTest::newRow("chat containing BOMBLESS")
        << "listener" << QByteArray("Chat<m> BOMBLESS, please") << board() << "hidden" << 0 << none
        << QStringList{"<m> BOMBLESS, please"} << QByteArray() << none << true << true << false;
    QTest::newRow("chat containing the handshake answer")
        << "newcomer" << "Chat<m> " + kAnswer.chopped(1) << board() << "hidden" << 0 << none
        << QStringList{"<m> " + QString::fromLatin1(kAnswer.chopped(1))} << QByteArray() << none << false << true
        << false;
    QTest::newRow("chat containing Bomb:")
        << "listener" << QByteArray("Chat<m> my Bomb:5 is coming") << board() << "hidden" << 0 << none
        << QStringList{"<m> my Bomb:5 is coming"} << QByteArray() << none << true << true << false;
    QTest::newRow("chat followed by nothing: the name alone")
        << "listener" << QByteArray("Chat<m>") << board() << "hidden" << 0 << none << QStringList{"<m>"}
        << QByteArray() << none << true << true << false;
    QTest::newRow("a move then chat holding every keyword")
        << "listener" << move(4, 8, 2) + "Chat<m> VER points BOMBLESS Bomb:3" << peerAt48 << "shown" << 1 << none
        << QStringList{"<m> VER points BOMBLESS Bomb:3"} << QByteArray() << none << true << true << false;

    // Pieces without CR, and CRs alone.
    QTest::newRow("CATS then a trailing digit: the draw, then a failed move")
        << "listener" << QByteArray("CATS\r4") << board() << "hidden" << 0 << QStringList{"Cats Game!"} << none
        << QByteArray() << noColumn << true << true << true;
    QTest::newRow("VER then half a move line: answered, then the half fails")
        << "listener" << QByteArray("VER\r4:8") << board() << "hidden" << 0 << none << none << kAnswer << noColumn
        << true << true << false;
    QTest::newRow("a CR alone: a failed move")
        << "listener" << QByteArray("\r") << board() << "hidden" << 0 << none << none << QByteArray() << noColumn
        << true << true << false;
    QTest::newRow("three CRs: three failed moves, one box")
        << "listener" << QByteArray("\r\r\r") << board() << "hidden" << 0 << none << none << QByteArray() << noColumn
        << true << true << false;
    QTest::newRow("a CR between a move and points: all three handled")
        << "listener" << move(4, 8, 2) + "\r" + "points\r" << peerAt48 << "shown" << 1
        << none << none << QByteArray() << noColumn << true << true << false;
    QTest::newRow("a column off the board and a failed move: one box")
        << "listener" << move(9, 8, 2) + "x\r" << board() << "hidden" << 0 << none << none << QByteArray()
        << QStringList{"error: error"} << true << true << false;
}

void ReceiveTest::eachMessageOfAChunkIsHandledInTurn()
{
    QFETCH(QString, role);
    QFETCH(QByteArray, chunk);
    QFETCH(QStringList, board);
    QFETCH(QString, buttons);
    QFETCH(int, moves);
    QFETCH(QStringList, log);
    QFETCH(QStringList, chat);
    QFETCH(QByteArray, reply);
    QFETCH(QStringList, boxes);
    QFETCH(bool, verified);
    QFETCH(bool, bombsShown);
    QFETCH(bool, playAgain);

    SeamRecorders rec;
    seams::ManualClock clock; // for a last piece's hold
    Seat s;
    if (role == QLatin1String("newcomer")) {
        s.port = becomeListener(*s.copy);
        QVERIFY(s.port != 0);
        QVERIFY(s.peer.connectTo(s.port));
        QVERIFY(s.peer.waitFor("VER\r"));
        s.peer.received.clear();
    } else {
        QVERIFY(s.asPlayer(role == QLatin1String("listener") ? 1 : 2));
    }
    GameWindow &f = *s.copy;
    control<TextBox>(f, "StatusLogView")->clear();
    const int pointsBefore = f.core().rules().peerPoints();

    QVERIFY(s.deliver(chunk));
    // A last piece without a CR waits its hold for the rest, then is handled alone.
    if (f.core().holdingPiece())
        clock.advance(wire::MessageJoiner::kHoldMs);
    const auto boxesShown = [&] { return rec.conversions.messages + rec.boxes.shown(); };
    QTRY_COMPARE_WITH_TIMEOUT(boxesShown(), boxes, 5000);
    QCOMPARE(boardRows(f), board);
    QVERIFY(discsShowTheBoard(f));
    QCOMPARE(columnButtons(f), buttons);
    QCOMPARE(f.core().rules().moveCount, moves);
    QCOMPARE(lines(control<TextBox>(f, "StatusLogView")), log);
    QCOMPARE(lines(control<TextBox>(f, "ChatLog")), chat);
    QStringList shownBoxes = rec.conversions.messages;
    shownBoxes << rec.boxes.shown();
    QCOMPARE(shownBoxes, boxes);
    QCOMPARE(f.core().rules().peerVerified, verified);
    QCOMPARE(shown(f, control<QGroupBox>(f, "BombsGroup")), bombsShown);
    QCOMPARE(shown(f, control<GlyphButton>(f, "PlayAgainButton")), playAgain);
    const int pointsGained = chunk.contains("points\r") ? 10000 : chunk.contains("Bomb:4") ? -5000 : 0;
    QCOMPARE(f.core().rules().peerPoints(), pointsBefore + pointsGained);
    QCOMPARE(f.core().rules().peerCount, role == QLatin1String("connector") ? 0 : 1);

    // "VER" as a closing round trip: anything the chunk made the copy send is in front.
    QVERIFY(s.deliver("VER\r"));
    QVERIFY(s.peer.waitForCount(int(reply.size() + kAnswer.size())));
    QCOMPARE(s.peer.received, reply + kAnswer);
    QVERIFY(s.peer.connected());
}

void ReceiveTest::aBomblessConnectorPlaysAWholeGameWithoutBombsOnBothSides()
{
    SeamRecorders rec;
    seams::ManualClock clock; // the listener's three seconds pass when the test says
    TwoCopies game;
    game.listener = makeCopy();
    game.connector = makeCopy();
    GameWindow &one = *game.listener;
    GameWindow &two = *game.connector;
    control<QCheckBox>(two, "BomblessBox")->click();
    QVERIFY(control<QCheckBox>(two, "BomblessBox")->isChecked());
    game.port = becomeListener(one);
    QVERIFY(game.port != 0);
    connectTo(two, game.port);

    QTRY_VERIFY_WITH_TIMEOUT(one.core().rules().peerVerified, 5000);
    const QString ack = QStringLiteral("Bombless game asked for, acknowledged.");
    auto *const statusLogView = control<TextBox>(one, "StatusLogView");
    QTRY_VERIFY_WITH_TIMEOUT(lines(statusLogView).contains(ack), 5000);
    // The listener's three seconds run out and the verified peer stays.
    clock.advance(GameCore::kHandshakeCheckMs);
    QVERIFY(!control<seams::OneShot>(one, "HandshakeTimer")->isActive());
    QVERIFY(!lines(statusLogView).contains(QStringLiteral("Incoming player discarded: hacking")));

    // Player 2 drops four into column 1, player 1 answers in column 2.
    QVERIFY(playMoves(two, one, QStringLiteral("1212121")));
    QTRY_VERIFY_WITH_TIMEOUT(lines(control<TextBox>(two, "StatusLogView")).contains(QStringLiteral("Player 2 has won!")), 5000);
    for (GameWindow *f : {&one, &two}) {
        QCOMPARE(f->core().rules().player2Wins, 1);
        QCOMPARE(f->core().rules().gamesPlayed, 1);
        QVERIFY(!shown(*f, control<QGroupBox>(*f, "BombsGroup")));
        QVERIFY(!shown(*f, control<ShapeWidget>(*f, "BombDisc1")));
        QVERIFY(shown(*f, control<GlyphButton>(*f, "PlayAgainButton")));
        QVERIFY(!lines(control<TextBox>(*f, "StatusLogView")).contains(QStringLiteral("The server has disconnected you.")));
    }
    QCOMPARE(boardRows(one), board({"2.......", "21......", "21......", "21......"}));
    QCOMPARE(boardRows(two), boardRows(one));

    // The next game is bombless as well.
    QVERIFY(pressShown(two, control<GlyphButton>(two, "PlayAgainButton")));
    QTRY_VERIFY_WITH_TIMEOUT(lines(statusLogView).contains(QStringLiteral("Playing Again, get ready!")), 5000);
    QVERIFY(playMoves(two, one, QStringLiteral("45")));
    for (GameWindow *f : {&one, &two})
        QVERIFY(!shown(*f, control<QGroupBox>(*f, "BombsGroup")));
    QVERIFY(rec.conversions.messages.isEmpty());
    QVERIFY(rec.boxes.boxes.empty());
}

void ReceiveTest::aDrawIsReportedWhenTheLastMoveAndCatsArriveTogether()
{
    SeamRecorders rec;
    TwoCopies game;
    QVERIFY(game.start());
    GameWindow &one = *game.listener;
    GameWindow &two = *game.connector;
    for (GameWindow *f : {&one, &two})
        control<QCheckBox>(*f, "SoundBox")->click(); // sound off: nothing comes between the move line and "CATS"
    QVERIFY(!one.core().rules().soundOn);

    // The last move is player 1's; hold its two lines back until both are on the wire.
    QVERIFY(playMoves(two, one, kDrawnGame.left(63)));
    auto *const network = control<sockets::SocketComponent>(two, "Network");
    const auto handled = network->onDataAvailable;
    QStringList chunks;
    network->onDataAvailable = [&](int) { chunks << QString(); };
    QVERIFY(pressShown(one, columnButton(one, kDrawnGame.back().digitValue())));
    QTRY_COMPARE_WITH_TIMEOUT(chunks.size(), 1, 5000);
    const int socket = network->connectedSocket();
    const int bothLines = int(move(1, 1, 1).size() + wire::drawLine().size());
    QVERIFY(waitUntil([&] { return pendingBytes(socket) >= bothLines; }));
    network->onDataAvailable = handled;
    handled(socket);

    QCOMPARE(two.core().rules().moveCount, 64);
    QVERIFY(lines(control<TextBox>(two, "StatusLogView")).contains(QStringLiteral("Cats Game!")));
    QVERIFY(lines(control<TextBox>(one, "StatusLogView")).contains(QStringLiteral("Cats game!")));
    for (GameWindow *f : {&one, &two}) {
        QVERIFY(!boardRows(*f).join(QString()).contains(QLatin1Char('.')));
        QVERIFY(discsShowTheBoard(*f));
        QCOMPARE(f->core().rules().gamesPlayed, 0);
        QVERIFY(shown(*f, control<GlyphButton>(*f, "PlayAgainButton")));
    }
    QCOMPARE(boardRows(one), boardRows(two));
    QVERIFY(rec.boxes.shown().isEmpty());
    QVERIFY(rec.conversions.messages.isEmpty());
}

QTEST_MAIN(ReceiveTest)
#include "tst_receive.moc"
