// Whose turn it is: a copy takes the peer's move or bomb only on the peer's
// turn; out of turn, or once the game is over and before the rematch, it is
// refused as an illegal move is. What an honest peer sends is always taken.
#include "support/controls_of.h"
#include "support/copies.h"
#include "support/recorders.h"
#include "support/seat.h"
#include "support/sound_dir.h"
#include "support/views.h"
#include "net/wire.h"

#include <QtTest>

#include <optional>

namespace {

const QByteArray kRefusal = "Hackers not welcome.\r";
const QString kHackerLine = QStringLiteral("The player who we connected to was found to be a hacker, discarded.");

// One step of a script: "peer <bytes>" is one send of the peer (each "~"
// stands for a CR), "copy <column>" a click on this copy's column button,
// "arm" a bomb chosen and confirmed here, "again" a press of "&Play Again".
// A step after the copy has let the peer go is not run.
bool run(Seat &s, const QString &step)
{
    GameWindow &f = *s.copy;
    const QString verb = step.section(QLatin1Char(' '), 0, 0);
    const QString rest = step.section(QLatin1Char(' '), 1);
    if (!s.peer.connected())
        return true;
    if (verb == QLatin1String("peer")) {
        QByteArray bytes = rest.toLatin1();
        bytes.replace('~', '\r');
        return s.deliver(bytes);
    }
    if (verb == QLatin1String("copy")) {
        QAbstractButton *button = columnButton(f, rest.toInt());
        if (!shown(f, button))
            return false;
        const int sent = int(s.peer.received.size());
        button->click();
        return s.peer.waitForCount(sent + 1);
    }
    if (verb == QLatin1String("arm")) {
        QTest::mousePress(control<ShapeWidget>(f, "BombDisc1"), Qt::LeftButton);
        control<GlyphButton>(f, "BombOkButton")->click();
        return f.core().rules().bombArmed;
    }
    if (verb == QLatin1String("again")) {
        if (!shown(f, control<GlyphButton>(f, "PlayAgainButton")))
            return false;
        control<GlyphButton>(f, "PlayAgainButton")->click();
        return true;
    }
    return false;
}

// The peer (player 2) drops down column 1 while this listening copy answers
// in column 2: the peer's fourth disc wins.
const QStringList kPeerWinsOnTheListener = {"peer 1:8,2[redraw|Show~", "copy 2", "peer 1:7,2[redraw|Show~",
                                            "copy 2", "peer 1:6,2[redraw|Show~", "copy 2",
                                            "peer 1:5,2[redraw|Show~"};

} // namespace

class TurnsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void aMoveOrBombOutOfTurnIsRefusedAsHacking_data();
    void aMoveOrBombOutOfTurnIsRefusedAsHacking();
    void whatAnHonestPeerSendsIsTaken_data();
    void whatAnHonestPeerSendsIsTaken();
    void theWinLineAfterThisCopysDrawingMoveIsTheResult();
    void bothPlayersPressingPlayAgainAtOnceStartOneGame();

private:
    std::optional<SoundDir> m_sounds;
};

void TurnsTest::initTestCase()
{
    // No sound files: drops and bombs are silent and take no time.
    m_sounds.emplace();
    QVERIFY(m_sounds->isValid());
}

void TurnsTest::aMoveOrBombOutOfTurnIsRefusedAsHacking_data()
{
    QTest::addColumn<int>("player");        // this copy's
    QTest::addColumn<QStringList>("steps"); // the last one is refused

    QTest::newRow("four moves in column 1 in a row, on the listener")
        << 1 << QStringList{"peer 1:8,2[redraw|Show~", "peer 1:7,2[redraw|Show~", "peer 1:6,2[redraw|Show~",
                            "peer 1:5,2[redraw|Show~"};
    QTest::newRow("a move before player 2 has moved, on the connector")
        << 2 << QStringList{"peer 4:8,1[redraw|Show~"};
    QTest::newRow("a bomb before player 2 has moved, on the connector") << 2 << QStringList{"peer Bomb:4~"};
    QTest::newRow("a bomb right after the peer's move, on the connector")
        << 2 << QStringList{"copy 3", "peer 4:8,1[redraw|Show~", "peer Bomb:4~"};
    QTest::newRow("two moves in one chunk") << 1 << QStringList{"peer 4:8,2[redraw|Show~4:7,2[redraw|Show~"};
    QTest::newRow("a move and a bomb in one chunk") << 1 << QStringList{"peer 4:8,2[redraw|Show~Bomb:4~"};
    QTest::newRow("a move after the win") << 1 << (kPeerWinsOnTheListener + QStringList{"peer 3:8,2[redraw|Show~"});
    QTest::newRow("a bomb after the win") << 1 << (kPeerWinsOnTheListener + QStringList{"peer Bomb:1~"});
    QTest::newRow("a move after the peer's draw") << 1 << QStringList{"peer 4:8,2[redraw|Show~", "copy 5", "peer CATS~",
                                                                     "peer 6:8,2[redraw|Show~"};
    QTest::newRow("CATS then a move in one chunk") << 1 << QStringList{"peer CATS~4:8,2[redraw|Show~"};
    QTest::newRow("a bomb after the peer's draw")
        << 1 << QStringList{"peer 4:8,2[redraw|Show~CATS~", "peer Bomb:4~"};
    QTest::newRow("a move after the win this copy was told of")
        << 2 << QStringList{"copy 3", "peer 4:8,1[redraw|Show~", "copy 3", "peer Win:Player 2 has won!~",
                            "peer 4:7,1[redraw|Show~"};
}

