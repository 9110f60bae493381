// The game core on its own: two cores joined by a fake network play whole
// games, end sessions every way and meet hostile input, without a window, a
// socket or a wait.
#include "support/fake_connection.h"
#include "seams/clock.h"
#include "support/recorders.h"

#include <QSignalSpy>
#include <QtTest>

#include <deque>

namespace {

// Plays whole games and single exchanges on linked cores, then compares what each copy sent,
// logged, painted and holds in its rules state. The joiner is player 2 and drops the first disc;
// the listener is player 1. A test calls a core as its player or its network would, and sent lines
// travel when the pair delivers them, when a SlowPath carries them, or when the test hands text
// straight to net.receive. Tests about time create a ManualClock before their cores and advance it
// themselves, so a three-second deadline or fifty seconds of flood passes without waiting.
const QString CR = QStringLiteral("\r");

// A path between the two cores of a pair that takes delayMs each way, on the
// hand-moved clock: each message sent from now on arrives delayMs later, as
// one receive, so messages sent close together cross on the way.
class SlowPath {
public:
    // Redirects both copies' onSend to carry(). The callbacks hold this object and the pair by
    // reference, so a SlowPath must stay where it was built, and the pair must send nothing once
    // the path is gone.
    SlowPath(CorePair &pair, seams::ManualClock &clock, int delayMs) : m_clock(clock), m_delayMs(delayMs)
    {
        // Delivery has to come before the redirection: a line sent earlier belongs to the pair's
        // own queue and would otherwise reach its copy after, or mixed with, the delayed ones.
        pair.deliver(); // what is already under way arrives first
        pair.listener.net.onSend = [this, &pair](const QString &text) { carry(pair.joiner, text); };
        pair.joiner.net.onSend = [this, &pair](const QString &text) { carry(pair.listener, text); };
    }

    // Moves the clock on ms milliseconds, one at a time, handing over what arrives.
    void run(int ms)
    {
        // One-millisecond steps keep every arrival at its exact time. With a delay of 150, a line
        // sent at 0 arrives in the 150th step, and an answer to it is stamped from 150 and arrives
        // at 300, even within one long run.
        for (int i = 0; i < ms; ++i) {
            m_clock.advance(1);
            // Looking at the front alone is enough, because one fixed delay for both directions
            // keeps the queue in order of arrival.
            while (!m_inFlight.empty() && m_inFlight.front().due <= m_clock.now()) {
                // The entry is copied and taken off the queue before it is handed over, since
                // receiving it may make the copy send, which adds to the same queue.
                const InFlight next = m_inFlight.front();
                m_inFlight.pop_front();
                // A line on its way to a copy whose socket has closed meanwhile is dropped, as a
                // real network would not deliver it into an ended session.
                if (next.to->net.open >= 0)
                    next.to->net.receive(next.text);
            }
        }
    }

private:
    // One line under way. The receiver is a plain pointer into the pair, so the pair has to
    // outlive the path.
    struct InFlight {
        qint64 due;
        CoreCopy *to;
        QString text;
    };
    // Stamps the line with its arrival time on the test's clock, not with its sending time; run()
    // compares that stamp with now.
    void carry(CoreCopy &to, const QString &text) { m_inFlight.push_back({m_clock.now() + m_delayMs, &to, text}); }

    seams::ManualClock &m_clock;
    int m_delayMs;
    std::deque<InFlight> m_inFlight;
};

// The board of one copy as eight rows, top first: '.' empty, '1', '2'.
QStringList rowsOf(const RulesState &s)
{
    // Cells are asked for as column, then row, and row 1 is the top, so a first disc in column 4
    // shows as "...2...." in the last string. An occupied cell's value is itself the character '1'
    // or '2', which is why a cast is enough.
    QStringList rows;
    for (int r = 1; r <= 8; ++r) {
        QString row;
        for (int c = 1; c <= 8; ++c)
            row += s.cell(c, r) == Cell::Empty ? QLatin1Char('.') : QLatin1Char(char(s.cell(c, r)));
        rows << row;
    }
    return rows;
}

} // namespace

// Qt Test runs the private slots in the order declared and calls each slot once per row of the
// _data slot that shares its name. Each test builds its own cores, so no state passes from one to
// the next.
class CoreTest : public QObject {
    Q_OBJECT

private slots:
    void aWholeGameIsBookedAlikeOnBothCores();
    void aDrawEndsTheGameOnBothCoresUntilTheRematch();
    void everyEndLeavesTheSameFreshGame_data();
    void everyEndLeavesTheSameFreshGame();
    void aSessionEndsEveryWay_data();
    void aSessionEndsEveryWay();
    void chatIsFoundAtEachMessageOfAChunk();
    void unsentCharactersAreToldOncePerSession();
    void movesAndBombsOutOfTurnAreRefused_data();
    void movesAndBombsOutOfTurnAreRefused();
    void aBombClearsTheColumnOnBothBoardsAndCountsDown();
    void aFailedListenGoesBackToConnecting();
    void thePeerHasThreeSecondsToAnswerTheVersionQuery_data();
    void thePeerHasThreeSecondsToAnswerTheVersionQuery();
    void aFloodOfUnreadableDataCostsOneBoxUntilTwoQuietSeconds();
    void aMessageSplitOverReceivesWaitsItsHoldForItsRest();
    void aRematchAskedByBothSidesStartsOneGameOnBothBoards_data();
    void aRematchAskedByBothSidesStartsOneGameOnBothBoards();
    void messagesNoHonestCopySendsThereAreRefused_data();
    void messagesNoHonestCopySendsThereAreRefused();
    void whatTheJoinerPlaysBeforeItsAnswerWaitsForIt_data();
    void whatTheJoinerPlaysBeforeItsAnswerWaitsForIt();
    void anUnreadableMoveOrBombLeavesThePeersTurn_data();
    void anUnreadableMoveOrBombLeavesThePeersTurn();
    void aMessageThatChangesNothingIsUnreadable_data();
    void aMessageThatChangesNothingIsUnreadable();
    void bomblessCopiesAgreeWhenTheAsksCrossTheFirstMove();
    void aPeerPastTheMessageBudgetIsLetGo_data();
    void aPeerPastTheMessageBudgetIsLetGo();
    void thePlayersOwnBoxHoldsThePeersBoxBack();
};

