// What a copy does with whatever its peer sends: a scripted peer on the game
// loopback sends what no copy of the game would, and checks the bytes that
// come back.
#include "seams/clock.h"
#include "net/wire.h"
#include "net/receive_length.h"
#include "support/controls_of.h"
#include "support/recorders.h"
#include "support/seat.h"
#include "support/sound_dir.h"
#include "support/views.h"
#include "support/positions.h"

#include <QElapsedTimer>
#include <QtTest>

#include <optional>

namespace {

// Kept as Latin-1 bytes because the tests compare it with what arrives on the socket, byte for
// byte.
const QByteArray kAnswer = wire::handshakeAnswer().toLatin1();
// Column 4, row 8, player 2. Row 8 is the bottom row, so on an empty board this move is legal.
const QByteArray kMoveLine48 = QByteArrayLiteral("4:8,2[redraw|Show\r");

// Counts whole lines equal to the text, not lines that merely contain it. The cast gives QCOMPARE
// two operands of type int, since it does not mix types.
int occurrences(const TextBox *log, const QString &line)
{
    return int(lines(log).count(line));
}

} // namespace

// Qt Test runs the private slots as tests, with initTestCase() once before them. A slot ending in
// _data fills a table, and the slot of the same name without that ending then runs once for each
// row. The test functions share only the sound directory: each builds its own recorders and seat,
// so no game state passes from one test or row to the next.
class DispatcherTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void aPeerThatNeverAnswersIsDroppedAfterThreeSeconds();
    void aSecondConnectionWhileOneIsPlayingIsLoggedOnceAndNeverRead();
    void theVersionQueryIsAnsweredByteForByte_data();
    void theVersionQueryIsAnsweredByteForByte();
    void anIllegalMoveIsRefusedAndThePeerReset_data();
    void anIllegalMoveIsRefusedAndThePeerReset();
    void anyChunkLeavesTheStateItsHandlingSays_data();
    void anyChunkLeavesTheStateItsHandlingSays();
    void thePointsLineTakesTheFormOfTheMessage_data();
    void thePointsLineTakesTheFormOfTheMessage();
    void aWinAnnouncementBooksTheWinForThePlayerItNames_data();
    void aWinAnnouncementBooksTheWinForThePlayerItNames();
    void anyOtherWinLineIsUnreadableAndNoResult_data();
    void anyOtherWinLineIsUnreadableAndNoResult();
    void aQuitResetsSilentlyAndFreesThePlace();
    void peerTextIsShownLiterallyNeverAsMarkup();

private:
    // Empty until initTestCase() fills it. As a member it lives as long as the test object, and so
    // through all the test functions.
    std::optional<SoundDir> m_sounds;
};

void DispatcherTest::initTestCase()
{
    // No sound files here: a bomb logs the missing missile.wav, a drop is silent.
    m_sounds.emplace();
    // If a check fails in initTestCase(), Qt Test runs none of the test functions.
    QVERIFY(m_sounds->isValid());
}

// The three seconds on the hand-moved clock; their bounds are the core's
// (tst_core), here what a silent joiner meets over the wire.
void DispatcherTest::aPeerThatNeverAnswersIsDroppedAfterThreeSeconds()
{
    // Locals are destroyed in reverse order, so declaring the recorders and the clock before the
    // seat makes them outlive the copy that reports to them.
    SeamRecorders rec;
    seams::ManualClock clock;
    Seat s;
    QVERIFY(s.asListener());
    // The first peer answered and left; its answer must not count for the next one.
    s.peer.send("QUIT\r");
    // The copy handles QUIT in its event loop, some time after the send. Until the count is back
    // to 0 the place is taken, and a new connection would be turned away as one player too many.
    QTRY_COMPARE_WITH_TIMEOUT(s.copy->core().rules().peerCount, 0, 5000);

    ScriptedPeer silent;
    QVERIFY(silent.connectTo(s.port));
    // The copy's VER shows that it has taken the connection. Moving the clock before that could
    // spend the time before the wait has begun.
    QVERIFY(silent.waitFor("VER\r"));
    // The two steps pin the limit from both sides: with three seconds, the peer is still there at
    // 2999 ms and gone at 3000 ms.
    clock.advance(GameCore::kHandshakeCheckMs - 1);
    // The 50 ms are real time, not the manual clock's. They give a premature close the chance to
    // arrive, since its absence can only be seen by waiting.
    QVERIFY(!silent.waitDisconnected(50));
    clock.advance(1);
    QVERIFY(silent.waitDisconnected(5000));
    QVERIFY(silent.wasReset());
    // The parting line may be lost to the immediate close.
    QVERIFY2(silent.received == "VER\r" || silent.received == "VER\rWINDOZ HACKERZ ARE ELITE MUH BRO\r",
             silent.received.constData());
    QCOMPARE(occurrences(control<TextBox>(*s.copy, "StatusLogView"), QStringLiteral("Incoming player discarded: hacking")), 1);
    QCOMPARE(s.copy->core().rules().peerCount, 0);
    // A timer left running could strike the next peer before its own three seconds are over.
    QVERIFY(!control<seams::OneShot>(*s.copy, "HandshakeTimer")->isActive());
    // isVisibleTo() asks whether the log would show if the window did, so the result does not
    // depend on the window being on screen.
    QVERIFY(control<TextBox>(*s.copy, "ChatLog")->isVisibleTo(s.copy.get()));
    QVERIFY(rec.boxes.shown().isEmpty());

    ScriptedPeer next;
    QVERIFY(next.connectTo(s.port));
    QVERIFY(next.waitFor("VER\r"));
    // One line for each of the three peers in turn: the first, the silent one and this one. The
    // silent one counts too, because the line is logged on connecting, not on a good handshake.
    QCOMPARE(occurrences(control<TextBox>(*s.copy, "StatusLogView"), QStringLiteral("Session Accepted, online.")), 3);
    QCOMPARE(s.copy->core().rules().peerCount, 1);
}

