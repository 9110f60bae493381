// The computer opponent over loopback: real copies of the game play whole
// games against it, and a scripted peer checks what it says byte for byte.
#include "bot/conversation.h"
#include "bot/engine/search.h"
#include "bot/position_of.h"
#include "bot/options.h"
#include "bot/session.h"
#include "bot/sharing.h"
#include "bot/thinker.h"
#include "app/command_line.h"
#include "net/wire.h"
#include "seams/clock.h"
#include "support/controls_of.h"
#include "support/copies.h"
#include "support/fake_connection.h"
#include "support/peer.h"
#include "support/recorders.h"
#include "support/views.h"
#include "support/wait.h"

#include <QProcess>
#include <QtTest>

#include <algorithm>
#include <ctime>
#include <limits>
#include <memory>
#include <random>
#include <sched.h>
#include <thread>

namespace {

// The computer plays a fixed depth with no clock in these games, and the
// copy's player does too, so a game played here and the same game played
// over the wire go alike move for move.
constexpr int kBotLevel = 4;
constexpr int kCopyLevel = 3;
// A million milliseconds is more than sixteen minutes a move, so the level's depth ends a search
// and not the clock. A limit that could run out would let the speed of the machine choose moves,
// and the two runs of a seed would part.
constexpr int kNoClockMs = 1000000;

// Settings for a listening computer whose games depend on the seed alone. Port "0" has the system
// pick a free port, which the tests then read from listeningPort(). Tests that want a hurried
// computer lower thinkMs, and those that want it to connect turn listen off and set host and port.
bot::Settings botSettings(std::uint64_t seed)
{
    bot::Settings s;
    s.listen = true;
    s.port = QStringLiteral("0");
    s.level = kBotLevel;
    s.thinkMs = kNoClockMs;
    s.seed = seed;
    s.quiet = true;
    return s;
}

// The player at the copy's mouse: two random drops, then a searching player.
struct CopyPlayer {
    // The searching player gets a seed derived from the game's, so that it differs from the one
    // given to rng and to the computer: seed 1 gives it 10, seed 2 gives it 17. Both runs of a
    // game build this player from the same seed, which is what makes them comparable.
    explicit CopyPlayer(std::uint64_t seed) : rng(seed), player(kCopyLevel, kNoClockMs, seed * 7 + 3, 16) {}
    int choose(const tg::Position &p)
    {
        // The count is read before it is raised, so calls 0 and 1 drop at random and the third
        // call is the first to search. Both rng and the search carry state from call to call, so
        // choose() must be called exactly once for each move played, with no call to spare.
        if (movesMade++ < 2)
            return tg::randomDrop(p, rng);
        return player.choose(p).move;
    }
    std::mt19937_64 rng;
    tg::LevelPlayer player;
    int movesMade = 0;
};

// What simulate() found, for comparison with the game played through the window. The result stays
// None if no end was seen, so a predicate for seedFor() that wants a finished game has to rule
// that value out.
struct Outcome {
    bot::Result result = bot::Result::None; // from the computer's side
    int botBombs = 0;
    int copyBombs = 0;
};

// One game between the computer (listening) and the copy's player, played
// out of sight on two game cores, each side keeping it as over the wire.
Outcome simulate(std::uint64_t seed, bool bombless)
{
    // Two cores joined without sockets or windows. The listener plays the computer's side, as
    // player 1, and the joiner plays the copy's, as player 2.
    CorePair pair;
    for (CoreCopy *side : {&pair.listener, &pair.joiner}) {
        (*side)->setShowsBoxes(false);
        (*side)->setSoundOn(false);
    }
    // Set before pair.connect(), just as the window test ticks its box before it connects, so that
    // both runs ask for a bombless game at the same point.
    pair.joiner->setBombless(bombless); // the copy's "Bombless game" box
    Outcome o;
    // The computer's result: the first end its core finds, but for a last disc
    // that fills the top row and wins, whose end comes with the copy's win line.
    bool winLineDue = false;
    // The signals are watched on the computer's core alone. A winner of '1' is the listener, so
    // here the computer, and the test for None keeps the first end found from being replaced by a
    // later one.
    QObject::connect(pair.listener.core.get(), &GameCore::winningLineFound, [&](char winner) {
        if (o.result == bot::Result::None)
            o.result = winner == '1' ? bot::Result::ComputerWon : bot::Result::PeerWon;
    });
    // A disc that fills the top row and also makes four can be announced as a draw first. While
    // winLineDue is set that draw is passed over, and the result waits for the winning line. Both
    // lambdas hold o and winLineDue by reference, so these must outlive the pair's last signal.
    QObject::connect(pair.listener.core.get(), &GameCore::gameDrawn, [&] {
        if (o.result == bot::Result::None && !winLineDue)
            o.result = bot::Result::Draw;
    });
    pair.connect();
    // The same level, time and seed that botSettings(seed) gives the real computer. A change to
    // one without the other makes the expected game differ from the one played over the wire.
    tg::LevelPlayer botPlayer(kBotLevel, kNoClockMs, seed);
    CopyPlayer copyPlayer(seed);
    // Each pass plays one move, for whichever side has the turn. A finished game leaves through
    // the break below; the 300 is a stop for a game that fails to end.
    for (int ply = 0; ply < 300; ++ply) {
        const tg::Position botView = bot::positionOf(pair.listener.rules());
        const tg::Position copyView = bot::positionOf(pair.joiner.rules());
        // Both views are taken afresh at the top of the pass, after the last delivery. The phase
        // alone does not settle whether a side may move: with the top row full there is no column
        // left to drop in, so that side is treated as finished.
        if (pair.joiner.rules().phase == TurnPhase::OwnMove && !copyView.topRowFull()) {
            const int m = copyPlayer.choose(copyView);
            o.copyBombs += tg::isBomb(m) ? 1 : 0;
            bot::playOnCore(*pair.joiner.core, m);
        } else if (pair.listener.rules().phase == TurnPhase::OwnMove && !botView.topRowFull()) {
            const int m = botPlayer.choose(botView).move;
            o.botBombs += tg::isBomb(m) ? 1 : 0;
            // The move is tried on a copy of the position first, because playing it on the core
            // may raise gameDrawn at once, and that handler needs winLineDue already set. A bomb
            // is excluded, as the case concerns a disc that lands in the last free top cell.
            tg::Position after = botView;
            winLineDue = !tg::isBomb(m) && after.play(m) == tg::Outcome::Win && after.topRowFull();
            bot::playOnCore(*pair.listener.core, m);
        } else {
            break; // the game is over on both sides
        }
        // Carries the move across to the other core. Without it the next pass would still see the
        // old turn on one side and an outdated board.
        pair.deliver();
    }
    return o;
}

// The first seed whose game ends as wanted.
std::uint64_t seedFor(bool bombless, const std::function<bool(const Outcome &)> &wanted)
{
    // Seeds are tried in order, so the same one is found on every run while the players are
    // unchanged. They start at 1, which leaves 0 free to mean that none of the 400 fitted; callers
    // must check for it.
    for (std::uint64_t seed = 1; seed <= 400; ++seed)
        if (wanted(simulate(seed, bombless)))
            return seed;
    return 0;
}

// The same kind of position that bot::positionOf() makes from a core's rules, but with the bombs
// read from what the window shows. It must agree with the simulated copy's view at each move, or
// the copy's player would choose differently here. The count of bombs the computer fired has to be
// passed in, since the widgets read here show the copy's own.
tg::Position positionOf(const GameWindow &copy, int botBombsFired)
{
    tg::Position p;
    p.disc[0] = p.disc[1] = 0;
    for (int c = 1; c <= 8; ++c)
        for (int r = 1; r <= 8; ++r) {
            // Cells are numbered from 1 with row 8 at the bottom, while cellBit() counts both from
            // 0 with the bottom row as 0. So column 4, row 8 becomes cellBit(3, 0). A cell value
            // of '1' or '2' becomes disc index 0 or 1, and other values are left out as empty.
            const char x = char(copy.core().rules().cell(c, r));
            if (x == '1' || x == '2')
                p.disc[x - '1'] |= tg::cellBit(c - 1, 8 - r);
        }
    // The copy is the side to move: index 0 when it listens, 1 when it joined. The bomb counts
    // below use the same index, and side ^ 1 turns 0 into 1 and 1 into 0 for the opponent.
    p.side = copy.core().rules().listening ? 0 : 1;
    const bool bombless = !shown(copy, control<QGroupBox>(copy, "BombsGroup"));
    int own = 0;
    for (const ShapeWidget *s : {control<ShapeWidget>(copy, "BombDisc1"), control<ShapeWidget>(copy, "BombDisc2"), control<ShapeWidget>(copy, "BombDisc3")})
        own += shown(copy, s) ? 1 : 0;
    p.bombs[p.side] = std::uint8_t(bombless ? 0 : own);
    // Derived by subtraction and kept in eight unsigned bits, so botBombsFired must not exceed
    // kBombsPerGame; a larger count would wrap to a big number instead of going below zero.
    p.bombs[p.side ^ 1] = std::uint8_t(bombless ? 0 : tg::kBombsPerGame - botBombsFired);
    return p;
}

bool topRowFull(const GameWindow &copy)
{
    // Reads the colour of each column's top disc as drawn. White is an empty cell, so a single
    // white one means that a column can still take a disc.
    for (int c = 1; c <= 8; ++c)
        if (topDisc(copy, c)->brushColor() == clWhite)
            return false;
    return true;
}

// The copy's turn, and a game still going on.
bool copyMayMove(const GameWindow &copy)
{
    // All three checks are needed before a move is pressed: the column buttons are out, no end of
    // game is offering another, and some column has room. The random movers in the tests below
    // rely on the last one, since they draw columns until they hit an open one.
    return columnButtons(copy) == QLatin1String("shown") && !shown(copy, control<GlyphButton>(copy, "PlayAgainButton")) && !topRowFull(copy);
}

// Plays one move through the copy's window as a player would.
void playOnCopy(GameWindow &copy, int move)
{
    // Moves count columns from 0 and the window's buttons from 1. The checks in this helper return
    // from the helper alone, so a failed press marks the test as failed but the calling test
    // carries on to its own next check.
    const int column = tg::moveColumn0(move) + 1;
    if (tg::isBomb(move)) {
        // Takes the first bomb disc still shown, since a fired one is hidden. The order matters:
        // the disc is pressed, then the prompt's OK, and after that the column button names the
        // target of the bomb and no longer a drop.
        ShapeWidget *const one = control<ShapeWidget>(copy, "BombDisc1"), *const two = control<ShapeWidget>(copy, "BombDisc2");
        ShapeWidget *bomb = shown(copy, one) ? one : shown(copy, two) ? two : control<ShapeWidget>(copy, "BombDisc3");
        QTest::mousePress(bomb, Qt::LeftButton);
        QVERIFY(press(control<GlyphButton>(copy, "BombOkButton")));
    }
    QVERIFY(press(columnButton(copy, column)));
}

// Counts the computer's bombs as the copy's log tells them. The whole-game test depends on this
// twice: to work out how many bombs the computer has left, and to compare with the simulated count
// at the end.
int nukedLines(const GameWindow &copy)
{
    int n = 0;
    for (const QString &line : lines(control<TextBox>(copy, "StatusLogView")))
        n += line.endsWith(QLatin1String(" was just nuked!")) ? 1 : 0;
    return n;
}

// Boxes other than the copy's own bomb-arming prompt.
QStringList unexpectedBoxes(const MessageBoxRecorder &boxes)
{
    QStringList out;
    for (const QString &box : boxes.shown())
        if (box != QLatin1String("NUKE: Click on the button of the row to nuke"))
            out << box;
    return out;
}

} // namespace