void CoreTest::aWholeGameIsBookedAlikeOnBothCores()
{
    CorePair pair;
    pair.connect();
    QCOMPARE(pair.listener.net.sent.first(), QStringLiteral("VER\r"));
    QCOMPARE(pair.joiner.net.sent.first(), QStringLiteral("TUMBLEGRID18\r"));
    QVERIFY(pair.listener.rules().peerVerified);

    QSignalSpy listenerLine(pair.listener.core.get(), &GameCore::winningLineFound);
    QSignalSpy joinerLine(pair.joiner.core.get(), &GameCore::winningLineFound);
    // The first list holds the joiner's columns, the second the listener's, played in turn from
    // the joiner. Its four discs stack in column 1 on rows 8, 7, 6 and 5; the fourth wins, so the
    // listener has only three moves.
    pair.play({1, 1, 1, 1}, {2, 2, 2});

    // The winner's bytes, and the loser's copy's answer.
    QCOMPARE(pair.joiner.net.sent.mid(1), (QStringList{"1:8,2[redraw|Show\r", "1:7,2[redraw|Show\r",
                                                       "1:6,2[redraw|Show\r", "1:5,2[redraw|Show\r"}));
    // The copy that receives the winning disc is the one that announces the result, so this line
    // comes from the loser and names the other player.
    QCOMPARE(pair.listener.net.sent.last(), QStringLiteral("Win:Player 2 has won!\r"));
    for (CoreCopy *copy : {&pair.listener, &pair.joiner}) {
        const RulesState &s = copy->rules();
        QCOMPARE(s.phase, TurnPhase::GameOver);
        QCOMPARE(s.player2Points, 10000);
        QCOMPARE(s.player1Points, 0);
        QCOMPARE(s.player2Wins, 1);
        QCOMPARE(s.gamesPlayed, 1);
        QVERIFY(copy->view().playAgainShown);
        // The loser's copy logs the result in the winner's words; the winner's logs the line it got, CR and all.
        const QString result = copy == &pair.joiner ? QStringLiteral("Player 2 has won!\r") : QStringLiteral("Player 2 has won!");
        QVERIFY2(copy->log.contains(result), qPrintable(copy->log.join(" | ")));
        // The joiner's fourth disc is red at row 5 of column 1, and the listener's first is black
        // at the bottom of column 2. Both views must paint the same colours, whichever side they
        // belong to.
        QCOMPARE(copy->view().painted(1, 5), DiscColour::Red);
        QCOMPARE(copy->view().painted(2, 8), DiscColour::Black);
    }
    QCOMPARE(listenerLine.size(), 1);
    QCOMPARE(joinerLine.size(), 1);
    QCOMPARE(joinerLine.first().first().value<char>(), '2');

    // Nobody moves until the rematch; the first press decides for both.
    const int sent = int(pair.joiner.net.sent.size());
    // A press after the end of the game must be swallowed before it reaches the network; a count
    // of sent lines shows that more surely than the board does.
    pair.joiner->pressColumn(3);
    QCOMPARE(pair.joiner.net.sent.size(), sent);
    pair.listener->playAgain();
    pair.deliver();
    QCOMPARE(pair.listener.net.sent.last(), QStringLiteral("AGAIN\r"));
    // The joiner opens the new game although the listener asked for it: who presses has no
    // influence on who starts.
    QCOMPARE(pair.joiner.rules().phase, TurnPhase::OwnMove);
    QCOMPARE(pair.listener.rules().phase, TurnPhase::PeerMove);
    // The whole log is compared, so this also checks that the lines of the finished game are gone
    // after the rematch.
    QCOMPARE(pair.joiner.log, QStringList{"Playing Again, get ready!"});
    // Every disc of the game counts, whoever dropped it.
    QCOMPARE(pair.joiner.rules().lastGameMoves, 7);
    QCOMPARE(pair.listener.rules().lastGameMoves, 7);
}

void CoreTest::aDrawEndsTheGameOnBothCoresUntilTheRematch()
{
    CorePair pair;
    pair.connect();
    // Columns filled in pairs so that nobody makes four: 1,2 then 3,4 ...
    // with the order of each pair swapped every two rows.
    QList<int> own, other;
    // For columns 1 and 2 the joiner plays 1, 2, 2, 1 and the listener 2, 1, 1, 2. From the
    // bottom, column 1 then reads joiner, listener, listener, joiner, and column 2 the reverse. No
    // player gets more than two in a column, and neighbours in a row always differ. Four pairs of
    // columns, four levels and two moves a level make 32 discs each, which fills all 64 cells.
    for (int pairOfColumns = 0; pairOfColumns < 4; ++pairOfColumns) {
        const int a = 2 * pairOfColumns + 1, b = a + 1;
        for (int level = 0; level < 4; ++level) {
            own << (level % 2 ? b : a) << (level % 2 ? a : b);
            other << (level % 2 ? a : b) << (level % 2 ? b : a);
        }
    }
    // 32 moves each; the draw comes on the listener's last disc.
    MessageBoxRecorder boxes;
    pair.play(own, other);
    QVERIFY2(boxes.boxes.empty(), qPrintable(boxes.shown().join("; ")));
    // The joiner starts, so disc 64 is the listener's. The copy that fills the board finds the
    // draw and tells the other.
    QCOMPARE(pair.listener.net.sent.last(), QStringLiteral("CATS\r"));
    QVERIFY(pair.listener.log.contains("Cats game!"));
    QVERIFY(pair.joiner.log.contains("Cats Game!"));
    for (CoreCopy *copy : {&pair.listener, &pair.joiner}) {
        QCOMPARE(copy->rules().phase, TurnPhase::GameOver);
        QVERIFY(copy->view().playAgainShown);
        // A draw ends the game without being booked: gamesPlayed stays at 0, where a win would
        // raise it to 1.
        QCOMPARE(copy->rules().gamesPlayed, 0);
    }
    const int sent = int(pair.joiner.net.sent.size());
    // A bomb is tried as well as a disc, since arming and firing take another path through the
    // core than a plain drop; neither may send anything.
    pair.joiner->chooseBomb(1);
    pair.joiner->armBomb();
    pair.joiner->pressColumn(1);
    QCOMPARE(pair.joiner.net.sent.size(), sent);
}

void CoreTest::everyEndLeavesTheSameFreshGame_data()
{
    QTest::addColumn<QString>("end");
    for (const char *end : {"rematch pressed", "rematch received", "session ended", "next session"})
        QTest::newRow(end) << QString::fromLatin1(end);
}