// Turns away two connections while the seat's peer holds the place, then checks that neither left
// a trace beyond its one log line.
void DispatcherTest::aSecondConnectionWhileOneIsPlayingIsLoggedOnceAndNeverRead()
{
    SeamRecorders rec;
    Seat s;
    QVERIFY(s.asListener());
    const QString discarded = QStringLiteral("Incoming connection Discarded, too many players.");

    ScriptedPeer second;
    QVERIFY(second.connectTo(s.port)); // turned away: accepted and closed at once
    auto *const statusLogView = control<TextBox>(*s.copy, "StatusLogView");
    QTRY_COMPARE_WITH_TIMEOUT(occurrences(statusLogView, discarded), 1, 5000);
    // A move that would be legal on the empty board. Had the copy read it, the move count and the
    // board checked below would differ.
    second.send(kMoveLine48);
    // The third connection comes only after the second has been logged, so the log must go from
    // one line to exactly two: one per refused connection.
    ScriptedPeer third;
    QVERIFY(third.connectTo(s.port));
    QVERIFY(second.waitDisconnected());
    QVERIFY(third.waitDisconnected());

    // A round trip with the playing peer: by now anything else would have shown.
    QVERIFY(s.deliver("VER\r"));
    QVERIFY(s.peer.waitFor(kAnswer));
    QCOMPARE(occurrences(statusLogView, discarded), 2);
    QCOMPARE(occurrences(statusLogView, QStringLiteral("Session Accepted, online.")), 1);
    // Not even the opening VER goes to a connection that is turned away.
    QVERIFY(second.received.isEmpty());
    QVERIFY(third.received.isEmpty());
    QCOMPARE(s.copy->core().rules().peerCount, 1);
    QCOMPARE(s.copy->core().rules().moveCount, 0);
    QCOMPARE(boardRows(*s.copy), QStringList(8, QStringLiteral("........")));
}

// The reply column holds only what the chunk itself brings about. The test adds the reply to its
// own closing VER.
void DispatcherTest::theVersionQueryIsAnsweredByteForByte_data()
{
    QTest::addColumn<bool>("listening");
    QTest::addColumn<bool>("bombless");
    QTest::addColumn<QByteArray>("chunk");
    QTest::addColumn<QByteArray>("reply");

    QTest::newRow("connector answers VER") << false << false << QByteArray("VER\r") << kAnswer;
    QTest::newRow("bombless connector answers and asks")
        << false << true << QByteArray("VER\r") << kAnswer + "BOMBLESS\r";
    QTest::newRow("listener answers a VER of its own peer") << true << false << QByteArray("VER\r") << kAnswer;
    QTest::newRow("bombless listener asks on the answer") << true << true << kAnswer << QByteArray("BOMBLESS\r");
    // With an empty reply, waiting for 0 bytes proves nothing. The silence is shown by the closing
    // VER, whose answer must then be the first thing received.
    QTest::newRow("plain listener says nothing on the answer") << true << false << kAnswer << QByteArray();
    QTest::newRow("the answer and VER in one chunk: each answered")
        << true << false << kAnswer + "VER\r" << kAnswer;
    // The answer brings BOMBLESS, then VER brings the answer and a second BOMBLESS. Handling the
    // two lines in the other order would give the same pieces in a different sequence and fail the
    // comparison.
    QTest::newRow("bombless listener: the answer and VER in one chunk, in order")
        << true << true << kAnswer + "VER\r" << "BOMBLESS\r" + kAnswer + "BOMBLESS\r";
}