// The tests work at three depths: real windows against a session, a scripted peer that sees the
// raw bytes, and single parts such as Thinker or Conversation with no socket. Qt Test runs the
// private slots in the order declared here and feeds a slot from the one of the same name ending
// in _data.
class BotWireTest : public QObject {
    Q_OBJECT
private slots:
    void aCopyPlaysWholeGamesAgainstTheComputer_data();
    void aCopyPlaysWholeGamesAgainstTheComputer();
    void theComputerAsConnectorNeverSendsAnIllegalMoveToARandomMover();
    void aListeningCopyTakesTheComputersAnswerAndBomblessRequestBoth();
    void theComputerStartsTheNextGameItselfWhenAskedTo();
    void aCopyThatQuitsMakesRoomForTheNextJoiner();
    void twoCopiesPlayTheComputerAtOnce();
    void theResultLineCountsEachSidesBombs_data();
    void theResultLineCountsEachSidesBombs();
    void anUnverifiedPeerIsDroppedAfterThreeSeconds();
    void anIllegalMoveIsRefusedAndTheConnectionClosed_data();
    void anIllegalMoveIsRefusedAndTheConnectionClosed();
    void messagesSharingAChunkAreEachHandledAndChatIsNeverActedOn();
    void aMoveInTwoReceivesIsOneHonestMove_data();
    void aMoveInTwoReceivesIsOneHonestMove();
    void itsOwnChatLinesCarryNoWordACopyActsOn();
    void aCopyStartedWithConnectJoinsTheComputerOnceOkIsPressed();
    void twoComputerProgramsPlayEachOtherToResults();
    void aCancelledSearchEndsAtOnceHoweverSoonItIsCancelled();
    void aNewGamesTableIsClearedOffTheThreadThatReadsTheWire();
    void thinkingAheadGivesWayAtOnceAndOnlyTheTopLevelDoesIt_data();
    void thinkingAheadGivesWayAtOnceAndOnlyTheTopLevelDoesIt();
    void theCommandLineTakesOnlySettingsItCanPlayWith_data();
    void theCommandLineTakesOnlySettingsItCanPlayWith();
    void aServersTableMemoryAndThreadsAreSharedOutAmongItsGames_data();
    void aServersTableMemoryAndThreadsAreSharedOutAmongItsGames();
    void theThreadsByDefaultAreTheCoresThisProcessMayUse();
    void aListeningComputerSharesOutByThePlayersPresent_data();
    void aListeningComputerSharesOutByThePlayersPresent();
};

namespace {
// Counts the cores in this process's affinity mask, not those of the machine, because that is what
// the default thread count is compared with. If the mask cannot be read it answers 1.
int coresAllowed()
{
    cpu_set_t mask;
    CPU_ZERO(&mask);
    return sched_getaffinity(0, sizeof mask, &mask) == 0 ? CPU_COUNT(&mask) : 1;
}
} // namespace

void BotWireTest::aCopyPlaysWholeGamesAgainstTheComputer_data()
{
    QTest::addColumn<bool>("bombless");
    QTest::addColumn<int>("wanted"); // bot::Result
    QTest::addColumn<bool>("bombsEachSide");
    QTest::newRow("the computer wins") << false << int(bot::Result::ComputerWon) << false;
    QTest::newRow("the copy's player wins") << false << int(bot::Result::PeerWon) << false;
    QTest::newRow("a drawn bombless game") << true << int(bot::Result::Draw) << false;
    // The wanted result is not looked at in this row. With bombsEachSide set, any finished game
    // will do as long as each side fired at least one bomb.
    QTest::newRow("bombs fired by each side") << false << int(bot::Result::None) << true;
}