void CoreTest::everyEndLeavesTheSameFreshGame()
{
    QFETCH(QString, end);
    MessageBoxRecorder boxes;
    CorePair pair;
    pair.connect();
    // Six discs, three each, leave the turn with the joiner, which then spends its second bomb
    // disc on column 2. Board, turn, bomb count and discs in hand have all changed by then, so a
    // reset that forgets one of them shows below.
    pair.play({1, 1, 3}, {2, 2, 4});
    pair.joiner->chooseBomb(2);
    pair.joiner->armBomb();
    pair.joiner->pressColumn(2);
    pair.deliver();

    CoreCopy &copy = pair.joiner;
    if (end == QLatin1String("rematch pressed")) {
        copy->playAgain();
    } else if (end == QLatin1String("rematch received")) {
        // The game is still running here, and AGAIN in a running game gets the peer refused, so
        // the draw line has to come first.
        copy.net.receive(QStringLiteral("CATS\r")); // a rematch line comes once the game is over
        copy.net.receive(QStringLiteral("AGAIN\r"));
    } else {
        copy->connectionClosed(copy.net.open);
        if (end == QLatin1String("next session")) {
            // The second session starts from the copy that has just lost its first one, without
            // building a new core, so whatever the old session left behind would still be there.
            copy->connectTo(QStringLiteral("192.0.2.1"));
            copy->connectedToHost(copy.net.open);
        }
    }
    const RulesState &s = copy.rules();
    for (int c = 1; c <= 8; ++c)
        for (int r = 1; r <= 8; ++r) {
            QCOMPARE(s.cell(c, r), Cell::Empty);
            QCOMPARE(copy.view().painted(c, r), DiscColour::White);
        }
    QCOMPARE(s.phase, TurnPhase::OwnMove);
    QVERIFY(!copy.view().playAgainShown);
    QCOMPARE(copy.view().bombsLabelText(copy.rules().ownBombsLeft), QStringLiteral("Bombs left: 3"));
    // Bomb discs are chosen from 1 but stored from 0, so chooseBomb(2) used up entry 1, and that
    // entry must be back in hand.
    QCOMPARE(copy.rules().bombDiscInHand[1], true);
    // A session that ended keeps its game's count until the next one begins.
    const bool ended = end == QLatin1String("session ended");
    // Six and not seven: the bomb took a turn but dropped no disc. After a bare session end the
    // six still stand in moveCount, and they move to lastGameMoves when the next game begins.
    QCOMPARE(s.moveCount, ended ? 6 : 0);
    QCOMPARE(s.lastGameMoves, ended ? 0 : 6);
}

void CoreTest::aSessionEndsEveryWay_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("onListener");
    // onListener names the copy that is told of the end, not the one that causes it: when the
    // joiner closes, it is the listener's log and state that are checked. An orderly end brings
    // only a log line, while a broken connection adds a box.
    QTest::addColumn<QString>("line");
    QTest::addColumn<QStringList>("boxes");
    QTest::newRow("the joiner closes") << "closed" << true << "The opponent has left the game." << QStringList{};
    QTest::newRow("the listener closes") << "closed" << false << "The server has disconnected you." << QStringList{};
    QTest::newRow("the joiner quits") << "QUIT" << true << "The opponent has left the game." << QStringList{};
    QTest::newRow("a reset while playing") << "reset" << false << "Connection lost: Connection reset by peer."
                                           << QStringList{"Error in connection:: Connection reset by peer."};
    QTest::newRow("a vanished peer while playing") << "timed out" << true << "Connection lost: Connection timed out."
                                                   << QStringList{"Error in connection:: Connection timed out."};
    QTest::newRow("no answer in time") << "handshake" << true << "Incoming player discarded: hacking" << QStringList{};
}

void CoreTest::aSessionEndsEveryWay()
{
    QFETCH(QString, how);
    QFETCH(bool, onListener);
    QFETCH(QString, line);
    QFETCH(QStringList, boxes);
    MessageBoxRecorder shown;
    seams::ManualClock clock;
    CorePair pair;
    if (how == QLatin1String("handshake")) {
        pair.listener->setListening(true);
        // The pair's connect() would answer the version query, so this row stops after the accept
        // and leaves the listener waiting.
        pair.listener->joinerWaiting(0); // a joiner that never answers "VER"
    } else {
        pair.connect();
        pair.play({1}, {2});
    }
    CoreCopy &copy = onListener ? pair.listener : pair.joiner;
    // Kept aside beforehand because the end of the session sets net.open to -1, while the core has
    // to be told which socket the event belongs to.
    const int socket = copy.net.open;
    if (how == QLatin1String("closed"))
        copy->connectionClosed(socket);
    else if (how == QLatin1String("QUIT"))
        copy.net.receive(QStringLiteral("QUIT\r"));
    else if (how == QLatin1String("reset"))
        copy->connectionFailed(socket, {core::FailureKind::Reset, QStringLiteral("Connection reset by peer")});
    else if (how == QLatin1String("timed out"))
        copy->connectionFailed(socket, {core::FailureKind::TimedOut, QStringLiteral("Connection timed out")});
    else
        clock.advance(GameCore::kHandshakeCheckMs);

    QVERIFY2(copy.log.contains(line), qPrintable(copy.log.join(" | ")));
    // Compared for every row, so the quiet ends also prove that no box opened.
    QCOMPARE(shown.shown(), boxes);
    const RulesState &s = copy.rules();
    QCOMPARE(s.link, SessionLink::None);
    QCOMPARE(s.peerCount, 0);
    QCOMPARE(copy.net.open, -1);
    // A listening copy says where it waits again; a connecting one may connect again.
    QCOMPARE(copy.view().hostShown, !onListener);
    if (onListener)
        QCOMPARE(copy.log.last(), QStringLiteral("Waiting for a player on port 40000"));
    // The discard line must have been sent before the socket was closed; the state checked above
    // is already that of a closed session.
    if (how == QLatin1String("handshake"))
        QCOMPARE(copy.net.sent.last(), QStringLiteral("WINDOZ HACKERZ ARE ELITE MUH BRO\r"));
}

void CoreTest::chatIsFoundAtEachMessageOfAChunk()
{
    CorePair pair;
    pair.connect();
    pair.listener.net.receive(QStringLiteral("1:8,2[redraw|Show\rChat<a> hi\rQUIT\r"));
    QCOMPARE(pair.listener.rules().cell(1, 8), Cell::Player2);
    // The chat text keeps its inner CRs and reaches the player as one entry. The move before it in
    // the same chunk has still been played, so the chunk is read message by message until the chat
    // begins.
    QCOMPARE(pair.listener.chat, QStringList{"<a> hi\rQUIT\r"});
    QCOMPARE(pair.listener.rules().link, SessionLink::Accepted); // the QUIT was chat
}