void DispatcherTest::theVersionQueryIsAnsweredByteForByte()
{
    QFETCH(bool, listening);
    QFETCH(bool, bombless);
    QFETCH(QByteArray, chunk);
    QFETCH(QByteArray, reply);

    SeamRecorders rec;
    Seat s;
    // Player 1 is the listening copy and player 2 the connecting one, here and in the other tests
    // that call asPlayer().
    QVERIFY(s.asPlayer(listening ? 1 : 2));
    if (bombless)
        control<QCheckBox>(*s.copy, "BomblessBox")->click(); // read when the message comes, not before
    // Drops what came in while the seat was set up, so that the final comparison starts at the
    // first byte of the reply.
    s.peer.received.clear();
    QVERIFY(s.deliver(chunk));
    QVERIFY(s.peer.waitForCount(int(reply.size())));
    // A closing "VER": its answer comes after anything the chunk made the copy send.
    QVERIFY(s.deliver("VER\r"));
    // The closing VER is itself a version query, so a bombless copy adds BOMBLESS to it as well.
    // For the bombless connector the whole is answer, BOMBLESS, answer, BOMBLESS.
    const QByteArray expected = reply + kAnswer + (bombless ? QByteArray("BOMBLESS\r") : QByteArray());
    QVERIFY(s.peer.waitForCount(int(expected.size())));
    QCOMPARE(s.peer.received, expected);
}

void DispatcherTest::anIllegalMoveIsRefusedAndThePeerReset_data()
{
    QTest::addColumn<bool>("listening");
    QTest::addColumn<QByteArray>("first");   // a legal move, or nothing
    QTest::addColumn<QByteArray>("illegal");
    QTest::addColumn<int>("peerCount");
    // What the column buttons show after the reset. The connector makes the first move of a game,
    // so its buttons are shown on the fresh board while the listener's stay hidden.
    QTest::addColumn<QString>("buttons");

    QTest::newRow("listener: the same cell twice")
        << true << kMoveLine48 << kMoveLine48 << 0 << QStringLiteral("hidden");
    // Row 7 of column 7 while row 8 below it is still empty. Column and row are both in range, so
    // the line is readable and only the rules of the game refuse it.
    QTest::newRow("connector: a disc hanging over an empty cell")
        << false << QByteArray() << QByteArray("7:7,1[redraw|Show\r") << 0 << QStringLiteral("shown");
}

// Sends a well-formed move that breaks the rules, then checks that the connection is reset and
// that board, bombs and buttons are back at the start of a game.
void DispatcherTest::anIllegalMoveIsRefusedAndThePeerReset()
{
    QFETCH(bool, listening);
    QFETCH(QByteArray, first);
    QFETCH(QByteArray, illegal);
    QFETCH(int, peerCount);
    QFETCH(QString, buttons);

    SeamRecorders rec;
    Seat s;
    QVERIFY(s.asPlayer(listening ? 1 : 2));
    s.peer.received.clear();
    if (!first.isEmpty()) {
        QVERIFY(s.deliver(first));
        QCOMPARE(s.copy->core().rules().cell(4, 8), listening ? Cell::Player2 : Cell::Player1);
    }
    // A bomb spent in this game: the session's end gives the next one fresh bombs.
    QTest::mousePress(control<ShapeWidget>(*s.copy, "BombDisc1"), Qt::LeftButton);
    control<GlyphButton>(*s.copy, "BombOkButton")->click();
    // Taken after the bomb, so that lines the bomb may have logged are not mistaken for part of
    // the refusal.
    const QStringList logBefore = lines(control<TextBox>(*s.copy, "StatusLogView"));
    const int movesBefore = s.copy->core().rules().moveCount;
    s.peer.send(illegal);
    QVERIFY(s.peer.waitDisconnected());
    QVERIFY(s.peer.wasReset());
    // The refusal line may be lost to the abortive close.
    QVERIFY2(s.peer.received.isEmpty() || s.peer.received == "Hackers not welcome.\r", s.peer.received.constData());

    GameWindow &f = *s.copy;
    // Compares the whole log, so the session's end must add exactly its own lines and nothing in
    // between.
    QCOMPARE(lines(control<TextBox>(f, "StatusLogView")),
             logBefore + sessionEndLines(f, "The player who we connected to was found to be a hacker, discarded."));
    QCOMPARE(boardRows(f), QStringList(8, QStringLiteral("........")));
    QVERIFY(discsShowTheBoard(f));
    // isHidden() is true only for a widget that was itself hidden, so the check holds whether or
    // not the window is on screen.
    for (const char *bomb : {"BombDisc1", "BombDisc2", "BombDisc3"})
        QVERIFY2(!control<ShapeWidget>(f, bomb)->isHidden(), bomb);
    QCOMPARE(control<QLabel>(f, "BombsLabel")->text(), QStringLiteral("Bombs left: 3"));
    QCOMPARE(f.core().rules().peerCount, peerCount);
    // The session's end empties the board but leaves this count standing.
    QCOMPARE(f.core().rules().moveCount, movesBefore); // refused before it counts
    QCOMPARE(columnButtons(f), buttons);
    QVERIFY(!control<GlyphButton>(f, "PlayAgainButton")->isVisibleTo(&f));
    // A game broken off by a refusal is not booked as played.
    QCOMPARE(f.core().rules().gamesPlayed, 0);
    // No failed number conversion either: the line was read in full and then refused.
    QVERIFY(rec.conversions.messages.isEmpty());
}

