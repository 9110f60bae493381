// The computer's side of one connection, driven message by message without
// a socket: what it sends after the peer quits, starts the next game or
// announces a draw, the three seconds it gives a listener's peer, what it
// refuses, and whole games against a copy's game core on the other end. Its
// timers run on the hand-moved clock, its search in real time.
#include "bot/conversation.h"
#include "bot/position_of.h"
#include "bot/engine/search.h"
#include "net/wire.h"
#include "seams/clock.h"

#include "support/fake_connection.h"

#include <QtTest>

namespace {

// Deep enough that the depth caps of the lower levels decide their play, so
// that a seed plays the same game again.
constexpr int kNoClockMs = 1000000;

bot::Settings quickSettings()
{
    bot::Settings s;
    s.level = 1;
    s.thinkMs = 2;
    s.seed = 3;
    s.quiet = true;
    s.useBook = false;
    s.tableBits = 12;
    return s;
}

// The computer on the hand-moved clock: its search runs on threads in real
// time, while what it sends leaves as the test moves the clock on.
bool settle(seams::ManualClock &clock, const std::function<bool()> &done)
{
    QDeadlineTimer real(10000);
    while (!done()) {
        if (real.hasExpired())
            return false;
        QTest::qWait(1);
        clock.advance(10);
    }
    return true;
}

QStringList movesIn(const QStringList &sent)
{
    QStringList found;
    for (const QString &text : sent)
        if (text.endsWith(QLatin1String("[redraw|Show\r")))
            found << text;
    return found;
}

int bombsIn(const QStringList &sent)
{
    return int(std::count_if(sent.begin(), sent.end(), [](const QString &t) { return t.startsWith(QLatin1String("Bomb:")); }));
}

// One conversation with every hook recorded; what it sends may go on to a peer.
struct Recorded {
    QStringList sent;
    QStringList hungUp;
    QStringList reports;
    std::function<void(const QString &)> onSend;
    bot::Conversation conversation;

    Recorded(bool listening, const bot::Settings &settings = quickSettings())
        : conversation(settings, listening,
                       {[this](const QString &text) {
                            sent << text;
                            if (onSend)
                                onSend(text);
                        },
                        [this](const QString &reason) { hungUp << reason; },
                        [this](const QString &line) { reports << line; }, [] {}, nullptr})
    {
    }

    QStringList moves() const { return movesIn(sent); }
    const RulesState &rules() const { return conversation.core().rules(); }
    const ViewState &view() const { return conversation.core().view(); }
};

// A copy of the game, its core without a window, on the other end of the
// computer's connection. Each send either way arrives as one chunk one
// event-loop turn later, as over loopback.
class CopyAcross {
public:
    explicit CopyAcross(Recorded &computer)
    {
        net.core = &core;
        net.open = kHandle;
        core.setConnection(&net);
        core.setShowsBoxes(false);
        core.setSoundOn(false);
        net.onSend = [this, &computer](const QString &text) {
            QTimer::singleShot(0, &core, [&computer, text] { computer.conversation.receive(text); });
        };
        computer.onSend = [this](const QString &text) {
            QTimer::singleShot(0, &core, [this, text] { net.receive(text); });
        };
    }

    void play(int move) { bot::playOnCore(core, move); }
    tg::Position position() const { return bot::positionOf(core.rules()); }

    GameCore core;
    FakeConnection net;
    const QStringList &sent = net.sent;

private:
    static constexpr int kHandle = 7;
};

} // namespace

class BotConversationTest : public QObject {
    Q_OBJECT

private slots:
    void nothingIsSentOnceThePeerQuits();
    void theNextGameDropsTheFinishedGamesQueuedMoves();
    void aDrawnGameEndsLikeAnyOther();
    void aWholeGameAgainstACopyEndsAlikeOnBothSides_data();
    void aWholeGameAgainstACopyEndsAlikeOnBothSides();
    void theListeningComputerGivesItsPeerThreeSecondsToAnswer_data();
    void theListeningComputerGivesItsPeerThreeSecondsToAnswer();
    void aMoveOrBombOutOfTurnIsRefusedLikeAnIllegalMove_data();
    void aMoveOrBombOutOfTurnIsRefusedLikeAnIllegalMove();
    void onlyTheWinLineThatNamesTheComputerEndsTheGame_data();
    void onlyTheWinLineThatNamesTheComputerEndsTheGame();
    void unreadableMovesGetNoMoveFromTheComputer();
    void aPeerSilentForTheIdleLimitIsLetGo_data();
    void aPeerSilentForTheIdleLimitIsLetGo();
    void theFallbackMoveIsTheFirstLegalOne_data();
    void theFallbackMoveIsTheFirstLegalOne();
};