void CoreTest::unsentCharactersAreToldOncePerSession()
{
    CorePair pair;
    pair.connect();
    pair.joiner.net.replacesCharacters = true;
    const QString told = QStringLiteral("Some typed characters could not be sent.");
    pair.joiner->sendChat(QStringLiteral("caf\u00e9 \u263a"));
    pair.joiner->sendChat(QStringLiteral("\u263a again"));
    // Both lines held a character that could not be sent, yet the notice is there once: the core
    // remembers within a session that it has told the player.
    QCOMPARE(pair.joiner.log.count(told), 1);

    pair.joiner->connectionClosed(pair.joiner.net.open);
    pair.joiner->connectTo(QStringLiteral("192.0.2.1"));
    pair.joiner->connectedToHost(pair.joiner.net.open);
    pair.joiner->sendChat(QStringLiteral("\u263a"));
    // The log still holds the first session's notice, so a count of 2 means exactly one more was
    // written after the reconnect.
    QCOMPARE(pair.joiner.log.count(told), 2);
}

void CoreTest::movesAndBombsOutOfTurnAreRefused_data()
{
    QTest::addColumn<QString>("chunk");
    QTest::newRow("a move on this copy's turn") << "3:8,1[redraw|Show\r";
    QTest::newRow("a bomb on this copy's turn") << "Bomb:3\r";
    // These two chunks are only markers. The test body swaps them for real move lines after the
    // joiner's first disc, because on an untouched board it would be the wrong player's turn and
    // the refusal would prove nothing about the cell.
    QTest::newRow("a disc hanging in the air") << "-";
    QTest::newRow("a disc on a taken cell") << "=";
}

void CoreTest::movesAndBombsOutOfTurnAreRefused()
{
    QFETCH(QString, chunk);
    CorePair pair;
    pair.connect();
    CoreCopy &joiner = pair.joiner;
    // The peer is cut off before anyone hears of the refusal.
    QList<int> openWhenTold;
    // Both listeners note the socket at the moment they are called. The list must end as two
    // entries of -1: the connection is closed before the signal and before the log line, so a slot
    // that runs on being told cannot still talk to the refused peer.
    QObject::connect(joiner.core.get(), &GameCore::peerRefused, [&] { openWhenTold << joiner.net.open; });
    QObject::connect(joiner.core.get(), &GameCore::statusLine, [&](const QString &line) {
        if (line.contains(QLatin1String("hacker")))
            openWhenTold << joiner.net.open;
    });
    if (chunk == QLatin1String("-") || chunk == QLatin1String("=")) {
        joiner->pressColumn(1); // 1:8 taken; the listener's turn
        pair.deliver();
        // With the joiner's disc on 1:8, the move 2:7 has nothing beneath it in column 2 and 1:8
        // is taken. Turn and player number are right in both, so only the cell can be the reason
        // for the refusal.
        chunk = chunk == QLatin1String("-") ? QStringLiteral("2:7,1[redraw|Show\r") : QStringLiteral("1:8,1[redraw|Show\r");
        joiner.net.receive(chunk);
    } else {
        joiner.net.receive(chunk); // the joiner moves first: nothing is the peer's to play
    }
    QCOMPARE(joiner.net.sent.last(), QStringLiteral("Hackers not welcome.\r"));
    QVERIFY(joiner.log.contains("The player who we connected to was found to be a hacker, discarded."));
    QCOMPARE(joiner.rules().link, SessionLink::None);
    // One close and no more: the refusal and the clean-up after it must not both close the socket.
    QCOMPARE(joiner.net.actions.count(QStringLiteral("close")), 1);
    QCOMPARE(openWhenTold, (QList<int>{-1, -1}));
}

void CoreTest::aBombClearsTheColumnOnBothBoardsAndCountsDown()
{
    MessageBoxRecorder boxes;
    SoundRecorder sounds;
    CorePair pair;
    pair.connect();
    // Three discs go into column 3, from the joiner, the listener and the joiner again, so the
    // bomb clears cells of both players and it is the listener's turn to fire.
    pair.play({3, 3}, {3});
    // The listener's turn: it arms its second bomb disc and fires on column 3.
    pair.listener->chooseBomb(2);
    pair.listener->armBomb();
    QCOMPARE(pair.listener.view().bombsLabelText(pair.listener.rules().ownBombsLeft), QStringLiteral("Bombs left: 2"));
    // The price of 5000 and the bomb itself are taken on arming, before a column is chosen; the
    // press that follows only says where it falls.
    QCOMPARE(pair.listener.rules().player1Points, -5000);
    QVERIFY(!pair.listener.rules().bombDiscInHand[1]);
    pair.listener->pressColumn(3);
    pair.deliver();
    QCOMPARE(pair.listener.net.sent.last(), QStringLiteral("Bomb:3\r"));
    for (CoreCopy *copy : {&pair.listener, &pair.joiner})
        for (int r = 1; r <= 8; ++r) {
            QCOMPARE(copy->rules().cell(3, r), Cell::Empty);
            QCOMPARE(copy->view().painted(3, r), DiscColour::White);
        }
    // Firing uses up the turn just as dropping a disc does.
    QCOMPARE(pair.joiner.rules().phase, TurnPhase::OwnMove);
    QVERIFY(pair.joiner.log.contains("Column: 3 was just nuked!"));
    // The message carries nothing but the column, so the joiner's copy has charged player 1 the
    // 5000 by itself on receiving it.
    QCOMPARE(pair.joiner.view().pointsText,
             QStringLiteral("Player 1's poins: -5000 --------------- Player 2's points: 0"));
    QCOMPARE(boxes.shown(), QStringList{"NUKE: Click on the button of the row to nuke"});
}

void CoreTest::aFailedListenGoesBackToConnecting()
{
    CoreCopy copy;
    QSignalSpy failed(copy.core.get(), &GameCore::listeningFailed);
    // Makes the fake network refuse to listen. The core must then undo the switch to listening: it
    // offers the host field again and returns to the phase of a copy that would move first.
    copy.net.listenError = QStringLiteral("Address already in use");
    copy->setPort(QStringLiteral("40001"));
    copy->setListening(true);
    QCOMPARE(failed.size(), 1);
    QVERIFY(!copy.rules().listening);
    QVERIFY(copy.view().hostShown);
    QCOMPARE(copy.rules().phase, TurnPhase::OwnMove);
    QCOMPARE(copy.log, QStringList{"Could not listen on port 40001: Address already in use"});
}