void DispatcherTest::anyChunkLeavesTheStateItsHandlingSays_data()
{
    // Every row starts from a listening copy whose peer dropped in column 4
    // and which answered in column 5; its column buttons are hidden.
    QTest::addColumn<QByteArray>("chunk");
    // Eight strings from the top row to the bottom, one character per column. In the start board
    // "...21..." is row 8, with player 2 in column 4 and player 1 in column 5.
    QTest::addColumn<QStringList>("board");
    QTest::addColumn<QString>("buttons");
    QTest::addColumn<int>("moveCount");
    QTest::addColumn<QStringList>("conversions");
    QTest::addColumn<QStringList>("boxes");
    // Only the lines the chunk adds; what the two opening moves logged is cut off before
    // comparing.
    QTest::addColumn<QStringList>("logged");
    QTest::addColumn<QString>("pointsLine");
    QTest::addColumn<QByteArray>("reply");

    const QStringList start{"........", "........", "........", "........",
                            "........", "........", "........", "...21..."};
    const QString noPoints = QStringLiteral("Player 1's points: 0 --------------- Player 2's points: 0");
    // Builds the one conversion message a row expects, with the text that failed between the
    // quotes. An empty QString stands for a number that was missing altogether.
    const auto notAnInteger = [](const QString &text) {
        return QStringList{QStringLiteral("'%1' is not a valid integer value").arg(text)};
    };
    const QStringList none;

    // The component's text ends at the first NUL, so a NUL in front is how a
    // peer hands the dispatcher an empty chunk.
    QTest::newRow("a lone NUL is an empty chunk: a move whose column is empty")
        << QByteArray(1, '\0') << start << "hidden" << 2 << notAnInteger(QString()) << none << none << noPoints
        << QByteArray();
    // The length 19 is passed because QByteArray would otherwise stop at the NUL and drop the rest
    // of the literal. The chunk must reach the copy with the NUL inside it.
    QTest::newRow("a NUL cuts the chunk before its CR: the row goes with it")
        << QByteArray("4:7\0,2[redraw|Show\r", 19) << start << "hidden" << 2 << notAnInteger(QString()) << none
        << none << noPoints << QByteArray();

    QByteArray noise;
    // A fixed seed gives the same noise on every run, so a failure can be repeated.
    quint32 seed = 20261222;
    for (int i = 0; i < wire::kReceiveLength; ++i) {
        // Unsigned arithmetic wraps at 32 bits by definition, so the sequence is the same on every
        // platform.
        seed = seed * 1103515245u + 12345u;
        // The shift binds before the mask: bits 16 to 22 of the seed give the low seven bits, and
        // 0x80 sets the top one. A value of 0x35 becomes 0xb5. The result lies in 0x80 to 0xff, so
        // the noise holds no CR and no NUL either.
        noise += char(0x80 | (seed >> 16 & 0x7f)); // high bytes: no digit, no keyword
    }
    // The message quotes only the first byte. The uchar cast keeps a byte such as 0xb5 from
    // turning negative where char is signed, so it maps to the Latin-1 character of the same
    // value.
    QTest::newRow("8192 bytes of noise: one failed move")
        << noise << start << "hidden" << 2 << notAnInteger(QString(QChar(uchar(noise[0])))) << none << none
        << noPoints << QByteArray();

    QTest::newRow("Bomb: without its digit")
        << QByteArray("Bomb:") << start << "hidden" << 2 << notAnInteger(QString()) << none << none << noPoints
        << QByteArray();
    // 9 is a valid integer, so no conversion fails. It is outside the columns 1 to 8, and that
    // ends in the error box instead.
    QTest::newRow("Bomb:9 is unreadable: it changes nothing, the turn stays")
        << QByteArray("Bomb:9\r") << start << "hidden" << 2 << none << QStringList{"error: error"} << none
        << noPoints << QByteArray();
    // The bomb uses up the peer's turn, so the buttons appear, yet the move count stays at 2.
    // Player 2 threw it and pays 5000 points.
    QTest::newRow("Bomb:4 clears column 4 only")
        << QByteArray("Bomb:4\r")
        << QStringList{"........", "........", "........", "........",
                       "........", "........", "........", "....1..."}
        << "shown" << 2 << none << none << QStringList{"'missile.wav' does not exist!", "Column: 4 was just nuked!"}
        << QStringLiteral("Player 1's poins: 0 --------------- Player 2's points: -5000") << QByteArray();
    QTest::newRow("column 9: the error box")
        << QByteArray("9:8,2[redraw|Show\r") << start << "hidden" << 2 << none << QStringList{"error: error"} << none
        << noPoints << QByteArray();
    QTest::newRow("column 0 row 0: the error box")
        << QByteArray("0:0,2[redraw|Show\r") << start << "hidden" << 2 << none << QStringList{"error: error"} << none
        << noPoints << QByteArray();
    QTest::newRow("row 9 in a good column: the error box")
        << QByteArray("4:9,2[redraw|Show\r") << start << "hidden" << 2 << none << QStringList{"error: error"} << none << noPoints
        << QByteArray();
    QTest::newRow("row 0 in a good column: the error box")
        << QByteArray("4:0,2[redraw|Show\r") << start << "hidden" << 2 << none << QStringList{"error: error"} << none << noPoints
        << QByteArray();
    // The move raises the count to 3 and puts a 2 in row 7 of column 4. It would hand the turn to
    // this copy, but the draw behind it ends the game, so the buttons stay hidden.
    QTest::newRow("a move and CATS in one chunk: the move, then the draw ends the game")
        << QByteArray("4:7,2[redraw|Show\rCATS\r")
        << QStringList{"........", "........", "........", "........",
                       "........", "........", "...2....", "...21..."}
        << "hidden" << 3 << none << none << QStringList{"Cats Game!"} << noPoints << QByteArray();
    QTest::newRow("CATS from the peer: a draw")
        << QByteArray("CATS\r") << start << "hidden" << 2 << none << none << QStringList{"Cats Game!"} << noPoints
        << QByteArray();
}