// The listening computer's greeting and its answer to a move are still
// waiting for their turn on the wire when the peer quits.
void BotConversationTest::nothingIsSentOnceThePeerQuits()
{
    seams::ManualClock clock;
    Recorded computer(true);
    computer.conversation.begin();
    computer.conversation.receive(wire::handshakeAnswer());
    QVERIFY(computer.conversation.ready());
    computer.conversation.receive(QStringLiteral("4:8,2[redraw|Show\rQUIT\r"));
    QCOMPARE(computer.hungUp, QStringList{QStringLiteral("quit")});
    QTRY_VERIFY(!computer.conversation.thinking());
    clock.advance(2000); // longer than a chat line and a move take to leave
    QCOMPARE(computer.sent, QStringList{wire::versionQuery()});
}

// The connecting computer moves first; its move waits behind its greeting
// when the peer asks for the next game.
void BotConversationTest::theNextGameDropsTheFinishedGamesQueuedMoves()
{
    seams::ManualClock clock;
    Recorded computer(false);
    computer.conversation.begin();
    computer.conversation.receive(wire::versionQuery());
    QTRY_VERIFY(!computer.conversation.thinking());
    clock.advance(60); // the greeting leaves; the move waits behind it
    QCOMPARE(computer.sent.size(), 2); // the answer, the greeting
    QCOMPARE(computer.conversation.game().drops, 1);
    QVERIFY(computer.moves().isEmpty());

    computer.conversation.receive(wire::drawLine()); // the game is over, its move still waiting
    computer.conversation.receive(wire::rematchLine());
    QVERIFY(settle(clock, [&] { return computer.moves().size() == 1; })); // the new game's first move
    clock.advance(2000);
    QCOMPARE(computer.moves().size(), 1);
    QCOMPARE(computer.conversation.game().drops, 1);
    QVERIFY(computer.hungUp.isEmpty());
}

void BotConversationTest::aDrawnGameEndsLikeAnyOther()
{
    bot::Settings settings = quickSettings();
    settings.rematch = true;
    seams::ManualClock clock;
    Recorded computer(false, settings);
    computer.conversation.begin();
    computer.conversation.receive(wire::versionQuery());
    QVERIFY(settle(clock, [&] { return computer.moves().size() == 1; }));
    int column = 1;
    while (computer.conversation.core().rules().cell(column, 8) != Cell::Empty)
        ++column;
    computer.conversation.receive(QStringLiteral("%1:8,1[redraw|Show\r").arg(column));
    QVERIFY(settle(clock, [&] { return computer.moves().size() == 2; }));

    computer.conversation.receive(wire::drawLine());
    QCOMPARE(computer.conversation.gamesFinished(), 1);
    QCOMPARE(computer.reports, QStringList{QStringLiteral("game 1: draw in 3 moves")});
    // And the next game follows a second and a half later, as after a win.
    clock.advance(1499);
    QVERIFY(computer.sent.contains(wire::chatLine(settings.nick, QStringLiteral("A draw. Another one?"))));
    QVERIFY(!computer.sent.contains(wire::rematchLine()));
    clock.advance(1);
    QCOMPARE(computer.sent.last(), wire::rematchLine());
    QVERIFY(settle(clock, [&] { return computer.moves().size() == 3; }));
    QVERIFY(computer.hungUp.isEmpty());
}

void BotConversationTest::aWholeGameAgainstACopyEndsAlikeOnBothSides_data()
{
    QTest::addColumn<bool>("listening");    // the computer's role
    QTest::addColumn<int>("computerLevel");
    QTest::addColumn<int>("copyLevel");     // the engine at the copy's buttons
    QTest::addColumn<bool>("bombless");
    QTest::addColumn<quint64>("seed");
    QTest::addColumn<int>("wanted");        // bot::Result
    QTest::addColumn<bool>("bothBomb");     // each side fires at least one bomb
    QTest::newRow("the copy completes four: the computer sends the win line")
        << true << 1 << 4 << true << quint64(1) << int(bot::Result::PeerWon) << false;
    QTest::newRow("the computer completes four: the copy's win line ends its game")
        << false << 4 << 1 << true << quint64(2) << int(bot::Result::ComputerWon) << false;
    QTest::newRow("a drawn bombless game: the computer's last disc fills the top row")
        << true << 5 << 5 << true << quint64(27) << int(bot::Result::Draw) << false;
    QTest::newRow("a bomb endgame: both sides fire")
        << true << 4 << 4 << false << quint64(3) << int(bot::Result::None) << true;
}