void CoreTest::thePeerHasThreeSecondsToAnswerTheVersionQuery_data()
{
    QTest::addColumn<int>("answerAfterMs"); // -1: never
    QTest::addColumn<bool>("kept");
    QTest::newRow("at once") << 0 << true;
    // The limit itself is already too late: an answer after 2999 ms keeps the peer, and at 3000 ms
    // the check has run first.
    QTest::newRow("in the last millisecond") << 2999 << true;
    QTest::newRow("a millisecond late") << 3000 << false;
    QTest::newRow("never") << -1 << false;
}

void CoreTest::thePeerHasThreeSecondsToAnswerTheVersionQuery()
{
    QFETCH(int, answerAfterMs);
    QFETCH(bool, kept);
    seams::ManualClock clock;
    CoreCopy listener;
    listener->setListening(true);
    listener->joinerWaiting(0);
    QCOMPARE(listener.net.sent, QStringList{"VER\r"});
    if (answerAfterMs >= 0) {
        clock.advance(answerAfterMs);
        // In the late row the peer has been let go during the advance above, and there is no
        // session left to receive the answer.
        if (listener.rules().link == SessionLink::Accepted)
            listener.net.receive(QStringLiteral("TUMBLEGRID18\r"));
    }
    // Goes far past the deadline, so that a peer kept so far shows it stays, and one that never
    // answered is certainly discarded.
    clock.advance(10000);
    QCOMPARE(listener.rules().link == SessionLink::Accepted, kept);
    QCOMPARE(listener.rules().peerVerified, kept);
    QCOMPARE(listener.log.contains("Incoming player discarded: hacking"), !kept);
    QCOMPARE(listener.net.sent.last(), kept ? QStringLiteral("VER\r") : QStringLiteral("WINDOZ HACKERZ ARE ELITE MUH BRO\r"));
}

void CoreTest::aFloodOfUnreadableDataCostsOneBoxUntilTwoQuietSeconds()
{
    SeamRecorders rec;
    seams::ManualClock clock;
    CorePair pair;
    pair.connect();
    CoreCopy &joiner = pair.joiner;
    const QString ignored = QStringLiteral("Unreadable messages from the opponent ignored: ");
    // A move whose column is no number: a conversion box, the first only.
    // They come as fast as the peer may send (200 a second), for 50 s.
    for (int i = 0; i < 10000; ++i) {
        clock.advance(5);
        joiner.net.receive(QStringLiteral("x\r"));
    }
    // Ten thousand messages 5 ms apart never leave two quiet seconds, so only the first gets a box
    // and the other 9,999 are merely counted.
    QCOMPARE(rec.conversions.messages, QStringList{"'x' is not a valid integer value"});

    // A second after the last one the flood still goes on: counted, not boxed.
    clock.advance(1000);
    // This is the 10,000th uncounted by any box, and it starts the two seconds anew. At 1999 ms
    // after it the total is still unwritten; one millisecond later it is logged.
    joiner.net.receive(QStringLiteral("x\r"));
    QCOMPARE(rec.conversions.messages.size(), 1);
    clock.advance(1999);
    QVERIFY(!joiner.log.contains(ignored + "10000"));
    clock.advance(1);
    QCOMPARE(joiner.log.filter(ignored), QStringList{ignored + "10000"});

    // After two quiet seconds the next one has a box of its own.
    joiner.net.receive(QStringLiteral("x\r"));
    QCOMPARE(rec.conversions.messages.size(), 2);
    // Unreadable text costs the peer no session, even on the joiner's own turn, where a readable
    // move would have it refused.
    QCOMPARE(joiner.rules().link, SessionLink::Connected);
}

void CoreTest::aMessageSplitOverReceivesWaitsItsHoldForItsRest()
{
    ConversionErrorRecorder conversions;
    seams::ManualClock clock;
    CorePair pair;
    pair.connect();
    CoreCopy &listener = pair.listener;
    const int hold = wire::MessageJoiner::kHoldMs;
    listener.net.receive(QStringLiteral("4:"));
    // One millisecond before the hold ends the piece is still waiting, so the rest completes it to
    // "4:8,2[redraw|Show\r" and a single move is played.
    clock.advance(hold - 1);
    listener.net.receive(QStringLiteral("8,2[redraw|Show\r"));
    QCOMPARE(listener.rules().cell(4, 8), Cell::Player2);
    QCOMPARE(listener.rules().phase, TurnPhase::OwnMove);

    // A piece whose rest never comes is a message of its own after the hold:
    // here a move with no row, which changes nothing.
    listener->pressColumn(1);
    // The count of handled messages tells a piece that is still held from one that was read and
    // changed nothing; the board looks the same in both cases.
    const quint64 handled = listener.rules().messagesHandled;
    listener.net.receive(QStringLiteral("5:"));
    clock.advance(hold - 1);
    QCOMPARE(listener.rules().messagesHandled, handled);
    clock.advance(1);
    QCOMPARE(listener.rules().messagesHandled, handled + 1);
    QCOMPARE(listener.rules().phase, TurnPhase::PeerMove);
    QCOMPARE(conversions.messages, QStringList{"'' is not a valid integer value"});
    QCOMPARE(listener.rules().link, SessionLink::Accepted);
}

void CoreTest::aRematchAskedByBothSidesStartsOneGameOnBothBoards_data()
{
    QTest::addColumn<bool>("joinerFirst");
    QTest::addColumn<int>("secondPressMs"); // -1: only one player presses
    // 110 ms is shorter than the 150 ms a line takes, so the second press comes before the first
    // player's AGAIN arrives and the two lines cross on the way.
    QTest::newRow("the joiner first, the listener 110 ms later") << true << 110;
    QTest::newRow("the listener first, the joiner 110 ms later") << false << 110;
    QTest::newRow("both in the same millisecond") << true << 0;
    QTest::newRow("only the joiner") << true << -1;
    QTest::newRow("only the listener") << false << -1;
}