// Plays one move from each side, delivers the chunk, and compares everything it could have
// touched: board, buttons, counts, messages, boxes, log, points, chat and reply.
void DispatcherTest::anyChunkLeavesTheStateItsHandlingSays()
{
    QFETCH(QByteArray, chunk);
    QFETCH(QStringList, board);
    QFETCH(QString, buttons);
    QFETCH(int, moveCount);
    QFETCH(QStringList, conversions);
    QFETCH(QStringList, boxes);
    QFETCH(QStringList, logged);
    QFETCH(QString, pointsLine);
    QFETCH(QByteArray, reply);

    SeamRecorders rec;
    seams::ManualClock clock; // a chunk without its CR waits its hold on it
    Seat s;
    QVERIFY(s.asListener());
    GameWindow &f = *s.copy;
    QVERIFY(s.deliver(kMoveLine48));
    QTest::mouseClick(control<GlyphButton>(f, "ColumnButton5"), Qt::LeftButton); // column 5
    // The copy's own move must have arrived before the buffer is cleared, or it would turn up
    // later in front of the expected reply.
    QVERIFY(s.peer.waitFor("5:8,1[redraw|Show\r"));
    s.peer.received.clear();
    QCOMPARE(columnButtons(f), QStringLiteral("hidden"));
    const QStringList logBefore = lines(control<TextBox>(f, "StatusLogView"));
    const QString chatBefore = control<TextBox>(f, "ChatLog")->text();

    // The clock goes along because some chunks have no CR and are handled only when their hold on
    // that clock has run out.
    QVERIFY(s.deliver(chunk, &clock));
    QCOMPARE(boardRows(f), board);
    QVERIFY(discsShowTheBoard(f));
    QCOMPARE(columnButtons(f), buttons);
    QCOMPARE(f.core().rules().moveCount, moveCount);
    QCOMPARE(rec.conversions.messages, conversions);
    QCOMPARE(rec.boxes.shown(), boxes);
    QCOMPARE(lines(control<TextBox>(f, "StatusLogView")).mid(logBefore.size()), logged);
    QCOMPARE(control<TextBox>(f, "PointsLine")->text(), pointsLine);
    QCOMPARE(control<TextBox>(f, "ChatLog")->text(), chatBefore);
    QCOMPARE(f.core().rules().peerCount, 1);
    // Holds for the CATS rows too: a draw from the peer does not raise the number of games played.
    QCOMPARE(f.core().rules().gamesPlayed, 0);
    // "VER" as a closing round trip: anything sent before it is in front of the answer.
    QVERIFY(s.deliver("VER\r"));
    QVERIFY(s.peer.waitForCount(int(reply.size() + kAnswer.size())));
    QCOMPARE(s.peer.received, reply + kAnswer);
    // An unreadable chunk does not cost the peer its connection, unlike a readable move against
    // the rules.
    QVERIFY(s.peer.connected());
}