void BotWireTest::aCopyPlaysWholeGamesAgainstTheComputer()
{
    QFETCH(bool, bombless);
    QFETCH(int, wanted);
    QFETCH(bool, bombsEachSide);
    const std::uint64_t seed = seedFor(bombless, [&](const Outcome &o) {
        if (bombsEachSide)
            return o.botBombs > 0 && o.copyBombs > 0 && o.result != bot::Result::None;
        return int(o.result) == wanted;
    });
    QVERIFY2(seed != 0, "no game of the kind among the seeds tried");
    // seedFor() hands back the seed and not the outcome, so the game is simulated once more. It
    // comes out the same because nothing in it depends on time or on state outside the seed.
    const Outcome expected = simulate(seed, bombless);

    // Declared before the session and the window, so it is destroyed after them and still records
    // any box raised while they close.
    SeamRecorders seams;
    bot::Session computer(botSettings(seed));
    QVERIFY(computer.start());
    auto copy = makeCopy();
    copy->show();
    control<QCheckBox>(*copy, "BomblessBox")->setChecked(bombless);
    connectTo(*copy, computer.listeningPort());
    // There is no conversation until a joiner has been taken in, so the pointer is tested before
    // ready() is asked of it.
    QVERIFY(waitUntil([&] { return computer.conversation() && computer.conversation()->ready(); }));

    CopyPlayer player(seed);
    int copyBombs = 0;
    auto *const playAgainButton = control<GlyphButton>(*copy, "PlayAgainButton");
    for (int ply = 0; ply < 300 && !shown(*copy, playAgainButton); ++ply) {
        // The wait can end for two reasons, the copy's turn or the end of the game, and the check
        // below tells them apart. Choosing a move for a game that had just ended would use up a
        // turn of the player's state and press a hidden button.
        QVERIFY2(waitUntil([&] { return copyMayMove(*copy) || shown(*copy, playAgainButton); }, 10000),
                 "neither the copy's turn nor the end of the game");
        if (shown(*copy, playAgainButton))
            break;
        const int move = player.choose(positionOf(*copy, nukedLines(*copy)));
        copyBombs += tg::isBomb(move) ? 1 : 0;
        playOnCopy(*copy, move);
    }
    // Both sides know how it ended.
    QVERIFY(waitUntil([&] { return computer.conversation()->gamesFinished() == 1 && shown(*copy, playAgainButton); }));
    const bot::GameTally &m = computer.conversation()->game();
    const RulesState &computerSide = computer.conversation()->core().rules();
    // This is where the replay is proved: result and bombs of both sides must match the
    // simulation. A difference here usually means that the two players were not built or called
    // alike, or that positionOf() misread the window.
    QCOMPARE(int(m.result), int(expected.result));
    QCOMPARE(m.ownBombs, expected.botBombs);
    QCOMPARE(copyBombs, expected.copyBombs);
    QCOMPARE(nukedLines(*copy), expected.botBombs);
    auto *const statusLogView = control<TextBox>(*copy, "StatusLogView");
    const QStringList log = lines(statusLogView);
    switch (expected.result) {
    case bot::Result::ComputerWon: // the copy finds the computer's four, books and logs it
        QTRY_COMPARE(copy->core().rules().player1Wins, 1);
        QCOMPARE(copy->core().rules().player2Wins, 0);
        QVERIFY(lines(statusLogView).contains(QStringLiteral("Player 1 has won!")));
        break;
    case bot::Result::PeerWon: // the computer tells the copy it has won
        QTRY_VERIFY(lines(statusLogView).contains(QStringLiteral("Player 2 has won!")));
        QCOMPARE(copy->core().rules().player2Wins, 1);
        break;
    default:
        QTRY_VERIFY(lines(statusLogView).contains(QStringLiteral("Cats Game!"))
                    || lines(statusLogView).contains(QStringLiteral("Cats game!")));
        // A draw leaves gamesPlayed at 0, so that counter takes in decided games alone. The test
        // against a random mover uses this to show that the copy won none.
        QCOMPARE(copy->core().rules().gamesPlayed, 0);
        break;
    }
    // The winner's points, whoever found the four; every bomb costs its bomber.
    const int computerWon = expected.result == bot::Result::ComputerWon ? 1 : 0;
    const int copyWon = expected.result == bot::Result::PeerWon ? 1 : 0;
    // The computer listened, so it is player 1. A win after one bomb leaves 10000 - 5000 = 5000
    // points, and a loss after two leaves -10000, so scores may be negative.
    QCOMPARE(copy->core().rules().player1Points, 10000 * computerWon - 5000 * expected.botBombs);
    QCOMPARE(copy->core().rules().player2Points, 10000 * copyWon - 5000 * copyBombs);
    // Both boards show the same final position.
    for (int c = 1; c <= 8; ++c)
        for (int r = 1; r <= 8; ++r)
            QCOMPARE(computerSide.cell(c, r), copy->core().rules().cell(c, r));
    QVERIFY(!log.join('\n').contains(QLatin1String("hacker")));
    QCOMPARE(unexpectedBoxes(seams.boxes), QStringList());
    QCOMPARE(seams.conversions.messages, QStringList());
    // The greeting and the line after the game reached the chat box.
    QTRY_COMPARE(lines(control<TextBox>(*copy, "ChatLog")).size(), 2);
    QVERIFY(lines(control<TextBox>(*copy, "ChatLog")).first().startsWith(QLatin1String("<Computer> ")));
}

// Here the roles are turned round: the copy listens as player 1 and the computer joins as player
// 2. The copy's own rules judge each move it receives, so a bad one would show up in its log as a
// hacker line. Three milliseconds to think make the computer answer from searches that are cut
// short.
void BotWireTest::theComputerAsConnectorNeverSendsAnIllegalMoveToARandomMover()
{
    SeamRecorders seams;
    auto copy = makeCopy();
    copy->show();
    const quint16 port = becomeListener(*copy);
    QVERIFY(port != 0);
    bot::Settings s = botSettings(11);
    s.listen = false;
    s.host = QStringLiteral("127.0.0.1");
    s.port = QString::number(port);
    s.level = tg::kTopLevel;
    s.thinkMs = 3;
    bot::Session computer(s);
    QVERIFY(computer.start());
    QVERIFY(waitUntil([&] { return copy->core().rules().peerVerified; }));

    std::mt19937_64 rng(5);
    const int games = 12;
    for (int game = 1; game <= games; ++game) {
        for (int ply = 0; ply < 200; ++ply) {
            QVERIFY(waitUntil([&] { return copyMayMove(*copy) || shown(*copy, control<GlyphButton>(*copy, "PlayAgainButton")); }, 10000));
            if (shown(*copy, control<GlyphButton>(*copy, "PlayAgainButton")))
                break;
            // Columns run from 1 to 8 and are drawn again while the top disc is taken. The loop
            // ends because copyMayMove() has just held, which means at least one column is open.
            int column;
            do
                column = int(rng() % 8) + 1;
            while (topDisc(*copy, column)->brushColor() != clWhite);
            QVERIFY(press(columnButton(*copy, column)));
        }
        // Waited for before the rematch is asked for. An "AGAIN" that reached the computer before
        // it had booked the end would reset a game that it had not yet counted.
        QVERIFY(waitUntil([&] { return computer.conversation()->gamesFinished() == game; }));
        QVERIFY(press(control<GlyphButton>(*copy, "PlayAgainButton"))); // "AGAIN" from the copy
    }
    QVERIFY(!lines(control<TextBox>(*copy, "StatusLogView")).join('\n').contains(QLatin1String("hacker")));
    QCOMPARE(unexpectedBoxes(seams.boxes), QStringList());
    QCOMPARE(seams.conversions.messages, QStringList());
    // Since draws are not counted in gamesPlayed, equality means that no game went to the copy.
    // The next line then allows at most one of the twelve to be a draw.
    QCOMPARE(copy->core().rules().gamesPlayed, copy->core().rules().player2Wins); // every decided game the computer's
    QVERIFY(copy->core().rules().player2Wins >= games - 1);
}