// Both sides keep the game by a core's rules: they end it alike, agree on
// the board and the points, and the computer's result line counts what
// went over the wire.
void BotConversationTest::aWholeGameAgainstACopyEndsAlikeOnBothSides()
{
    QFETCH(bool, listening);
    QFETCH(int, computerLevel);
    QFETCH(int, copyLevel);
    QFETCH(bool, bombless);
    QFETCH(quint64, seed);
    QFETCH(int, wanted);
    QFETCH(bool, bothBomb);
    bot::Settings settings = quickSettings();
    settings.level = computerLevel;
    settings.thinkMs = kNoClockMs;
    settings.seed = seed;
    settings.bombless = bombless;
    seams::ManualClock clock;
    Recorded computer(listening, settings);
    CopyAcross copy(computer);
    tg::LevelPlayer copyPlayer(copyLevel, kNoClockMs, seed * 7 + 1, 16);
    computer.conversation.begin();
    if (listening)
        copy.core.serveConnected(7);
    else
        copy.core.serveAccepted(7);

    const auto over = [&] {
        return computer.conversation.gamesFinished() == 1 && copy.core.rules().phase == TurnPhase::GameOver;
    };
    for (int ply = 0; ply < 200 && !over(); ++ply) {
        // A full board waits for the draw line that the last disc's mover sends.
        QVERIFY(settle(clock, [&] {
            return over()
                   || (computer.conversation.ready() && copy.core.rules().phase == TurnPhase::OwnMove
                       && !copy.position().topRowFull());
        }));
        if (!over())
            copy.play(copyPlayer.choose(copy.position()).move);
    }
    QVERIFY(over());
    for (int turn = 0; turn < 20; ++turn) { // what either side still sends about the game
        QTest::qWait(1);
        clock.advance(100);
    }

    const bot::GameTally &game = computer.conversation.game();
    if (wanted != int(bot::Result::None))
        QCOMPARE(int(game.result), wanted);
    QCOMPARE(game.ownBombs, bombsIn(computer.sent));
    QCOMPARE(game.peerBombs, bombsIn(copy.sent));
    if (bothBomb)
        QVERIFY(game.ownBombs > 0 && game.peerBombs > 0);
    QCOMPARE(game.drops, int(computer.moves().size() + movesIn(copy.sent).size()));
    QCOMPARE(computer.reports, QStringList{bot::gameResultLine(1, game.result, game.drops, game.ownBombs, game.peerBombs)});
    for (int c = 1; c <= 8; ++c)
        for (int r = 1; r <= 8; ++r)
            QCOMPARE(computer.rules().cell(c, r), copy.core.rules().cell(c, r));
    QCOMPARE(computer.rules().player1Points, copy.core.rules().player1Points);
    QCOMPARE(computer.rules().player2Points, copy.core.rules().player2Points);

    const char own = computer.rules().ownPlayer();
    const char other = copy.core.rules().ownPlayer();
    const QStringList &said = computer.sent;
    switch (game.result) {
    case bot::Result::PeerWon: {
        // Found on the copy's last disc: the win line, then the chat, and no move after.
        const qsizetype win = said.indexOf(wire::winLine(other));
        QVERIFY(win > said.lastIndexOf(computer.moves().constLast()));
        QCOMPARE(said.mid(win + 1), QStringList{wire::chatLine(settings.nick, QStringLiteral("Well played, you won."))});
        QCOMPARE(copy.core.rules().gamesPlayed, 1);
        break;
    }
    case bot::Result::ComputerWon:
        QVERIFY(copy.sent.contains(wire::winLine(own)));
        QVERIFY(!said.contains(wire::winLine(other)));
        QCOMPARE(said.constLast(), wire::chatLine(settings.nick, QStringLiteral("Good game! Another one?")));
        QCOMPARE(computer.rules().gamesPlayed, 1);
        break;
    case bot::Result::Draw:
        QVERIFY(said.contains(wire::drawLine()) || copy.sent.contains(wire::drawLine()));
        QCOMPARE(copy.core.rules().gamesPlayed, 0);
        break;
    case bot::Result::None:
        QFAIL("the game did not end on the computer's side");
    }
    QVERIFY(!said.contains(wire::refusalLine()) && !copy.sent.contains(wire::refusalLine()));
    QVERIFY(computer.hungUp.isEmpty());
    // A "CATS" once the game is over ends nothing a second time.
    computer.conversation.receive(wire::drawLine());
    QCOMPARE(computer.conversation.gamesFinished(), 1);
    QCOMPARE(computer.reports.size(), 1);
}