// Points and bombs count for the player who sent the message, a win for the player who receives
// it. The same bytes therefore change different totals on the listener and on the connector.
void DispatcherTest::thePointsLineTakesTheFormOfTheMessage_data()
{
    QTest::addColumn<bool>("listening");
    QTest::addColumn<QByteArray>("chunk");
    QTest::addColumn<QString>("pointsLine");

    QTest::newRow("points on the listener: short form, player 2 gains")
        << true << QByteArray("points\r") << "Player 1's points: 0 --------------- Player 2's points: 10000";
    QTest::newRow("points on the connector: short form, player 1 gains")
        << false << QByteArray("points\r") << "Player 1's points: 10000 --------------- Player 2's points: 0";
    // The number in the text has no effect: the message says 1000 and the gain is still 10000.
    QTest::newRow("points anywhere in the message")
        << true << QByteArray("1000 points!\r") << "Player 1's points: 0 --------------- Player 2's points: 10000";
    QTest::newRow("a bomb on the listener: the poins form, player 2 pays")
        << true << QByteArray("Bomb:3\r") << "Player 1's poins: 0 --------------- Player 2's points: -5000";
    QTest::newRow("a bomb on the connector: the poins form, player 1 pays")
        << false << QByteArray("Bomb:3\r") << "Player 1's poins: -5000 --------------- Player 2's points: 0";
    // The long form also has a longer run of dashes than the other two, so the exact comparison
    // tells them apart.
    QTest::newRow("a win on the listener: long form, its own player gains")
        << true << QByteArray("Win:Player 1 has won!\r") << "Player 1's points: 10000 ---------------- Player 2's points: 0";
    QTest::newRow("a win on the connector: long form, its own player gains")
        << false << QByteArray("Win:Player 2 has won!\r") << "Player 1's points: 0 ---------------- Player 2's points: 10000";
}

void DispatcherTest::thePointsLineTakesTheFormOfTheMessage()
{
    QFETCH(bool, listening);
    QFETCH(QByteArray, chunk);
    QFETCH(QString, pointsLine);

    SeamRecorders rec;
    Seat s;
    QVERIFY(s.asPlayer(listening ? 1 : 2));
    giveTurn(s.copy->core(), TurnPhase::PeerMove); // as if this copy had just moved: a bomb is in turn
    // An announced win needs four discs of this copy's own player on the board. The other messages
    // are delivered on an empty one.
    if (chunk.startsWith("Win:"))
        s.ownFourOnTheBoard(); // and won with it
    QVERIFY(s.deliver(chunk));
    QCOMPARE(control<TextBox>(*s.copy, "PointsLine")->text(), pointsLine);
}

void DispatcherTest::aWinAnnouncementBooksTheWinForThePlayerItNames_data()
{
    // The peer announces the win of this copy's own player, the only one it can see.
    QTest::addColumn<int>("player");
    QTest::addColumn<bool>("unlimitedBombs");

    QTest::newRow("player 2 has won, on the connector") << 2 << false;
    QTest::newRow("player 1 has won, on the listener") << 1 << false;
    QTest::newRow("unlimited bombs are not refilled") << 2 << true;
}