void BotWireTest::aListeningCopyTakesTheComputersAnswerAndBomblessRequestBoth()
{
    // A copy that reads one receive as one message would see only "BOMBLESS"
    // if the two lines arrived together, and drop the computer as unverified.
    SeamRecorders seams;
    FollowingClock clock;
    auto copy = makeCopy();
    copy->show();
    const quint16 port = becomeListener(*copy);
    QVERIFY(port != 0);
    bot::Settings s = botSettings(13);
    s.listen = false;
    s.host = QStringLiteral("127.0.0.1");
    s.port = QString::number(port);
    s.bombless = true;
    bot::Session computer(s);
    QVERIFY(computer.start());
    // The two signs stand for the two messages: peerVerified for the handshake answer, and the
    // hidden bombs group for "BOMBLESS". Losing either one leaves this wait unfulfilled.
    QVERIFY(waitUntil([&] { return copy->core().rules().peerVerified && !shown(*copy, control<QGroupBox>(*copy, "BombsGroup")); }));
    QVERIFY(lines(control<TextBox>(*copy, "StatusLogView")).contains(QStringLiteral("Bombless game asked for, acknowledged.")));
    // Its first move arrives as a move of its own, after the greeting.
    QVERIFY(waitUntil([&] { return copyMayMove(*copy); }));
    QCOMPARE(lines(control<TextBox>(*copy, "ChatLog")), QStringList{QStringLiteral("<Computer> Hello, I am the computer. Good luck!")});
    clock.skip(GameCore::kHandshakeCheckMs); // past the copy's deadline: still connected
    QTest::qWait(100);
    // The handshake deadline has been passed on the clock and the event loop has had 100 ms to act
    // on it. A computer dropped as unverified would have lost its conversation by now.
    QVERIFY(computer.conversation() != nullptr);
    QCOMPARE(unexpectedBoxes(seams.boxes), QStringList());
    QCOMPARE(seams.conversions.messages, QStringList());
}

// The copy's player presses columns and nothing else, so a second finished game is possible only
// if the computer asked for it. Level 1 and two milliseconds of thought keep the two games short.
void BotWireTest::theComputerStartsTheNextGameItselfWhenAskedTo()
{
    SeamRecorders seams;
    bot::Settings s = botSettings(3);
    s.rematch = true;
    s.level = 1;
    s.thinkMs = 2;
    bot::Session computer(s);
    QVERIFY(computer.start());
    auto copy = makeCopy();
    copy->show();
    connectTo(*copy, computer.listeningPort());
    QVERIFY(waitUntil([&] { return computer.conversation() && computer.conversation()->ready(); }));
    std::mt19937_64 rng(8);
    while (computer.conversation()->gamesFinished() < 2) {
        // The second game may end on the computer's move while the copy waits for its turn. That
        // is why the count is part of the wait and is read again before a column is pressed.
        QVERIFY(waitUntil([&] { return copyMayMove(*copy) || computer.conversation()->gamesFinished() >= 2; }, 10000));
        if (computer.conversation()->gamesFinished() >= 2)
            break;
        int column;
        do
            column = int(rng() % 8) + 1;
        while (topDisc(*copy, column)->brushColor() != clWhite);
        QVERIFY(press(columnButton(*copy, column)));
    }
    // The copy never pressed "&Play Again": the second game began with the computer's "AGAIN".
    QTRY_VERIFY(lines(control<TextBox>(*copy, "StatusLogView")).contains(QStringLiteral("Playing Again, get ready!")));
    QCOMPARE(unexpectedBoxes(seams.boxes), QStringList());
}

void BotWireTest::aCopyThatQuitsMakesRoomForTheNextJoiner()
{
    SeamRecorders seams;
    bot::Settings s = botSettings(4);
    s.players = 1;
    bot::Session computer(s);
    QVERIFY(computer.start());
    auto first = makeCopy();
    connectTo(*first, computer.listeningPort());
    QVERIFY(waitUntil([&] { return computer.conversation() && computer.conversation()->ready(); }));
    // A second player knocks while the only place is taken: turned away at once.
    auto second = makeCopy();
    connectTo(*second, computer.listeningPort());
    QVERIFY(waitUntil([&] { return lines(control<TextBox>(*second, "StatusLogView")).contains(QStringLiteral("The server has disconnected you.")); }));
    // Told why, in the chat, before the close.
    QCOMPARE(lines(control<TextBox>(*second, "ChatLog")),
             QStringList{QStringLiteral("<Computer> Sorry, I am playing someone else. Please try again later.")});
    // The joiner that was turned away is not counted as served, which is what lets the third one
    // be recognised below as number 2.
    QCOMPARE(computer.peersServed(), 1);
    first.reset(); // closing the window sends "QUIT"
    // The place is free once the computer has handled the departure, not when the window closes.
    // Connecting the third copy before that could get it turned away like the second.
    QVERIFY(waitUntil([&] { return computer.playing() == 0; }));
    auto third = makeCopy();
    connectTo(*third, computer.listeningPort());
    QVERIFY(waitUntil([&] { return computer.peersServed() == 2 && computer.conversation()
                                   && computer.conversation()->ready(); }));
    // No drops yet: the newcomer has a fresh game and not the board that the first copy left.
    QCOMPARE(computer.conversation()->game().drops, 0);
    QCOMPARE(unexpectedBoxes(seams.boxes), QStringList());
}

void BotWireTest::twoCopiesPlayTheComputerAtOnce()
{
    SeamRecorders seams;
    bot::Settings s = botSettings(14);
    s.level = 1;
    s.thinkMs = 20;
    bot::Session computer(s);
    QVERIFY(computer.start());
    auto first = makeCopy();
    auto second = makeCopy();
    first->show();
    second->show();
    connectTo(*first, computer.listeningPort());
    connectTo(*second, computer.listeningPort());
    QVERIFY(waitUntil([&] { return computer.playing() == 2; }));
    // The same column on both: each board is its own, and each gets its answer.
    for (GameWindow *copy : {first.get(), second.get()}) {
        QVERIFY(waitUntil([&] { return copyMayMove(*copy); }));
        QVERIFY(press(columnButton(*copy, 4)));
    }
    for (GameWindow *copy : {first.get(), second.get()}) {
        QVERIFY(waitUntil([&] { return copyMayMove(*copy); }));
        // The bottom cell of column 4 belongs to player 2, the joining copy, on both boards. On
        // one shared board the second disc would have had to land higher up.
        QCOMPARE(copy->core().rules().cell(4, 8), Cell::Player2);
        QVERIFY(!lines(control<TextBox>(*copy, "StatusLogView")).join('\n').contains(QLatin1String("hacker")));
    }
    QCOMPARE(computer.peersServed(), 2);
    QCOMPARE(unexpectedBoxes(seams.boxes), QStringList());
}