void BotConversationTest::theListeningComputerGivesItsPeerThreeSecondsToAnswer_data()
{
    QTest::addColumn<bool>("answers");
    QTest::newRow("a peer that never answers is let go") << false;
    QTest::newRow("a peer that answers stays") << true;
}

void BotConversationTest::theListeningComputerGivesItsPeerThreeSecondsToAnswer()
{
    QFETCH(bool, answers);
    seams::ManualClock clock;
    Recorded computer(true);
    computer.conversation.begin();
    QCOMPARE(computer.sent, QStringList{wire::versionQuery()});
    // A move before any answer waits for it, and the computer does not play yet.
    computer.conversation.receive(QStringLiteral("4:8,2[redraw|Show\r"));
    if (answers)
        computer.conversation.receive(wire::handshakeAnswer());
    else
        QVERIFY(!computer.conversation.thinking());
    clock.advance(GameCore::kHandshakeCheckMs - 1);
    QVERIFY(computer.hungUp.isEmpty());
    if (!answers) {
        clock.advance(1);
        QCOMPARE(computer.hungUp, QStringList{QStringLiteral("no answer to the version query")});
        QCOMPARE(computer.sent, (QStringList{wire::versionQuery(), wire::partingLine()}));
        return;
    }
    QVERIFY(settle(clock, [&] { return computer.moves().size() == 1; })); // its answer to the move
    clock.advance(1000);
    QVERIFY(computer.hungUp.isEmpty());
    QVERIFY(computer.conversation.ready());
    QCOMPARE(computer.sent.value(1), wire::chatLine(QStringLiteral("Computer"), QStringLiteral("Hello, I am the computer. Good luck!")));
}

void BotConversationTest::aMoveOrBombOutOfTurnIsRefusedLikeAnIllegalMove_data()
{
    QTest::addColumn<QString>("chunk");
    QTest::newRow("two moves in one chunk") << QStringLiteral("4:8,2[redraw|Show\r5:8,2[redraw|Show\r");
    QTest::newRow("a move, then a bomb") << QStringLiteral("4:8,2[redraw|Show\rBomb:4\r");
    QTest::newRow("a move into a taken cell") << QStringLiteral("4:8,2[redraw|Show\r");
}

void BotConversationTest::aMoveOrBombOutOfTurnIsRefusedLikeAnIllegalMove()
{
    QFETCH(QString, chunk);
    seams::ManualClock clock;
    Recorded computer(true);
    computer.conversation.begin();
    computer.conversation.receive(wire::handshakeAnswer());
    if (chunk.count(QLatin1Char('\r')) == 1) {
        // On its turn, into the cell its first disc took.
        computer.conversation.receive(chunk);
        QVERIFY(settle(clock, [&] { return computer.moves().size() == 1; }));
    }
    const int before = computer.sent.size();
    computer.conversation.receive(chunk);
    QCOMPARE(computer.sent.mid(before), QStringList{wire::refusalLine()});
    QCOMPARE(computer.reports, QStringList{QStringLiteral("the opponent made an illegal move")});
    QCOMPARE(computer.hungUp, QStringList{QStringLiteral("illegal move")});
    clock.advance(2000);
    QCOMPARE(computer.sent.size(), before + 1);
}

void BotConversationTest::onlyTheWinLineThatNamesTheComputerEndsTheGame_data()
{
    QTest::addColumn<bool>("listening");
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("hangUp"); // empty: the game goes on
    QTest::newRow("player 1's win to the listening computer before any move")
        << true << wire::winLine('1') << QStringLiteral("illegal move");
    QTest::newRow("player 2's win to the connecting computer after one move")
        << false << wire::winLine('2') << QStringLiteral("illegal move");
    QTest::newRow("the peer's own win") << true << wire::winLine('2') << QString();
    QTest::newRow("another Win: line") << false << QStringLiteral("Win:Player 2 has won\r") << QString();
}