// Delivers the exact win line for this copy's player and checks the totals of both players, so a
// win booked on the wrong side shows up twice.
void DispatcherTest::aWinAnnouncementBooksTheWinForThePlayerItNames()
{
    QFETCH(int, player);
    QFETCH(bool, unlimitedBombs);

    SeamRecorders rec;
    Seat s;
    QVERIFY(s.asPlayer(player));
    GameWindow &f = *s.copy;
    if (unlimitedBombs) {
        f.core().enterPointsLine(QStringLiteral("FIZZ"));
        // Entering the word may itself have raised a box. Clearing here leaves the last check to
        // judge only what the announcement did.
        rec.boxes.clear();
    }
    // Read after unlimited bombs are switched on, since this is the text that must survive the
    // win.
    const QString labelBefore = control<QLabel>(f, "BombsLabel")->text();

    const QByteArray chunk = "Win:Player " + QByteArray::number(player) + " has won!\r";
    s.ownFourOnTheBoard();
    QVERIFY(s.deliver(chunk));
    QCOMPARE(f.core().rules().gamesPlayed, 1);
    QCOMPARE(f.core().rules().player1Wins, player == 1 ? 1 : 0);
    QCOMPARE(f.core().rules().player2Wins, player == 2 ? 1 : 0);
    QCOMPARE(f.core().rules().player1Points, player == 1 ? 10000 : 0);
    QCOMPARE(f.core().rules().player2Points, player == 2 ? 10000 : 0);
    QCOMPARE(lines(control<TextBox>(f, "StatusLogView")).constLast(), QStringLiteral("Player %1 has won!").arg(player)); // the CR starts no blank line
    // mid(4) cuts off "Win:", which leaves "Player 2 has won!" and its CR for player 2.
    QCOMPARE(f.core().rules().received, QString::fromLatin1(chunk.mid(4))); // kept with its CR
    QVERIFY(control<GlyphButton>(f, "PlayAgainButton")->isVisibleTo(&f));
    QCOMPARE(columnButtons(f), QStringLiteral("hidden")); // the game is over
    QCOMPARE(f.core().rules().phase, TurnPhase::GameOver);
    QCOMPARE(control<QLabel>(f, "BombsLabel")->text(), unlimitedBombs ? labelBefore : QStringLiteral("Bombs left: 3"));
    // A win refills the bombs and sets the choice to 3. With unlimited bombs there is nothing to
    // refill, so the choice stays 0.
    QCOMPARE(f.core().rules().bombChoice, unlimitedBombs ? 0 : 3);
    QVERIFY(rec.conversions.messages.isEmpty());
    QVERIFY(rec.boxes.shown().isEmpty());
}

// Near misses of the one accepted line: other words, other case, text added, the CR missing or the
// wrong player named. Each must be treated as unreadable.
void DispatcherTest::anyOtherWinLineIsUnreadableAndNoResult_data()
{
    QTest::addColumn<int>("player");
    QTest::addColumn<QByteArray>("chunk");

    QTest::newRow("a line of the peer's choosing")
        << 1 << QByteArray("Win:The opponent has left the game.\r");
    QTest::newRow("Win: alone") << 2 << QByteArray("Win:\r");
    // Finding the player's digit somewhere in the text is not enough to name a winner.
    QTest::newRow("a 2 anywhere") << 2 << QByteArray("Win:1 or 2\r");
    QTest::newRow("the result in other case") << 2 << QByteArray("Win:player 2 has won!\r");
    QTest::newRow("the result with more after it") << 2 << QByteArray("Win:Player 2 has won!!\r");
    QTest::newRow("the result without its CR") << 2 << QByteArray("Win:Player 2 has won!");
    QTest::newRow("the result with a forged line after a line feed")
        << 2 << QByteArray("Win:Player 2 has won!\nThe opponent has left the game.\r");
    // Only the receiver of the winning move announces, and it lost.
    QTest::newRow("the listener told its peer has won") << 1 << QByteArray("Win:Player 2 has won!\r");
    QTest::newRow("the connector told its peer has won") << 2 << QByteArray("Win:Player 1 has won!\r");
}