void BotWireTest::theResultLineCountsEachSidesBombs_data()
{
    QTest::addColumn<int>("result"); // bot::Result
    QTest::addColumn<int>("moves");
    QTest::addColumn<int>("own");
    QTest::addColumn<int>("peer");
    QTest::addColumn<QString>("line");
    QTest::newRow("no bombs") << int(bot::Result::Draw) << 64 << 0 << 0 << QStringLiteral("game 3: draw in 64 moves");
    QTest::newRow("one move") << int(bot::Result::PeerWon) << 1 << 0 << 0 << QStringLiteral("game 3: opponent won in 1 move");
    QTest::newRow("one of its own") << int(bot::Result::ComputerWon) << 20 << 1 << 0
                                    << QStringLiteral("game 3: computer won in 20 moves, 1 bomb fired by the computer");
    QTest::newRow("three of its own") << int(bot::Result::ComputerWon) << 20 << 3 << 0
                                      << QStringLiteral("game 3: computer won in 20 moves, 3 bombs fired by the computer");
    QTest::newRow("the opponent's only") << int(bot::Result::PeerWon) << 20 << 0 << 1
                                         << QStringLiteral("game 3: opponent won in 20 moves, 1 bomb fired by the opponent");
    QTest::newRow("both sides'") << int(bot::Result::Draw) << 30 << 1 << 2
                                 << QStringLiteral("game 3: draw in 30 moves, 1 bomb fired by the computer and 2 by the opponent");
}

// Calls the function that words the line directly, with game number 3 in each row. The rows cover
// the singular for one move or one bomb, and the bomb clause, which is left out when neither side
// fired and names just the sides that did.
void BotWireTest::theResultLineCountsEachSidesBombs()
{
    QFETCH(int, result);
    QFETCH(int, moves);
    QFETCH(int, own);
    QFETCH(int, peer);
    QFETCH(QString, line);
    QCOMPARE(bot::gameResultLine(3, bot::Result(result), moves, own, peer), line);
}

void BotWireTest::anUnverifiedPeerIsDroppedAfterThreeSeconds()
{
    // Made before the session, so that the session's timers run on it from the start. Time then
    // moves only through advance(), and the deadline can be approached to the millisecond.
    seams::ManualClock clock;
    bot::Session computer(botSettings(5));
    QVERIFY(computer.start());
    ScriptedPeer peer;
    QVERIFY(peer.connectTo(computer.listeningPort()));
    QVERIFY(peer.waitFor("VER\r"));
    // A move before any answer counts for nothing: no reply comes.
    peer.send("4:8,2[redraw|Show\r");
    // The early move has to be read before the clock moves on. Otherwise the missing reply would
    // prove nothing, since the peer could be dropped before its message was looked at.
    QVERIFY(waitUntil([&] { return computer.conversation() && computer.conversation()->core().rules().messagesHandled > 0; }));
    // One millisecond short of the deadline the peer must still be connected, and the next one
    // must end it. Together the two steps pin the limit exactly and not just somewhere near.
    clock.advance(GameCore::kHandshakeCheckMs - 1);
    QVERIFY(!peer.waitDisconnected(50));
    clock.advance(1);
    QVERIFY(peer.waitDisconnected(5000));
    QCOMPARE(peer.received.left(4), QByteArray("VER\r"));
    QVERIFY(!peer.received.contains("[redraw|Show"));
}

void BotWireTest::anIllegalMoveIsRefusedAndTheConnectionClosed_data()
{
    QTest::addColumn<QByteArray>("moves");
    QTest::newRow("the same cell twice") << QByteArray("4:8,2[redraw|Show\r");
    // Row 5 floats whether or not the computer answered in column 4 too.
    QTest::newRow("a disc above an empty cell") << QByteArray("4:5,2[redraw|Show\r");
}

void BotWireTest::anIllegalMoveIsRefusedAndTheConnectionClosed()
{
    QFETCH(QByteArray, moves);
    bot::Settings s = botSettings(6);
    s.thinkMs = 5;
    s.level = tg::kTopLevel;
    bot::Session computer(s);
    QVERIFY(computer.start());
    ScriptedPeer peer;
    QVERIFY(peer.connectTo(computer.listeningPort()));
    QVERIFY(peer.waitFor("VER\r"));
    peer.send(wire::handshakeAnswer().toLatin1());
    QVERIFY(peer.waitFor("Chat<Computer> "));
    QTest::qWait(100);
    peer.send("4:8,2[redraw|Show\r");
    QVERIFY(peer.waitFor("[redraw|Show\r"));
    // Emptied after the computer's first answer, so that the comparison below covers everything
    // sent from then on: the refusal line and not a byte more, with no move in reply.
    peer.received.clear();
    peer.send(moves);
    QVERIFY(peer.waitDisconnected());
    // The connection ends in a reset and not in an ordinary close, and yet the refusal line must
    // have reached the peer before it.
    QVERIFY(peer.wasReset());
    QCOMPARE(peer.received, QByteArray("Hackers not welcome.\r"));
    QTRY_COMPARE(computer.conversation(), nullptr);
}

void BotWireTest::messagesSharingAChunkAreEachHandledAndChatIsNeverActedOn()
{
    bot::Settings s = botSettings(7);
    s.level = tg::kTopLevel;
    s.thinkMs = 5;
    bot::Session computer(s);
    QVERIFY(computer.start());
    ScriptedPeer peer;
    QVERIFY(peer.connectTo(computer.listeningPort()));
    QVERIFY(peer.waitFor("VER\r"));
    // The answer and "BOMBLESS" in one chunk: verified, and no bombs.
    peer.send(wire::handshakeAnswer().toLatin1() + "BOMBLESS\r");
    QVERIFY(peer.waitFor("Chat<Computer> "));
    QVERIFY(computer.conversation()->ready());
    // Index 0 is the listening side, so these are the computer's own bombs. None left shows that
    // "BOMBLESS" was handled although it came in the same chunk as the answer.
    QCOMPARE(computer.conversation()->position().bombs[0], 0);
    // waitFor() returned at the start of the greeting. The pause lets the rest arrive before the
    // buffer is emptied, or a late piece would be taken for a reply to the chat line.
    QTest::qWait(500);
    peer.received.clear();
    // A chat line full of keywords is only chat: nothing answers it.
    peer.send("Chat<x> VER points BOMBLESS Bomb:3 TUMBLEGRID18");
    QTest::qWait(300);
    QCOMPARE(peer.received, QByteArray());
    // A move and a rematch in one chunk: the move is applied, then the reset.
    peer.send("4:8,2[redraw|Show\rAGAIN\r");
    QTRY_COMPARE(computer.conversation()->game().drops, 0);
    // After the rematch the peer is to move again, which is also what makes the first of the two
    // moves below a legal one.
    QCOMPARE(computer.conversation()->core().rules().phase, TurnPhase::PeerMove);
    // Two moves in one chunk are two moves: the second comes before the
    // computer's answer, out of turn, and is refused as a copy refuses it.
    peer.received.clear();
    // The second disc would rest properly on the first, in row 7 above row 8, so its place is not
    // at fault. What gets it refused is the turn, because the computer has not answered yet.
    peer.send("4:8,2[redraw|Show\r4:7,2[redraw|Show\r");
    QVERIFY(peer.waitDisconnected());
    QCOMPARE(peer.received, QByteArray("Hackers not welcome.\r"));
}

void BotWireTest::aMoveInTwoReceivesIsOneHonestMove_data()
{
    QTest::addColumn<QStringList>("pieces");
    QTest::newRow("column and colon, then the rest") << QStringList{"4:", "8,2[redraw|Show\r"};
    QTest::newRow("three pieces") << QStringList{"4", ":8", ",2[redraw|Show\r"};
}