// A copy announces a win only to the winner, and only when the winner's board
// shows four: any other "Win:" line is no result (a whole game against a copy
// books the real one, above).
void BotConversationTest::onlyTheWinLineThatNamesTheComputerEndsTheGame()
{
    QFETCH(bool, listening);
    QFETCH(QString, line);
    QFETCH(QString, hangUp);
    seams::ManualClock clock;
    Recorded computer(listening);
    computer.conversation.begin();
    computer.conversation.receive(listening ? wire::handshakeAnswer() : wire::versionQuery());
    if (!listening)
        QVERIFY(settle(clock, [&] { return computer.moves().size() == 1; }));
    computer.conversation.receive(line);
    QVERIFY(computer.reports.filter(QStringLiteral("computer won")).isEmpty());
    QCOMPARE(computer.conversation.gamesFinished(), 0);
    QCOMPARE(computer.hungUp, hangUp.isEmpty() ? QStringList() : QStringList{hangUp});
    if (hangUp.isEmpty())
        QVERIFY(computer.rules().phase != TurnPhase::GameOver);
}

// Lines no copy sends, on the peer's turn: the computer waits for a real move.
void BotConversationTest::unreadableMovesGetNoMoveFromTheComputer()
{
    Recorded computer(true);
    computer.conversation.begin();
    computer.conversation.receive(wire::handshakeAnswer());
    const QStringList unreadable{"4:9,2[redraw|Show\r", "9:8,2[redraw|Show\r", "x:1,2[redraw|Show\r", QString()};
    // Each line alone, with time to answer it, as a peer typing them would give.
    for (int i = 0; i < 40; ++i) {
        computer.conversation.receive(unreadable.at(i % unreadable.size()));
        QTest::qWait(10);
    }
    QVERIFY2(computer.moves().isEmpty(), qPrintable(computer.moves().join(" | ")));
    QCOMPARE(computer.rules().phase, TurnPhase::PeerMove);
    QVERIFY(computer.hungUp.isEmpty());
    computer.conversation.receive(QStringLiteral("4:8,2[redraw|Show\r"));
    QTRY_VERIFY2(computer.moves().size() == 1, qPrintable(computer.sent.join(" | ") + computer.hungUp.join(",")));
    QTest::qWait(200);
    QCOMPARE(computer.moves().size(), 1);
}

void BotConversationTest::aPeerSilentForTheIdleLimitIsLetGo_data()
{
    QTest::addColumn<QString>("heard"); // halfway through the limit
    QTest::addColumn<bool>("counts");
    QTest::newRow("a chat line") << QStringLiteral("Chat<p> still here") << true;
    QTest::newRow("a byte that makes no message") << QStringLiteral("x") << false;
}

// The limit counts from the last whole message heard.
void BotConversationTest::aPeerSilentForTheIdleLimitIsLetGo()
{
    QFETCH(QString, heard);
    QFETCH(bool, counts);
    seams::ManualClock clock;
    bot::Settings settings = quickSettings();
    settings.idleSeconds = 600;
    Recorded computer(true, settings);
    computer.conversation.begin();
    computer.conversation.receive(wire::handshakeAnswer());
    clock.advance(300'000);
    computer.conversation.receive(heard);
    clock.advance(counts ? 599'999 : 299'999);
    QVERIFY(computer.hungUp.isEmpty());
    clock.advance(1);
    QCOMPARE(computer.hungUp, QStringList{QStringLiteral("idle for 600 s")});
}

void BotConversationTest::theFallbackMoveIsTheFirstLegalOne_data()
{
    QTest::addColumn<int>("fullColumns"); // filled from the left
    QTest::addColumn<int>("bombs");       // the side to move has
    QTest::addColumn<int>("move");
    QTest::newRow("a fresh board: a disc in column 1") << 0 << 3 << tg::dropMove(0);
    QTest::newRow("columns 1 to 3 full: column 4") << 3 << 3 << tg::dropMove(3);
    QTest::newRow("every column full, a bomb in hand: a bomb on column 1") << 8 << 1 << tg::bombMove(0);
    QTest::newRow("every column full, no bomb: none") << 8 << 0 << tg::kNoMove;
}

void BotConversationTest::theFallbackMoveIsTheFirstLegalOne()
{
    QFETCH(int, fullColumns);
    QFETCH(int, bombs);
    QFETCH(int, move);
    tg::Position p;
    for (int c = 0; c < fullColumns; ++c)
        for (int h = 0; h < tg::kRows; ++h)
            p.disc[(c + h) % 2] |= tg::cellBit(c, h);
    p.bombs[p.side] = std::uint8_t(bombs);
    QCOMPARE(bot::anyLegalMove(p), move);
}

QTEST_GUILESS_MAIN(BotConversationTest)
#include "tst_bot_conversation.moc"