void TurnsTest::aMoveOrBombOutOfTurnIsRefusedAsHacking()
{
    QFETCH(int, player);
    QFETCH(QStringList, steps);

    SeamRecorders rec;
    Seat s;
    QVERIFY(s.asPlayer(player));
    GameWindow &f = *s.copy;
    qsizetype before = 0;
    for (int i = 0; i < steps.size(); ++i) {
        before = s.peer.received.size();
        QVERIFY2(run(s, steps.at(i)), qPrintable(steps.at(i)));
    }

    QVERIFY(s.peer.waitDisconnected());
    QVERIFY(s.peer.wasReset());
    // The answer to the last step: the refusal line, unless the abortive close lost it.
    const QByteArray answer = s.peer.received.mid(before);
    QVERIFY2(answer.isEmpty() || answer == kRefusal, answer.constData());
    QVERIFY(lines(control<TextBox>(f, "StatusLogView")).contains(kHackerLine));
    QCOMPARE(boardRows(f), QStringList(8, QStringLiteral("........")));
    QVERIFY(discsShowTheBoard(f));
    QCOMPARE(f.core().rules().link, SessionLink::None);
    QCOMPARE(f.core().rules().phase, f.core().rules().openingPhase());
    QVERIFY(rec.conversions.messages.isEmpty());
}

void TurnsTest::whatAnHonestPeerSendsIsTaken_data()
{
    QTest::addColumn<int>("player");
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("board"); // this copy's at the end

    const QStringList empty(8, QStringLiteral("........"));
    QTest::newRow("moves in turn, player 2 first")
        << 1 << QStringList{"peer 4:8,2[redraw|Show~", "copy 4", "peer 4:6,2[redraw|Show~"}
        << QStringList{"........", "........", "........", "........",
                       "........", "...2....", "...1....", "...2...."};
    // A peer with the unlimited-bombs cheat fires more than three, each in its turn.
    QTest::newRow("four bombs, each in turn")
        << 1 << QStringList{"peer Bomb:1~", "copy 2", "peer Bomb:2~", "copy 3", "peer Bomb:3~", "copy 4",
                            "peer Bomb:4~"}
        << QStringList{"........", "........", "........", "........",
                       "........", "........", "........", "........"};
    QTest::newRow("a bomb in place of the first move, on the listener")
        << 1 << QStringList{"peer Bomb:6~", "copy 5", "peer 5:7,2[redraw|Show~"}
        << QStringList{"........", "........", "........", "........",
                       "........", "........", "....2...", "....1..."};
    QTest::newRow("the peer's rematch after its win: player 2 moves first")
        << 1 << (kPeerWinsOnTheListener + QStringList{"peer AGAIN~", "peer 5:8,2[redraw|Show~"})
        << QStringList{"........", "........", "........", "........",
                       "........", "........", "........", "....2..."};
    QTest::newRow("this copy's rematch after the peer's win")
        << 1 << (kPeerWinsOnTheListener + QStringList{"again", "peer 5:8,2[redraw|Show~"})
        << QStringList{"........", "........", "........", "........",
                       "........", "........", "........", "....2..."};
    QTest::newRow("the connector's rematch after the peer's draw: it moves first")
        << 2 << QStringList{"copy 3", "peer 4:8,1[redraw|Show~CATS~", "again", "copy 6", "peer 6:7,1[redraw|Show~"}
        << QStringList{"........", "........", "........", "........",
                       "........", "........", ".....1..", ".....2.."};
    QTest::newRow("a bomb armed at the end of a game fires on the next turn")
        << 1 << (kPeerWinsOnTheListener + QStringList{"arm", "again", "peer 5:8,2[redraw|Show~", "copy 5",
                                                      "peer 3:8,2[redraw|Show~"})
        << QStringList{"........", "........", "........", "........",
                       "........", "........", "........", "..2....."};
}