void BotWireTest::aMoveInTwoReceivesIsOneHonestMove()
{
    QFETCH(QStringList, pieces);
    bot::Settings s = botSettings(5);
    s.level = 1;
    s.thinkMs = 2;
    QStringList sent;
    QStringList hungUp;
    // The conversation is driven without a socket: the first callback collects what it would send
    // and the second its reasons for hanging up. Both write to the lists above by reference, so
    // the lists are declared first and outlive it.
    bot::Conversation computer(s, true,
                               {[&](const QString &text) { sent << text; },
                                [&](const QString &reason) { hungUp << reason; }, [](const QString &) {}, [] {}, nullptr});
    computer.begin();
    computer.receive(wire::handshakeAnswer());
    QVERIFY(computer.ready());
    for (const QString &piece : pieces)
        computer.receive(piece); // each as one receive returned it
    // Player 2's disc in the bottom of column 4 shows that the pieces were joined into one move.
    // Had a piece been judged by itself, there would be a refusal in sent or a reason in hungUp.
    QTRY_COMPARE(computer.core().rules().cell(4, 8), Cell::Player2);
    QVERIFY(hungUp.isEmpty());
    QVERIFY(!sent.contains(wire::refusalLine()));
}

void BotWireTest::itsOwnChatLinesCarryNoWordACopyActsOn()
{
    bot::Settings s = botSettings(9);
    s.level = 1;
    s.thinkMs = 2;
    bot::Session computer(s);
    QVERIFY(computer.start());
    ScriptedPeer peer;
    QVERIFY(peer.connectTo(computer.listeningPort()));
    QVERIFY(peer.waitFor("VER\r"));
    peer.send(wire::handshakeAnswer().toLatin1());
    QVERIFY(peer.waitFor("Chat<Computer> "));
    // Lose quickly down column 1 so that the line after the game is sent too.
    for (int row = 8; row >= 5 && computer.conversation(); --row) {
        QTest::qWait(500);
        peer.send(QByteArray::number(1) + ":" + QByteArray::number(row) + ",2[redraw|Show\r");
        // After the first three discs a move or a "Win:" has to come back before the next is sent,
        // or it would be out of turn. The fourth is meant to end the game, so no answering move is
        // waited for.
        if (row > 5) {
            const int before = peer.received.count("[redraw|Show");
            QVERIFY(waitUntil([&] { return peer.received.count("[redraw|Show") > before || peer.received.contains("Win:"); }));
        }
    }
    QTest::qWait(600);
    // Chat lines carry no carriage return of their own, so a piece may hold other text in front of
    // one. Each is therefore cut from "Chat<" onwards before the words are looked for, and pieces
    // without chat are passed over.
    for (const QByteArray &piece : peer.received.split('\r')) {
        const int chat = piece.indexOf("Chat<");
        if (chat < 0)
            continue;
        const QByteArray line = piece.mid(chat);
        for (const char *word : {"VER", "points", "BOMBLESS", "Bomb:", "TUMBLEGRID18"})
            QVERIFY2(!line.contains(word), line.constData());
    }
    // Without this the loop above would succeed on a connection that carried no chat at all.
    QVERIFY(peer.received.count("Chat<Computer> ") >= 1);
}

void BotWireTest::aCopyStartedWithConnectJoinsTheComputerOnceOkIsPressed()
{
    SeamRecorders seams;
    bot::Session computer(botSettings(12));
    QVERIFY(computer.start());
    auto copy = makeCopy();
    copy->show();
    StartOptions options;
    options.connectHost = QStringLiteral("127.0.0.1");
    options.port = QString::number(computer.listeningPort());
    applyStartOptions(*copy, options);
    QTest::qWait(200);
    QCOMPARE(computer.peersServed(), 0); // nothing before OK
    QVERIFY(press(control<GlyphButton>(*copy, "OptionsOkButton")));
    QVERIFY(waitUntil([&] { return computer.conversation() && computer.conversation()->ready(); }));
    QVERIFY(press(columnButton(*copy, 4)));
    QVERIFY(waitUntil([&] { return copyMayMove(*copy); })); // the computer has answered
    // Two drops are the copy's disc and the computer's answer to it, so the game is under way on
    // the computer's side as well as in the window.
    QCOMPARE(computer.conversation()->game().drops, 2);
    QCOMPARE(unexpectedBoxes(seams.boxes), QStringList());
}

void BotWireTest::twoComputerProgramsPlayEachOtherToResults()
{
    QProcess listener, joiner;
    listener.start(QStringLiteral(TUMBLEGRID_BOT_PROGRAM),
                   {"--listen", "--port", "0", "--think", "20", "--seed", "1"});
    QVERIFY(listener.waitForStarted());
    // The port is chosen by the system and is known just from this first line, so the joiner
    // cannot be started until the line is complete.
    QVERIFY(waitUntil([&] { return listener.canReadLine(); }));
    const QString first = QString::fromLatin1(listener.readLine()).trimmed();
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("^listening on port (\\d+) ")).match(first);
    QVERIFY2(m.hasMatch(), qPrintable(first));
    // One side asking for rematches is enough: the listener runs without the option, and a second
    // game still has to follow. The different seeds keep the two programs from being given the
    // same one.
    joiner.start(QStringLiteral(TUMBLEGRID_BOT_PROGRAM),
                 {"--connect", "127.0.0.1", "--port", m.captured(1), "--think", "20", "--rematch", "--seed", "2"});
    QVERIFY(joiner.waitForStarted());
    // Output arrives in pieces that may break in the middle of a line. It is gathered here for the
    // whole test, so that later checks can search everything printed since the port line.
    QByteArray listened;
    QVERIFY(waitUntil([&] { listened += listener.readAll(); return listened.contains("game 2: "); }, 60000));
    joiner.terminate(); // says "QUIT" as it goes
    QVERIFY(joiner.waitForFinished());
    QCOMPARE(joiner.exitCode(), 0);
    QVERIFY(waitUntil([&] { listened += listener.readAll(); return listened.contains("left: quit"); }));
    listener.terminate();
    QVERIFY(listener.waitForFinished());
    QVERIFY(listened.contains("joined: 127.0.0.1:"));
    QVERIFY(QRegularExpression(QStringLiteral("game 1: (computer won|opponent won|draw) in \\d+ moves"))
                .match(QString::fromLatin1(listened)).hasMatch());
    // Leaving out the first letter makes the search match both "Error" and "error".
    QVERIFY(!joiner.readAllStandardError().contains("rror"));
}

void BotWireTest::aCancelledSearchEndsAtOnceHoweverSoonItIsCancelled()
{
    // A rematch or a departure cancels the search; with five seconds to
    // think, only a cancel that takes hold ends it within one.
    bot::Thinker thinker(tg::kTopLevel, 5000, 1, 16);
    QSignalSpy decided(&thinker, &bot::Thinker::decided);
    for (int round = 0; round < 3; ++round) {
        QElapsedTimer clock;
        clock.start();
        thinker.start(tg::Position::start(), round);
        thinker.cancel();
        // wait() looks for a new signal, so it can time out when the decision has already been
        // delivered. The count covers that case, and the comparison below also rules out a second
        // decision from the same search.
        QVERIFY(decided.wait(1000) || decided.count() == round + 1);
        QCOMPARE(decided.count(), round + 1);
        QVERIFY(clock.elapsed() < 1000);
        // A thinker that still called itself busy here could not be trusted with the next round's
        // start, which follows at once on the same object.
        QVERIFY(!thinker.busy());
    }
}