// Takes the points, log and buttons before the chunk and demands them unchanged after it, with a
// single error box as the only effect.
void DispatcherTest::anyOtherWinLineIsUnreadableAndNoResult()
{
    QFETCH(int, player);
    QFETCH(QByteArray, chunk);

    SeamRecorders rec;
    seams::ManualClock clock;
    Seat s;
    QVERIFY(s.asPlayer(player));
    GameWindow &f = *s.copy;
    const QString pointsBefore = control<TextBox>(f, "PointsLine")->text();
    const QStringList logBefore = lines(control<TextBox>(f, "StatusLogView"));
    const QString buttonsBefore = columnButtons(f);

    QVERIFY(s.deliver(chunk, &clock));
    QCOMPARE(rec.boxes.shown(), QStringList{"error: error"});
    QCOMPARE(lines(control<TextBox>(f, "StatusLogView")), logBefore);
    QCOMPARE(control<TextBox>(f, "PointsLine")->text(), pointsBefore);
    QCOMPARE(f.core().rules().player1Points, 0);
    QCOMPARE(f.core().rules().player2Points, 0);
    QCOMPARE(f.core().rules().gamesPlayed, 0);
    QCOMPARE(f.core().rules().player1Wins + f.core().rules().player2Wins, 0);
    QVERIFY(!control<GlyphButton>(f, "PlayAgainButton")->isVisibleTo(&f));
    QCOMPARE(columnButtons(f), buttonsBefore); // the game goes on
    // No move has been made in this test, so a game that goes on must still be in the phase it
    // opened with.
    QCOMPARE(f.core().rules().phase, f.core().rules().openingPhase());

    // A second one soon after is counted, not boxed. (One without its CR is
    // judged only once its hold is over, long after the first box.)
    if (chunk.endsWith('\r')) {
        QVERIFY(s.deliver(chunk, &clock));
        // Still the one box from the first delivery. The second message is the only one held back,
        // which is why the log line below counts 1 and not 2.
        QCOMPARE(rec.boxes.shown().size(), 1);
        clock.advance(seams::PeerBoxGate::kQuietMs); // the count comes once the flood is quiet
        QVERIFY(lines(control<TextBox>(f, "StatusLogView")).contains(QStringLiteral("Unreadable messages from the opponent ignored: 1")));
    }
}

// Ends a session by the peer's own QUIT after one move, and checks that the copy is ready for a
// new peer.
void DispatcherTest::aQuitResetsSilentlyAndFreesThePlace()
{
    SeamRecorders rec;
    Seat s;
    QVERIFY(s.asListener());
    QVERIFY(s.deliver(kMoveLine48));
    QVERIFY(s.deliver("QUIT\r"));
    GameWindow &f = *s.copy;
    const QStringList log = lines(control<TextBox>(f, "StatusLogView"));
    QCOMPARE(log.mid(log.size() - 2), sessionEndLines(f, "The opponent has left the game."));
    QCOMPARE(f.core().rules().peerCount, 0);
    // The flag must be down again after the reset, or the next session would start with a peer
    // already marked as gone.
    QVERIFY(!f.core().rules().peerQuit);
    // The one move made before the QUIT, kept although the board has been emptied.
    QCOMPARE(f.core().rules().lastGameMoves, 1);
    QCOMPARE(boardRows(f), QStringList(8, QStringLiteral("........")));
    QVERIFY(discsShowTheBoard(f));
    QCOMPARE(columnButtons(f), QStringLiteral("hidden"));
    // Nothing goes back before the copy closes the leaving peer's connection.
    QVERIFY(s.peer.waitDisconnected());
    // The peer gets no parting line, unlike one that is refused. There is no clear() in this test,
    // so it also relies on asListener() handing over a peer with nothing left in its buffer.
    QCOMPARE(s.peer.received, QByteArray());
}

// Sends tags and entities through the chat and through a win line, then checks both the visible
// text and the documents behind the logs.
void DispatcherTest::peerTextIsShownLiterallyNeverAsMarkup()
{
    SeamRecorders rec;
    Seat s;
    QVERIFY(s.asListener());
    GameWindow &f = *s.copy;
    QVERIFY(s.deliver("Chat<b>x</b>"));
    QVERIFY(s.deliver("Chat<<i>nick</i>> <h1>big</h1> &amp;"));
    QVERIFY(s.deliver("Win:<b>Player</b> 2 &lt;3\r"));

    // Only the leading "Chat" is taken off. Had the text been read as HTML, the first line would
    // be a bare x and "&amp;" a single ampersand.
    QCOMPARE(lines(control<TextBox>(f, "ChatLog")), (QStringList{"<b>x</b>", "<<i>nick</i>> <h1>big</h1> &amp;"}));
    // A win line of the peer's own words is no result and never reaches the log.
    QVERIFY(!control<TextBox>(f, "StatusLogView")->toPlainText().contains(QLatin1String("Player</b>")));
    // Plain text alone would not reveal formatting that came in with it, so the document itself is
    // searched. An empty string means nothing rich was found.
    QCOMPARE(richContentIn(control<TextBox>(f, "ChatLog")->document()), QString());
    QCOMPARE(richContentIn(control<TextBox>(f, "StatusLogView")->document()), QString());
}

// Supplies main() with the application object that the widgets need. The .moc file is included
// below because the Q_OBJECT class is defined in this source file, and the generated code must
// come after that definition.
QTEST_MAIN(DispatcherTest)
#include "tst_dispatcher.moc"