void CoreTest::aRematchAskedByBothSidesStartsOneGameOnBothBoards()
{
    QFETCH(bool, joinerFirst);
    QFETCH(int, secondPressMs);
    MessageBoxRecorder boxes;
    seams::ManualClock clock;
    CorePair pair;
    pair.connect();
    pair.play({1, 1, 1, 1}, {2, 2, 2}); // the joiner wins
    QCOMPARE(pair.joiner.rules().phase, TurnPhase::GameOver);
    // Built only now, after the first game, because that game relies on the pair's own delivery;
    // from here on every line is delayed.
    SlowPath path(pair, clock, 150);

    // Each player moves as soon as the new game gives it the turn: the
    // joiner at once, the listener on the joiner's first disc.
    const auto playersMove = [&] {
        for (CoreCopy *copy : {&pair.joiner, &pair.listener}) {
            const RulesState &s = copy->rules();
            // The joiner drops on an empty board and the listener on a board with one disc. Since
            // moveCount only grows within a game, each drops exactly once, however often this is
            // called, and a game wrongly started twice would show as an extra or missing disc.
            const int moveDue = copy == &pair.joiner ? 0 : 1;
            if (s.phase == TurnPhase::OwnMove && !copy->view().playAgainShown && s.moveCount == moveDue)
                (*copy)->pressColumn(copy == &pair.joiner ? 4 : 5);
        }
    };
    CoreCopy &first = joinerFirst ? pair.joiner : pair.listener;
    CoreCopy &second = joinerFirst ? pair.listener : pair.joiner;
    first->playAgain();
    playersMove();
    // A second is ample. The slowest row is the one where only the listener presses: its line
    // arrives at 150, the joiner's disc at 300 and the listener's reply at 450.
    for (int ms = 0; ms < 1000; ++ms) {
        if (ms == secondPressMs) {
            // Guards the row itself: were the button already gone, the lines would not cross and
            // the test would pass without testing anything.
            QVERIFY(second.view().playAgainShown); // the first line has not arrived yet
            second->playAgain();
            playersMove();
        }
        path.run(1);
        playersMove();
    }

    const QStringList board{"........", "........", "........", "........",
                            "........", "........", "........", "...21..."};
    for (CoreCopy *copy : {&pair.listener, &pair.joiner}) {
        QVERIFY2(!copy->net.sent.contains(QStringLiteral("Hackers not welcome.\r")), qPrintable(copy->net.sent.join(" | ")));
        QVERIFY(copy->rules().sessionLive());
        QCOMPARE(rowsOf(copy->rules()), board);
        QCOMPARE(copy->rules().moveCount, 2);
        // Still the seven discs of the won game. A crossing AGAIN taken as a new request would
        // have booked the game just begun in their place.
        QCOMPARE(copy->rules().lastGameMoves, 7);
        QVERIFY(!copy->view().playAgainShown);
    }
    QCOMPARE(pair.joiner.rules().phase, TurnPhase::OwnMove);
    QCOMPARE(pair.listener.rules().phase, TurnPhase::PeerMove);
    QVERIFY2(boxes.boxes.empty(), qPrintable(boxes.shown().join("; ")));
}

void CoreTest::messagesNoHonestCopySendsThereAreRefused_data()
{
    QTest::addColumn<QString>("when");
    QTest::addColumn<QString>("chunk");
    QTest::newRow("AGAIN in a running game") << "playing" << "AGAIN\r";
    // A few early messages may wait for the version answer, but not as many as nine: the peer is
    // refused at once, not at the deadline.
    QTest::newRow("nine game messages before the version answer") << "unverified" << QString("points\r").repeated(9);
    QTest::newRow("a win line before any move") << "fresh" << "Win:Player 1 has won!\r";
    QTest::newRow("a win line while nobody has four") << "playing" << "Win:Player 1 has won!\r";
    // The listener has already booked player 2's win. Taking this line too would count the same
    // game twice, for two different winners.
    QTest::newRow("a win line after this copy lost") << "lost" << "Win:Player 1 has won!\r";
    QTest::newRow("AGAIN after this copy's own rematch was answered") << "rematched" << "AGAIN\r";
}

// What the listener is sent where no honest copy would send it is refused as
// a move out of turn is, and changes nothing before that.
void CoreTest::messagesNoHonestCopySendsThereAreRefused()
{
    QFETCH(QString, when);
    QFETCH(QString, chunk);
    MessageBoxRecorder boxes;
    seams::ManualClock clock;
    CorePair pair;
    CoreCopy &listener = pair.listener;
    if (when == QLatin1String("unverified")) {
        listener->setListening(true);
        listener->joinerWaiting(0);
        // Well inside the three seconds for the answer, so the refusal below comes from the
        // messages and not from the deadline.
        clock.advance(200);
    } else {
        pair.connect();
        if (when == QLatin1String("playing"))
            pair.play({1, 3}, {2});
        if (when == QLatin1String("lost"))
            pair.play({1, 1, 1, 1}, {2, 2, 2});
        if (when == QLatin1String("rematched")) {
            pair.play({1, 1, 1, 1}, {2, 2, 2});
            listener->playAgain();
            pair.deliver();
            // The joiner's disc in the new game shows that it has taken up the rematch. An AGAIN
            // after that can no longer be one that crossed the listener's on the way.
            pair.joiner->pressColumn(6);
            pair.deliver();
        }
    }
    // Taken after the setup, since some rows have a booked game by then; only a change caused by
    // the chunk should count.
    const int games = listener.rules().gamesPlayed;
    const int points = listener.rules().player1Points;
    listener.net.receive(chunk);
    QCOMPARE(listener.net.sent.last(), QStringLiteral("Hackers not welcome.\r"));
    QVERIFY(listener.log.contains("The player who we connected to was found to be a hacker, discarded."));
    QCOMPARE(listener.rules().link, SessionLink::None);
    QCOMPARE(listener.rules().gamesPlayed, games);
    QCOMPARE(listener.rules().player1Points, points);
    // The "rematched" row is left out because its own setup writes this line.
    QVERIFY2(!listener.log.contains("Playing Again, get ready!") || when == QLatin1String("rematched"), qPrintable(listener.log.join(" | ")));
    QVERIFY2(boxes.boxes.empty(), qPrintable(boxes.shown().join("; ")));
}

void CoreTest::whatTheJoinerPlaysBeforeItsAnswerWaitsForIt_data()
{
    QTest::addColumn<QString>("chunk");
    QTest::addColumn<bool>("answers");
    QTest::addColumn<QString>("after"); // the board's bottom row and player 2's points once answered
    QTest::newRow("a bomb 0.2 s after the accept, never answered") << "Bomb:4\r" << false << QString();
    QTest::newRow("a move, never answered") << "4:8,2[redraw|Show\r" << false << QString();
    // A waiting bomb is played in full once the answer comes: no disc appears, and player 2 pays
    // its 5000.
    QTest::newRow("a bomb, then the answer") << "Bomb:4\r" << true << "........ -5000";
    QTest::newRow("a quick player's first disc, then the answer") << "4:8,2[redraw|Show\r" << true << "...2.... 0";
    QTest::newRow("the points cheat, then the answer") << "points\r" << true << "........ 10000";
}