void BotWireTest::aNewGamesTableIsClearedOffTheThreadThatReadsTheWire()
{
    // A server reads every player's wire on one thread, so a new game's
    // table, the biggest thing a player costs, is cleared on its search's
    // own thread. The yardstick: the quickest of three tables of the same
    // size made and cleared here (the first pages a process maps may come
    // slower). Both are this thread's CPU time, so a loaded machine that
    // is slow to schedule the search's thread changes neither.
    const auto threadCpuNs = [] {
        timespec now{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
    };
    // An entry is 16 bytes, so 128 MB is 2^27 / 2^4 = 2^23 entries, or 23 bits. A table this large
    // takes long enough to clear that the cost stands out from that of starting a thread.
    const unsigned bits = tg::Table::bitsForMegabytes(128);
    qint64 clearing = std::numeric_limits<qint64>::max();
    for (int i = 0; i < 3; ++i) {
        const qint64 before = threadCpuNs();
        {
            const tg::Table table(bits);
        }
        clearing = std::min(clearing, threadCpuNs() - before);
    }
    const qint64 before = threadCpuNs();
    bot::Thinker thinker(tg::kTopLevel, 20, 1, bits);
    QSignalSpy decided(&thinker, &bot::Thinker::decided);
    thinker.start(tg::Position::start(), 1);
    const qint64 handedOver = threadCpuNs() - before;
    // Making the thinker and starting its search may cost this thread less than a quarter of one
    // table. If a table takes 40 ms, the handover has to stay under 10 ms, which clearing it here
    // could not do.
    QVERIFY2(handedOver * 4 < clearing,
             qPrintable(QStringLiteral("made and started in %1 us of this thread's time, a table alone takes %2 us")
                            .arg(handedOver / 1000)
                            .arg(clearing / 1000)));
    QVERIFY(decided.wait(10000));
    QVERIFY(decided.at(0).at(0).toInt() != tg::kNoMove);

    // A cancel before the table is ready still ends the search at once.
    bot::Thinker cancelled(tg::kTopLevel, 60000, 1, bits);
    // A minute to think is far beyond the ten seconds waited for below, so a decision within the
    // wait comes from the cancel and not from the search running out of time.
    QSignalSpy cancelledDecided(&cancelled, &bot::Thinker::decided);
    cancelled.start(tg::Position::start(), 1);
    cancelled.cancel();
    QVERIFY(cancelledDecided.wait(10000));
}

void BotWireTest::thinkingAheadGivesWayAtOnceAndOnlyTheTopLevelDoesIt_data()
{
    QTest::addColumn<int>("level");
    QTest::addColumn<bool>("cancelFirst"); // a rematch or a departure before the opponent's move
    QTest::newRow("top level, then its next move") << tg::kTopLevel << false;
    QTest::newRow("top level, cancelled, then its next move") << tg::kTopLevel << true;
    QTest::newRow("a lower level does not think ahead") << tg::kTopLevel - 1 << false;
}

void BotWireTest::thinkingAheadGivesWayAtOnceAndOnlyTheTopLevelDoesIt()
{
    QFETCH(int, level);
    QFETCH(bool, cancelFirst);
    // Thinking ahead may run for ten think times (here 50 s); the next move's
    // search must not wait for it. That search has a win at once, so it
    // decides within a second unless something holds it up.
    bot::Thinker thinker(level, 5000, 1, 16, nullptr, 2, true);
    QSignalSpy decided(&thinker, &bot::Thinker::decided);
    tg::Position afterOwnMove = tg::Position::start(true);
    // One disc in the middle, after which it is the opponent's turn. That is the kind of position
    // ponder() is given: the computer has moved and waits.
    afterOwnMove.drop(3);
    thinker.ponder(afterOwnMove);
    QCOMPARE(thinker.pondering(), level == tg::kTopLevel);
    if (cancelFirst)
        thinker.cancel();
    tg::Position winNow = tg::Position::start(true);
    // The sides alternate, so the first to move has three discs in column 0 and the other three in
    // column 7. It is the first side's turn again, and a fourth disc in column 0 wins, which makes
    // dropMove(0) the one right answer below.
    for (const int column : {0, 7, 0, 7, 0, 7})
        winNow.drop(column);
    QElapsedTimer clock;
    clock.start();
    thinker.start(winNow, 1);
    // start() must have ended the thinking ahead by the time it returns, whether or not cancel()
    // came before it.
    QVERIFY(!thinker.pondering());
    QVERIFY(decided.wait(1000) || decided.count() == 1);
    QCOMPARE(decided.at(0).at(0).toInt(), tg::dropMove(0));
    QVERIFY(clock.elapsed() < 1000);
}

// The exit codes fall into three groups: -1 where the program would go on to play, 0 where it
// prints what was asked for and stops, and 2 where the arguments are refused with a complaint.
void BotWireTest::theCommandLineTakesOnlySettingsItCanPlayWith_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode"); // -1: it runs
    QTest::newRow("listening, all defaults") << QStringList{"--listen"} << -1;
    QTest::newRow("joining with every setting")
        << QStringList{"--connect", "host", "--port", "7600", "--level", "1", "--think", "50", "--bombless",
                       "--nick", "Robby", "--rematch", "--quiet"} << -1;
    QTest::newRow("help") << QStringList{"--help"} << 0;
    QTest::newRow("version") << QStringList{"--version"} << 0;
    QTest::newRow("neither role") << QStringList{} << 2;
    QTest::newRow("both roles") << QStringList{"--listen", "--connect", "host"} << 2;
    QTest::newRow("level 0") << QStringList{"--listen", "--level", "0"} << 2;
    QTest::newRow("level above the top") << QStringList{"--listen", "--level", "7"} << 2;
    QTest::newRow("port beyond 65535") << QStringList{"--listen", "--port", "70000"} << 2;
    QTest::newRow("no think time") << QStringList{"--listen", "--think", "0"} << 2;
    QTest::newRow("a nickname a copy would take for the version query") << QStringList{"--listen", "--nick", "VERA"} << 2;
    QTest::newRow("a nickname with a bomb in it") << QStringList{"--listen", "--nick", "Bomb:4"} << 2;
    QTest::newRow("a nickname with a carriage return") << QStringList{"--listen", "--nick", "a\rb"} << 2;
    QTest::newRow("a stray argument") << QStringList{"--listen", "extra"} << 2;
    QTest::newRow("serving many, each let go when silent")
        << QStringList{"--listen", "--players", "32", "--idle", "30", "--seed", "9"} << -1;
    QTest::newRow("no players") << QStringList{"--listen", "--players", "0"} << 2;
    QTest::newRow("no idle time") << QStringList{"--listen", "--idle", "0"} << 2;
    QTest::newRow("an idle time that is no number") << QStringList{"--listen", "--idle", "soon"} << 2;
    QTest::newRow("three threads and a 16 MB table") << QStringList{"--listen", "--threads", "3", "--hash", "16"} << -1;
    QTest::newRow("no threads") << QStringList{"--listen", "--threads", "0"} << 2;
    QTest::newRow("a table of no megabytes") << QStringList{"--listen", "--hash", "0"} << 2;
    QTest::newRow("listening on loopback only") << QStringList{"--listen", "--loopback"} << -1;
    QTest::newRow("loopback only, joining") << QStringList{"--connect", "host", "--loopback"} << 2;
}