void TurnsTest::whatAnHonestPeerSendsIsTaken()
{
    QFETCH(int, player);
    QFETCH(QStringList, steps);
    QFETCH(QStringList, board);

    SeamRecorders rec;
    Seat s;
    QVERIFY(s.asPlayer(player));
    GameWindow &f = *s.copy;
    for (const QString &step : steps)
        QVERIFY2(run(s, step), qPrintable(step));

    QCOMPARE(boardRows(f), board);
    QVERIFY(discsShowTheBoard(f));
    QVERIFY(!lines(control<TextBox>(f, "StatusLogView")).contains(kHackerLine));
    QCOMPARE(f.core().rules().phase, TurnPhase::OwnMove); // the peer's last step handed this copy the turn
    QCOMPARE(columnButtons(f), QStringLiteral("shown"));
    // "VER" as a closing round trip: the connection stands and nothing was refused.
    s.peer.received.clear();
    QVERIFY(s.deliver("VER\r"));
    QVERIFY(s.peer.waitFor(wire::handshakeAnswer().toLatin1()));
    QVERIFY(!s.peer.received.contains(kRefusal));
    QVERIFY(s.peer.connected());
    QVERIFY(rec.conversions.messages.isEmpty());
    QCOMPARE(rec.boxes.shown().filter(QStringLiteral("error")), QStringList());
}

// This copy's move fills the top row and completes four: it reports the
// draw, and the peer, which finds the four, answers with the win line.
void TurnsTest::theWinLineAfterThisCopysDrawingMoveIsTheResult()
{
    SeamRecorders rec;
    Seat s;
    QVERIFY(s.asConnector());
    GameWindow &f = *s.copy;
    // Every cell taken but the top of column 4; three red discs to its left.
    fillAllButTheTopOfColumn4(f);
    control<GlyphButton>(f, "ColumnButton4")->click();
    QVERIFY(s.peer.waitFor("4:1,2[redraw|Show\rCATS\r"));
    QCOMPARE(f.core().rules().phase, TurnPhase::GameOver);

    QVERIFY(s.deliver("Win:Player 2 has won!\r"));
    const QStringList log = lines(control<TextBox>(f, "StatusLogView"));
    QCOMPARE(log.mid(log.size() - 2), (QStringList{"Cats game!", "Player 2 has won!"}));
    QCOMPARE(f.core().rules().player2Wins, 1);
    QCOMPARE(control<TextBox>(f, "PointsLine")->text(), longForm(0, 10000));
    QVERIFY(rec.boxes.shown().isEmpty());
}

// The lines cross: each copy resets at its own press and again when the
// other's "AGAIN" arrives. With no move in between, both start the same game.
void TurnsTest::bothPlayersPressingPlayAgainAtOnceStartOneGame()
{
    SeamRecorders rec;
    TwoCopies game;
    QVERIFY(game.start());
    GameWindow &one = *game.listener;
    GameWindow &two = *game.connector;
    for (const int column : {3, 4, 3, 4, 3, 4, 3}) {
        GameWindow &mover = one.core().rules().phase == TurnPhase::OwnMove ? one : two;
        GameWindow &other = &mover == &one ? two : one;
        const int moves = other.core().rules().moveCount;
        QVERIFY(shown(mover, columnButton(mover, column)));
        columnButton(mover, column)->click();
        QVERIFY(waitUntil([&] { return other.core().rules().moveCount == moves + 1; }));
    }
    QVERIFY(waitUntil([&] { return shown(one, control<GlyphButton>(one, "PlayAgainButton")) && shown(two, control<GlyphButton>(two, "PlayAgainButton")); }));

    control<GlyphButton>(one, "PlayAgainButton")->click();
    control<GlyphButton>(two, "PlayAgainButton")->click();
    // Each copy has had the other's "AGAIN" and answered nothing.
    const QString again = wire::rematchLine();
    QVERIFY(waitUntil([&] { return one.core().rules().received == again && two.core().rules().received == again; }));
    for (GameWindow *f : {&one, &two})
        QCOMPARE(lines(control<TextBox>(*f, "StatusLogView")), QStringList{"Playing Again, get ready!"});
    QCOMPARE(one.core().rules().phase, TurnPhase::PeerMove);
    QCOMPARE(two.core().rules().phase, TurnPhase::OwnMove);

    // The new game plays as any other.
    columnButton(two, 5)->click();
    QVERIFY(waitUntil([&] { return one.core().rules().cell(5, 8) == Cell::Player2; }));
    columnButton(one, 5)->click();
    QVERIFY(waitUntil([&] { return two.core().rules().cell(5, 7) == Cell::Player1; }));
    QCOMPARE(boardRows(one), boardRows(two));
    for (GameWindow *f : {&one, &two}) {
        QVERIFY(!lines(control<TextBox>(*f, "StatusLogView")).contains(kHackerLine));
        QCOMPARE(f->core().rules().link, f == &one ? SessionLink::Accepted : SessionLink::Connected);
    }
    QVERIFY(rec.boxes.shown().isEmpty());
}

QTEST_MAIN(TurnsTest)
#include "tst_turns.moc"