// Before its answer the joiner's game messages change nothing: they wait for
// the answer, and go with a joiner that never gives it.
void CoreTest::whatTheJoinerPlaysBeforeItsAnswerWaitsForIt()
{
    QFETCH(QString, chunk);
    QFETCH(bool, answers);
    QFETCH(QString, after);
    MessageBoxRecorder boxes;
    seams::ManualClock clock;
    CoreCopy listener;
    listener->setListening(true);
    listener->joinerWaiting(0);
    clock.advance(200);
    listener.net.receive(chunk);
    QCOMPARE(rowsOf(listener.rules()).last(), QStringLiteral("........"));
    QCOMPARE(listener.rules().player2Points, 0);
    QCOMPARE(listener.rules().phase, TurnPhase::PeerMove);
    // Nothing but the version query has gone out, so the early message was neither answered nor
    // refused.
    QCOMPARE(listener.net.sent, QStringList{"VER\r"});
    if (answers) {
        listener.net.receive(QStringLiteral("TUMBLEGRID18\r"));
        // Row and points are joined with a space to match the table, for instance "...2.... 0".
        // The waiting message must take effect within the call that brings the answer, without a
        // tick of the clock.
        QCOMPARE(rowsOf(listener.rules()).last() + ' ' + QString::number(listener.rules().player2Points), after);
        if (!chunk.startsWith(QLatin1String("points")))
            QCOMPARE(listener.rules().phase, TurnPhase::OwnMove); // a disc or a bomb took the joiner's turn
    }
    // Together with the 200 ms above this passes the deadline, so the answered session is shown to
    // survive the check and the other to end by it.
    clock.advance(GameCore::kHandshakeCheckMs);
    QCOMPARE(listener.rules().sessionLive(), answers);
    if (!answers) {
        QCOMPARE(listener.net.sent.last(), QStringLiteral("WINDOZ HACKERZ ARE ELITE MUH BRO\r"));
        QCOMPARE(listener.rules().player2Points, 0);
    }
    QVERIFY2(boxes.boxes.empty(), qPrintable(boxes.shown().join("; ")));
}

void CoreTest::anUnreadableMoveOrBombLeavesThePeersTurn_data()
{
    QTest::addColumn<QString>("chunk");
    QTest::addColumn<QStringList>("boxes");
    // A number that can be read but lies outside 1 to 8 gives the plain error box, while text that
    // is no number gives a conversion message.
    const QStringList error{"error: error"};
    QTest::newRow("a row off the board") << "4:9,2[redraw|Show\r" << error;
    QTest::newRow("a column off the board") << "9:8,2[redraw|Show\r" << error;
    QTest::newRow("a column that is no number") << "x:1,2[redraw|Show\r" << QStringList{"conversion: 'x' is not a valid integer value"};
    QTest::newRow("what a NUL leaves: an empty chunk") << "" << QStringList{"conversion: '' is not a valid integer value"};
    QTest::newRow("a row zero") << "4:0,2[redraw|Show\r" << error;
    QTest::newRow("a bomb off the board") << "Bomb:9\r" << error;
    QTest::newRow("a bomb that is no number") << "Bomb:x\r" << QStringList{"conversion: 'x' is not a valid integer value"};
}

void CoreTest::anUnreadableMoveOrBombLeavesThePeersTurn()
{
    QFETCH(QString, chunk);
    QFETCH(QStringList, boxes);
    SeamRecorders rec;
    SoundRecorder sounds;
    CorePair pair;
    pair.connect();
    CoreCopy &listener = pair.listener; // the joiner's turn: its move is awaited here
    const int sent = int(listener.net.sent.size());
    listener.net.receive(chunk);
    QCOMPARE(listener.rules().phase, TurnPhase::PeerMove);
    QCOMPARE(listener.rules().moveCount, 0);
    QCOMPARE(listener.rules().player2Points, 0);
    QCOMPARE(rowsOf(listener.rules()), QStringList(8, QStringLiteral("........")));
    QCOMPARE(listener.net.sent.size(), sent);
    QVERIFY(sounds.played.isEmpty());
    // Boxes and conversion messages go into one list, the latter marked with a prefix, so a row
    // fails both on the wrong kind of report and on a second one.
    QStringList shown = rec.boxes.shown();
    for (const QString &message : rec.conversions.messages)
        shown << QStringLiteral("conversion: ") + message;
    QCOMPARE(shown, boxes);
    // The joiner's real move still comes on its turn.
    pair.joiner->pressColumn(4);
    pair.deliver();
    QCOMPARE(listener.rules().cell(4, 8), Cell::Player2);
    QCOMPARE(listener.rules().phase, TurnPhase::OwnMove);
    QVERIFY(listener.rules().sessionLive());
}

void CoreTest::aMessageThatChangesNothingIsUnreadable_data()
{
    QTest::addColumn<QString>("when");
    QTest::addColumn<QString>("chunk");
    QTest::newRow("a second CATS after a draw") << "drawn" << "CATS\r";
    QTest::newRow("BOMBLESS after the peer's first move") << "playing" << "BOMBLESS\r";
    QTest::newRow("a second BOMBLESS") << "asked bombless" << "BOMBLESS\r";
    // Only a repeat of the result already booked is treated this mildly; a win line naming the
    // other player gets the sender refused.
    QTest::newRow("the result repeated") << "won" << "Win:Player 2 has won!\r";
}

// The joiner keeps everything as it was: one box, and the session goes on.
void CoreTest::aMessageThatChangesNothingIsUnreadable()
{
    QFETCH(QString, when);
    QFETCH(QString, chunk);
    MessageBoxRecorder boxes;
    CorePair pair;
    pair.connect();
    CoreCopy &joiner = pair.joiner;
    if (when == QLatin1String("drawn"))
        joiner.net.receive(QStringLiteral("CATS\r"));
    if (when == QLatin1String("playing"))
        pair.play({1}, {2});
    if (when == QLatin1String("asked bombless"))
        joiner.net.receive(QStringLiteral("BOMBLESS\r"));
    if (when == QLatin1String("won"))
        pair.play({1, 1, 1, 1}, {2, 2, 2});
    // The setup must open no box of its own, or the single box expected further down could not be
    // put down to the repeated message.
    QCOMPARE(boxes.boxes.size(), std::size_t(0));
    // A copy, not a reference: rules() gives the live state, which would change along with what it
    // is compared to.
    const RulesState before = joiner.rules();
    const bool playAgainShown = joiner.view().playAgainShown;
    const QStringList log = joiner.log;
    joiner.net.receive(chunk);
    QCOMPARE(boxes.shown(), QStringList{"error: error"});
    const RulesState &s = joiner.rules();
    QCOMPARE(joiner.log, log);
    QCOMPARE(s.phase, before.phase);
    QCOMPARE(s.bomblessGame, before.bomblessGame);
    QCOMPARE(s.gamesPlayed, before.gamesPlayed);
    QCOMPARE(s.player2Wins, before.player2Wins);
    QCOMPARE(s.player2Points, before.player2Points);
    QCOMPARE(joiner.view().playAgainShown, playAgainShown);
    QVERIFY(s.sessionLive());
}