void BotWireTest::theCommandLineTakesOnlySettingsItCanPlayWith()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    const bot::CommandLine line = bot::parseCommandLine(QStringList{"tumblegrid-bot"} + arguments);
    // When the line is good the exit code has no meaning, so it is replaced by the -1 the rows
    // use. Parsing is tested without starting a program, and the first list entry stands in for
    // the program's name.
    QCOMPARE(line.run ? -1 : line.exitCode, exitCode);
    if (exitCode == 2) {
        QVERIFY(line.standardError.startsWith(QLatin1String("tumblegrid-bot: ")));
        QVERIFY(line.standardError.endsWith(QLatin1String("\nTry 'tumblegrid-bot --help' for more information.\n")));
    }
    if (arguments.contains(QLatin1String("--help"))) // by its name, wherever it was started from
        QVERIFY2(line.standardOut.startsWith(QLatin1String("Usage: tumblegrid-bot [options]\n")), qPrintable(line.standardOut));
    // An exact match on the list, so that the defaults are checked in the row that sets nothing
    // else.
    if (arguments == QStringList{"--listen"}) {
        QCOMPARE(line.settings.port, QStringLiteral("7531")); // the default port
        QCOMPARE(line.settings.level, tg::kTopLevel);
        QCOMPARE(line.settings.thinkMs, 1000);
        QCOMPARE(line.settings.nick, QStringLiteral("Computer"));
        QCOMPARE(line.settings.players, 16);
        QCOMPARE(line.settings.idleSeconds, 600);
        // 64 MB of 16-byte entries; a thread a core, up to eight.
        QCOMPARE(line.settings.tableBits, 22u);
        QCOMPARE(line.settings.threads, std::clamp(coresAllowed(), 1, 8));
        QVERIFY(line.settings.ponder);
    }
    // The flag has to be off in refused lines too, even where the argument was given, as when it
    // is combined with --connect.
    QCOMPARE(line.settings.loopback, exitCode == -1 && arguments.contains(QLatin1String("--loopback")));
    if (exitCode == -1 && arguments.contains(QLatin1String("--players"))) {
        QCOMPARE(line.settings.players, 32);
        QCOMPARE(line.settings.idleSeconds, 30);
    }
    if (arguments.contains(QLatin1String("--threads")) && exitCode == -1) {
        QCOMPARE(line.settings.threads, 3);
        // 16 MB over 16 bytes an entry is 2^24 / 2^4 = 2^20 entries.
        QCOMPARE(line.settings.tableBits, 20u); // 16 MB
    }
    if (arguments.contains(QLatin1String("--version")))
        QCOMPARE(line.standardOut, QStringLiteral("tumblegrid-bot " TUMBLEGRID_VERSION "\n"));
}

// The threads are divided in whole numbers with one as the least: 8 over 3 gives 2, while 8 over
// 16 would give 0 and is raised to 1. With more games than threads the sum therefore exceeds the
// number asked for.
void BotWireTest::aServersTableMemoryAndThreadsAreSharedOutAmongItsGames_data()
{
    QTest::addColumn<int>("players");
    QTest::addColumn<int>("threads");
    QTest::addColumn<int>("threadsEach");
    QTest::newRow("one game has them all") << 1 << 8 << 8;
    QTest::newRow("three games, eight threads") << 3 << 8 << 2;
    QTest::newRow("sixteen games, eight threads") << 16 << 8 << 1;
    QTest::newRow("more games than threads") << 32 << 4 << 1;
    QTest::newRow("a thousand games") << 1000 << 8 << 1;
}

void BotWireTest::aServersTableMemoryAndThreadsAreSharedOutAmongItsGames()
{
    QFETCH(int, players);
    QFETCH(int, threads);
    QFETCH(int, threadsEach);
    QCOMPARE(bot::threadsPerGame(threads, players), threadsEach);
    // 64 MB asked (2^22 entries of 16 bytes): all the games' tables together
    // stay within the 128 MB budget, or at the smallest table each, and a
    // table is made smaller only when the budget needs it.
    const auto total = [players](unsigned bits) { return std::uint64_t(players) * 16 * (std::uint64_t(1) << bits); };
    const std::uint64_t budget = std::uint64_t(128) << 20;
    const unsigned bits = bot::tableBitsFor(players, 22);
    // For three games, 22 bits each would be 192 MB and over the budget, while 21 bits make 96 MB
    // and fit. For a thousand, 13 bits come to about 125 MB. Ten bits is the floor, accepted even
    // if the total then goes over.
    QVERIFY2(total(bits) <= budget || bits == 10, qPrintable(QString::number(bits)));
    // Guards the other direction: a table below the size asked for is allowed only if one more
    // bit, which doubles the total, would break the budget.
    QVERIFY(bits == 22 || total(bits + 1) > budget);
}

void BotWireTest::theThreadsByDefaultAreTheCoresThisProcessMayUse()
{
    // As under "taskset -c N": one core of the machine's, whatever it has.
    cpu_set_t before;
    CPU_ZERO(&before);
    QCOMPARE(sched_getaffinity(0, sizeof before, &before), 0);
    int first = 0;
    // Finds the lowest core that this process may use. Core 0 cannot be assumed, as the test may
    // itself run under a restricted mask, and asking for a core outside it could fail.
    while (!CPU_ISSET(first, &before))
        ++first;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(first, &one);
    QCOMPARE(sched_setaffinity(0, sizeof one, &one), 0);
    const bot::CommandLine line = bot::parseCommandLine({"tumblegrid-bot", "--listen"});
    // The old mask is put back before the parsed line is checked. A failing check leaves the
    // function at once, and the tests after this one would then run on a single core.
    QCOMPARE(sched_setaffinity(0, sizeof before, &before), 0);
    QVERIFY(line.run);
    QCOMPARE(line.settings.threads, 1);
}

void BotWireTest::aListeningComputerSharesOutByThePlayersPresent_data()
{
    QTest::addColumn<int>("present");
    QTest::addColumn<int>("hashMb");
    QTest::addColumn<int>("threadsEach");
    QTest::addColumn<int>("tableMb");
    QTest::addColumn<bool>("ponders");
    // Eight threads; the places (--players) do not enter into it.
    QTest::newRow("a lone player has them all") << 1 << 64 << 8 << 64 << true;
    QTest::newRow("two share the 128 MB") << 2 << 64 << 4 << 64 << false;
    QTest::newRow("sixteen") << 16 << 64 << 1 << 8 << false;
    // The shared budget is 128 MB or what was asked for, whichever is more. So 1024 MB goes whole
    // to a lone player and as 128 MB each to eight, while two players who asked for 64 MB can both
    // have it.
    QTest::newRow("a lone player gets the 1024 MB asked") << 1 << 1024 << 8 << 1024 << true;
    QTest::newRow("eight share the 1024 MB asked") << 8 << 1024 << 1 << 128 << false;
}

void BotWireTest::aListeningComputerSharesOutByThePlayersPresent()
{
    QFETCH(int, present);
    QFETCH(int, hashMb);
    QFETCH(int, threadsEach);
    QFETCH(int, tableMb);
    QFETCH(bool, ponders);
    const bot::CommandLine line = bot::parseCommandLine(
        {"tumblegrid-bot", "--listen", "--threads", "8", "--hash", QString::number(hashMb)});
    QVERIFY(line.run);
    auto sharing = std::make_shared<bot::Sharing>(line.settings.threads, line.settings.tableBits, line.settings.ponder);
    sharing->setPresent(present);
    QCOMPARE(sharing->threads(), threadsEach);
    // Turns bits back into megabytes: 16 bytes shifted by 22 bits is 2^26 bytes, and shifting that
    // right by 20 gives 64.
    QCOMPARE((std::uint64_t(16) << sharing->tableBits()) >> 20, std::uint64_t(tableMb));
    QCOMPARE(sharing->ponder(), ponders);

    // A game's thinker thinks ahead only while its player is alone.
    bot::Thinker thinker(tg::kTopLevel, 5000, 1, 16, nullptr, 2, true);
    thinker.setSharing(sharing);
    // The thinker already holds the sharing when the numbers change, first to one player and then
    // to the row's count. It has to go by the count at the moment ponder() is called and not by
    // the one it first met.
    sharing->setPresent(1);
    sharing->setPresent(present);
    tg::Position afterOwnMove = tg::Position::start(true);
    afterOwnMove.drop(3);
    thinker.ponder(afterOwnMove);
    QCOMPARE(thinker.pondering(), ponders);
    thinker.cancel();
}

QTEST_MAIN(BotWireTest)
#include "tst_bot_wire.moc"