// Each bombless copy asks, and the listener's ask may reach the joiner only
// after the joiner's first disc: still an honest ask, taken without a box.
void CoreTest::bomblessCopiesAgreeWhenTheAsksCrossTheFirstMove()
{
    MessageBoxRecorder boxes;
    CorePair pair;
    pair.listener->setBombless(true);
    pair.joiner->setBombless(true);
    pair.listener->setListening(true);
    pair.joiner->connectTo(QStringLiteral("192.0.2.1"));
    pair.listener->joinerWaiting(0);
    pair.joiner->connectedToHost(pair.joiner.net.open);
    // The lines are handed over one by one instead of through connect(), to fix their order. The
    // joiner has sent three by the time it has pressed: 0 is the version answer, 1 the bombless
    // ask and 2 its disc in column 2.
    pair.joiner.net.receive(pair.listener.net.sent.first()); // "VER": the answer and the ask go out
    pair.joiner->pressColumn(2);                            // before anything else arrives
    pair.listener.net.receive(pair.joiner.net.sent.at(0));
    pair.listener.net.receive(pair.joiner.net.sent.at(1));
    pair.listener.net.receive(pair.joiner.net.sent.at(2));
    QCOMPARE(pair.listener.net.sent.last(), QStringLiteral("BOMBLESS\r"));
    // The joiner's own disc already lies on its board, but the listener has not moved yet, which
    // is what marks the ask as a crossing one and not as the late BOMBLESS that gets an error box.
    pair.joiner.net.receive(QStringLiteral("BOMBLESS\r"));
    QVERIFY2(boxes.boxes.empty(), qPrintable(boxes.shown().join("; ")));
    for (CoreCopy *copy : {&pair.listener, &pair.joiner}) {
        QCOMPARE(copy->log.count("Bombless game asked for, acknowledged."), 1);
        QVERIFY(copy->rules().sessionLive());
    }
    QCOMPARE(pair.listener.rules().cell(2, 8), Cell::Player2);
}

void CoreTest::aPeerPastTheMessageBudgetIsLetGo_data()
{
    QTest::addColumn<int>("everyMs"); // 0: all in one chunk
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("letGo");
    QTest::newRow("150 a second for 5 s") << 7 << 750 << false;
    QTest::newRow("200 a second for 5 s") << 5 << 1000 << false;
    // The version answer counts too. The clock has not moved since the pair connected, so the
    // answer and 199 messages make 200 in the same instant, which is just allowed.
    QTest::newRow("199 in one chunk, after the version answer") << 0 << 199 << false;
    QTest::newRow("201 in one chunk") << 0 << 201 << true;
    QTest::newRow("250 a second") << 4 << 2000 << true;
    QTest::newRow("1000 a second") << 1 << 1000 << true;
}

void CoreTest::aPeerPastTheMessageBudgetIsLetGo()
{
    QFETCH(int, everyMs);
    QFETCH(int, count);
    QFETCH(bool, letGo);
    seams::ManualClock clock;
    CorePair pair;
    pair.connect();
    CoreCopy &listener = pair.listener;
    const QString points = QStringLiteral("points\r");
    if (everyMs == 0) {
        listener.net.receive(points.repeated(count));
    } else {
        // Stops once the socket is closed, as nothing more can arrive on an ended session.
        for (int i = 0; i < count && listener.net.open >= 0; ++i) {
            clock.advance(everyMs);
            listener.net.receive(points);
        }
    }
    QCOMPARE(listener.rules().sessionLive(), !letGo);
    QCOMPARE(listener.net.sent.last() == QStringLiteral("Hackers not welcome.\r"), letGo);
    if (letGo) {
        QVERIFY(listener.log.contains("The opponent sent more messages than any copy of the game does."));
        QVERIFY2(listener.rules().messagesHandled <= quint64(count), qPrintable(QString::number(listener.rules().messagesHandled)));
    } else {
        // Each "points" line is worth 10000 to its sender, so the sum shows that every message was
        // acted on and none was silently dropped: 200 a second for 5 s gives 1000 messages and
        // 10,000,000 points.
        QCOMPARE(listener.rules().player2Points, 10000 * count);
    }
}

// "FIZZ" opens the player's own box; the peer's unreadable move while it is
// open is counted behind it, not boxed on top.
void CoreTest::thePlayersOwnBoxHoldsThePeersBoxBack()
{
    MessageBoxRecorder boxes;
    seams::ManualClock clock;
    CorePair pair;
    pair.connect();
    CoreCopy &listener = pair.listener;
    // The callback runs while the box is open, so the peer's move arrives in the middle of the
    // player's own call. Column 9 is off the board and would normally open an error box.
    boxes.whenShown = [&](const seams::MessageBoxRequest &box) {
        if (box.title == QLatin1String("Cheat up"))
            listener.net.receive(QStringLiteral("9:1,2[redraw|Show\r"));
    };
    listener->enterPointsLine(QStringLiteral("FIZZ"));
    QCOMPARE(boxes.shown(), QStringList{"Cheat up: You've got yerself unlimited bombs, foo"});
    // The held-back message is not lost: after the quiet time it appears in the log as a count of
    // 1, and no box is opened for it later.
    clock.advance(seams::PeerBoxGate::kQuietMs);
    QVERIFY2(listener.log.contains("Unreadable messages from the opponent ignored: 1"), qPrintable(listener.log.join(" | ")));
    QCOMPARE(boxes.boxes.size(), std::size_t(1));
    QVERIFY(listener.rules().sessionLive());
}

// Starts the tests with a QCoreApplication, so they run without a display; a test that needs a
// widget cannot be added here.
QTEST_GUILESS_MAIN(CoreTest)
#include "tst_core.moc"
