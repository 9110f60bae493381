// Rules the core keeps for every caller (the window, the computer, a test):
// the chat line, the three bombs, the cheats, points and statistics, and the
// edges of a session, where a connection of the last one may still be about.
// On a fake network and the hand-moved clock.
#include "support/fake_connection.h"
#include "game/points_line.h"
#include "net/message_joiner.h"
#include "net/wire.h"
#include "seams/clock.h"
#include "support/recorders.h"
#include "support/positions.h"

#include <QSignalSpy>
#include <QtTest>

#include <limits>

namespace {

// The joiner fires the bomb of `disc` on `column`, on its own move.
void bomb(CorePair &pair, int disc, int column)
{
    // Arming comes before the press because an unarmed press drops an ordinary disc instead. The
    // core must hold the joiner's move here, and afterwards the turn is the listener's, so callers
    // let the listener play a disc before they call this again.
    pair.joiner->chooseBomb(disc);
    pair.joiner->armBomb();
    pair.joiner->pressColumn(column);
    pair.deliver();
}

// A listening copy whose network still holds a connection no session owns.
void listenWithALeftover(CoreCopy &copy)
{
    copy->setListening(true);
    // Set straight on the fake network, so the core has no part in opening it and its rules still
    // show no session.
    copy.net.open = 99;
}

} // namespace

// The class keeps no state of its own: each test builds its cores, so tests and rows can run in
// any order or singly. Qt Test runs a slot once for each row of the slot with the same name plus
// _data, and the column names there must match the QFETCH names.
class CoreRulesTest : public QObject {
    Q_OBJECT

private slots:
    void aChatLineNeverOutgrowsOneReceive_data();
    void aChatLineNeverOutgrowsOneReceive();
    void aChatLineGoesUnderTheNicknameOfItsMoment();
    void theFullChatInputIsToldOncePerReach_data();
    void theFullChatInputIsToldOncePerReach();
    void aPlayerHasThreeBombsAGameUnlessTheCheatIsOn_data();
    void aPlayerHasThreeBombsAGameUnlessTheCheatIsOn();
    void eachCopyCountsThePeersBombsAsThePeerSpendsThem();
    void aBombIsPaidWhenConfirmedAndChargedByThePeerWhenFired_data();
    void aBombIsPaidWhenConfirmedAndChargedByThePeerWhenFired();
    void aWinRefillsTheBombsUnlessTheyAreUnlimited_data();
    void aWinRefillsTheBombsUnlessTheyAreUnlimited();
    void aCheatActsOnBothCoresAlike_data();
    void aCheatActsOnBothCoresAlike();
    void pointsWrapAtTheEdgesOfThirtyTwoBits();
    void theStatisticsCountEveryDiscAndEveryWin();
    void aLeftoverConnectionClosesBeforeTheNextJoinerIsTaken();
    void aPieceOfALeftoverConnectionNeverReachesTheNextSession();
    void anAttemptThatGotNoSocketLeavesNothingUnderWay();
    void aSessionThatBeginsKeepsTheLastGamesMovesWhenNoGameHadBegun();
};

void CoreRulesTest::aChatLineNeverOutgrowsOneReceive_data()
{
    QTest::addColumn<QString>("nickname");
    QTest::addColumn<int>("length"); // of the text handed to the core
    QTest::addColumn<int>("sentBytes");
    // Seven bytes: the part of a chat line that is neither nickname nor text. With "Bob" and five
    // letters the line is 7 + 3 + 5 = 15 bytes.
    const int frame = int(QByteArray("Chat<> ").size());
    QTest::newRow("a short line goes as it is") << "Bob" << 5 << frame + 3 + 5;
    // 1200 - 7 - 3 leaves room for 1190 letters; the next row hands over 1191 and loses the last
    // one.
    QTest::newRow("a line that just fits") << "Bob" << 1200 - frame - 3 << 1200;
    QTest::newRow("one character past the room") << "Bob" << 1200 - frame - 3 + 1 << 1200;
    QTest::newRow("five thousand characters") << "Bob" << 5000 << 1200;
    QTest::newRow("an empty nickname leaves the most room") << "" << 5000 << 1200;
    // 1200 - 7 - 1000 leaves 193 characters of the five thousand; with the empty nickname above it
    // is 1193.
    QTest::newRow("a long nickname leaves less") << QString(1000, 'n') << 5000 << 1200;
}

void CoreRulesTest::aChatLineNeverOutgrowsOneReceive()
{
    QFETCH(QString, nickname);
    QFETCH(int, length);
    QFETCH(int, sentBytes);
    CorePair pair;
    pair.connect();
    pair.joiner->setNickname(nickname);
    QString text;
    // The letters run through the alphabet, so text taken from the wrong place would usually
    // differ from the start of what was typed. A run of one letter would hide that.
    for (int i = 0; i < length; ++i)
        text += QChar(u'a' + i % 26);
    pair.joiner->sendChat(text);
    const QString line = pair.joiner.net.sent.last();
    // size() counts UTF-16 units. It equals the byte count because the nicknames and the text in
    // these rows are plain ASCII; a row with accents would need the encoded length.
    QCOMPARE(int(line.size()), sentBytes);
    QVERIFY(wire::chatLine(nickname, text).startsWith(line)); // what is kept is the line's start
    // A chat line with empty text is just the prefix, so its length is where the text begins: 10
    // for "Bob".
    const QString kept = line.mid(int(wire::chatLine(nickname, QString()).size()));
    QCOMPARE(pair.joiner.chat.last(), QStringLiteral("(Me)> ") + kept); // shown as it went
    pair.deliver();
    QCOMPARE(pair.listener.chat.last(), QLatin1Char('<') + nickname + QStringLiteral("> ") + kept);
}

void CoreRulesTest::aChatLineGoesUnderTheNicknameOfItsMoment()
{
    CorePair pair;
    pair.connect();
    CoreCopy &copy = pair.joiner;
    QSignalSpy sent(copy.core.get(), &GameCore::chatSent);
    // Connecting has its own traffic, so the check below looks from this point on.
    const int before = int(copy.net.sent.size());
    copy->setNickname(QStringLiteral("Ann"));
    copy->sendChat(QStringLiteral("hi"));
    copy->setNickname(QStringLiteral("Bo"));
    // The nickname is read at each send, not once per session: the first line left as Ann's and
    // stays so, and this one leaves as Bo's.
    copy->sendChat(QStringLiteral("again"));
    copy->sendChat(QString()); // nothing to send: a line in the log, the input stays
    QCOMPARE(copy.net.sent.mid(before), (QStringList{"Chat<Ann> hi", "Chat<Bo> again"}));
    QCOMPARE(copy.chat, (QStringList{"(Me)> hi", "(Me)> again"}));
    // Three calls but two signals: the empty text announces nothing as sent.
    QCOMPARE(sent.size(), 2);
    QCOMPARE(copy.log.last(), QStringLiteral("Ummmm, send text too when you chat."));
    pair.deliver();
    QCOMPARE(pair.listener.chat, (QStringList{"<Ann> hi", "<Bo> again"}));
}

void CoreRulesTest::theFullChatInputIsToldOncePerReach_data()
{
    QTest::addColumn<QList<int>>("lengths"); // the input's length after each change, as a share of the room: -1 one short
    QTest::addColumn<int>("told");
    QTest::newRow("growing to the room") << QList<int>{10, -1, 0} << 1;
    QTest::newRow("keys at the room") << QList<int>{0, 0, 0} << 1;
    // The first 0 tells, the -1 drops below the room and makes the notice due again, and the last
    // 0 tells a second time. In the row above the length stays at the room, so the repeats add
    // nothing.
    QTest::newRow("below it and back") << QList<int>{0, -1, 0} << 2;
    QTest::newRow("never there") << QList<int>{1, -1, 5} << 0;
}

void CoreRulesTest::theFullChatInputIsToldOncePerReach()
{
    QFETCH(QList<int>, lengths);
    QFETCH(int, told);
    CoreCopy copy;
    copy->setNickname(QStringLiteral("Ann"));
    const int room = copy->chatRoom();
    QCOMPARE(room, wire::kChatLineMaxBytes - int(QByteArray("Chat<Ann> ").size()));
    // Turns the row's shorthand into a real length: 0 is the room itself, -1 is one short of it,
    // and other numbers stand for themselves, so 10 is ten characters.
    for (int length : lengths)
        copy->noteChatInputLength(length == 0 ? room : length == -1 ? room - 1 : length);
    const QString full = QStringLiteral("Chat lines stop at %1 characters here, so that each reaches the opponent in one piece.").arg(room);
    // Counts log entries equal to the whole sentence, room included, so a notice giving another
    // number would not be counted.
    QCOMPARE(int(copy.log.count(full)), told);
}

void CoreRulesTest::aPlayerHasThreeBombsAGameUnlessTheCheatIsOn_data()
{
    QTest::addColumn<QString>("before"); // what the joiner has done before it tries once more
    QTest::addColumn<int>("disc");       // the disc it then chooses
    QTest::addColumn<bool>("fires");
    QTest::newRow("a fresh game's bomb") << "" << 1 << true;
    QTest::newRow("a spent disc chosen again") << "one bomb" << 1 << false;
    QTest::newRow("a disc not yet spent") << "one bomb" << 2 << true;
    QTest::newRow("a fourth bomb") << "three bombs" << 3 << false;
    QTest::newRow("a fourth bomb with the unlimited bombs cheat") << "three bombs, cheat" << 3 << true;
    QTest::newRow("no disc chosen") << "" << 0 << false;
    QTest::newRow("a disc that is not there") << "" << 4 << false;
    QTest::newRow("a bombless game") << "bombless" << 1 << false;
    QTest::newRow("the rematch brings three new bombs") << "three bombs, rematch" << 1 << true;
}

void CoreRulesTest::aPlayerHasThreeBombsAGameUnlessTheCheatIsOn()
{
    QFETCH(QString, before);
    QFETCH(int, disc);
    QFETCH(bool, fires);
    // Declared before the pair, so it is destroyed after it and is still there for a box raised
    // while the cores go away.
    MessageBoxRecorder boxes;
    CorePair pair;
    // Set on the listener alone and before connecting: the joiner must take the setting over from
    // the listener for its own bomb to be refused.
    if (before == QLatin1String("bombless"))
        pair.listener->setBombless(true);
    pair.connect();
    if (before.startsWith(QLatin1String("one bomb"))) {
        bomb(pair, 1, 1);
        // Hands the move back to the joiner. Three rounds put three listener discs in column 8,
        // one short of a winning four; a fourth round here would end the game.
        pair.listener->pressColumn(8);
        pair.deliver();
    }
    if (before.startsWith(QLatin1String("three bombs"))) {
        // Typed before the first bomb, so the three that follow cost neither points nor discs, and
        // disc 3 can be chosen again after it was fired.
        if (before.endsWith(QLatin1String("cheat")))
            pair.joiner->enterPointsLine(QStringLiteral("FIZZ"));
        for (int d = 1; d <= 3; ++d) {
            bomb(pair, d, d);
            pair.listener->pressColumn(8);
            pair.deliver();
        }
        if (before.endsWith(QLatin1String("rematch"))) {
            // Each core keeps its own phase, so both have to be moved to the end of the game.
            for (CoreCopy *copy : {&pair.listener, &pair.joiner})
                giveTurn(*copy->core, TurnPhase::GameOver); // a rematch comes once the game is over
            pair.joiner->playAgain();
            pair.deliver();
        }
    }
    // A reference to the live rules, which change with the calls below. Points and bombs left are
    // therefore copied into ints first, to have something to compare with.
    const RulesState &s = pair.joiner.rules();
    // Without the move a press would prove nothing about bombs, so the preparation must have ended
    // on the joiner's turn.
    QCOMPARE(s.phase, TurnPhase::OwnMove);
    const int points = s.player2Points;
    const int left = s.ownBombsLeft;
    const int sent = int(pair.joiner.net.sent.size());

    pair.joiner->chooseBomb(disc);
    pair.joiner->armBomb();
    QCOMPARE(s.bombArmed, fires);
    // The preparation touches columns 1 to 3 and 8 but not 5, so a disc dropped here lands the
    // same way in each row and one expected line serves them all.
    pair.joiner->pressColumn(5);
    const QStringList after = pair.joiner.net.sent.mid(sent);
    // Choosing and arming send nothing. A refused bomb still uses the press, as a plain disc, so
    // one line goes out either way.
    QCOMPARE(after.size(), 1);
    QCOMPARE(after.first(), fires ? QStringLiteral("Bomb:5\r") : QStringLiteral("5:8,2[redraw|Show\r"));
    // Only a bomb that fires costs its points and a disc of the count.
    const bool paid = fires && !s.unlimitedBombs;
    // After "one bomb" the joiner stands at -5000 with two left; firing disc 2 takes it to -10000
    // with one left. A refused bomb or an unlimited one changes neither.
    QCOMPARE(s.player2Points, paid ? points - 5000 : points);
    QCOMPARE(s.ownBombsLeft, paid ? left - 1 : left);
    pair.deliver();
    QCOMPARE(pair.listener.rules().link, SessionLink::Accepted); // nothing here is a hacker's
}

// The computer reads both players' bombs from the rules: the listener's
// count of the joiner's bombs follows the joiner's own, never below none,
// and is three again in the next game.
void CoreRulesTest::eachCopyCountsThePeersBombsAsThePeerSpendsThem()
{
    MessageBoxRecorder boxes;
    CorePair pair;
    pair.connect();
    QCOMPARE(pair.listener.rules().peerBombsLeft, 3);
    for (int d = 1; d <= 3; ++d) {
        bomb(pair, d, d);
        // The listener counts down when the bomb line arrives: 2, 1, 0 over the three rounds.
        QCOMPARE(pair.listener.rules().peerBombsLeft, 3 - d);
        QCOMPARE(pair.listener.rules().peerBombsLeft, pair.joiner.rules().ownBombsLeft);
        pair.listener->pressColumn(8);
        pair.deliver();
    }
    // The cheat sends no line, so the listener's count knows nothing of it. A fourth bomb still
    // arrives there and would take the count to -1 if it were not held at 0.
    pair.joiner->enterPointsLine(QStringLiteral("FIZZ")); // a fourth, as the cheat lets the peer fire
    bomb(pair, 1, 4);
    QCOMPARE(pair.joiner.net.sent.last(), QStringLiteral("Bomb:4\r"));
    QCOMPARE(pair.listener.rules().peerBombsLeft, 0);
    for (CoreCopy *copy : {&pair.listener, &pair.joiner})
        giveTurn(*copy->core, TurnPhase::GameOver);
    pair.joiner->playAgain();
    pair.deliver();
    QCOMPARE(pair.listener.rules().peerBombsLeft, 3);
    // The listener fired no bomb, so this count had nothing to restore; the rematch must leave it
    // at three as well.
    QCOMPARE(pair.joiner.rules().peerBombsLeft, 3);
}

void CoreRulesTest::aBombIsPaidWhenConfirmedAndChargedByThePeerWhenFired_data()
{
    // Steps of the joiner's: c1..c3 choose a disc, a confirm, x cancel, f fire
    // on column 4, FIZZ the unlimited-bomb cheat.
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<int>("left");       // bombs left, as counted here
    QTest::addColumn<int>("points");     // the joiner's, here
    QTest::addColumn<int>("peerCharged"); // the joiner's, on the peer's core
    QTest::addColumn<int>("fired");      // bomb lines sent
    QTest::newRow("confirmed and fired") << QStringList{"c1", "a", "f"} << 2 << -5000 << -5000 << 1;
    // Confirming takes the disc and the points at once, and cancelling gives neither back. The
    // press then drops a disc, so the peer hears of no bomb and charges nothing.
    QTest::newRow("cancelled after confirming: paid, nothing fires") << QStringList{"c1", "a", "x", "f"} << 2 << -5000 << 0
                                                                       << 0;
    QTest::newRow("chosen and cancelled: nothing paid") << QStringList{"c2", "x", "f"} << 3 << 0 << 0 << 0;
    // Each confirmation pays: 3 - 2 leaves one bomb and 2 times 5000 is gone here. One bomb line
    // reaches the peer, which charges 5000, so the two cores end with different totals for the
    // same player.
    QTest::newRow("confirmed twice: both paid, one fires") << QStringList{"c1", "a", "c2", "a", "f"} << 1 << -10000
                                                            << -5000 << 1;
    QTest::newRow("unlimited: free here, charged there") << QStringList{"FIZZ", "c1", "a", "f"} << 3 << 0 << -5000 << 1;
}

void CoreRulesTest::aBombIsPaidWhenConfirmedAndChargedByThePeerWhenFired()
{
    QFETCH(QStringList, steps);
    QFETCH(int, left);
    QFETCH(int, points);
    QFETCH(int, peerCharged);
    QFETCH(int, fired);
    MessageBoxRecorder boxes;
    CorePair pair;
    pair.connect();
    CoreCopy &copy = pair.joiner;
    // "c2" chooses disc 2, its number read from after the letter. Whatever matches none of the
    // named steps is taken as a press on column 4, so a misspelt step in a row would fire instead
    // of failing.
    for (const QString &step : steps) {
        if (step == QLatin1String("FIZZ"))
            copy->enterPointsLine(step);
        else if (step.startsWith(QLatin1Char('c')))
            copy->chooseBomb(step.mid(1).toInt());
        else if (step == QLatin1String("a"))
            copy->armBomb();
        else if (step == QLatin1String("x"))
            copy->cancelBomb();
        else
            copy->pressColumn(4);
    }
    // The steps belong to the joiner alone, so the peer gets all their lines together at the end;
    // it sees what was sent, not what was chosen or cancelled.
    pair.deliver();
    QCOMPARE(copy.rules().ownBombsLeft, left);
    QCOMPARE(copy.rules().player2Points, points);
    QCOMPARE(pair.listener.rules().player2Points, peerCharged);
    QCOMPARE(int(copy.net.sent.filter(QStringLiteral("Bomb:")).size()), fired);
    QVERIFY(!copy.rules().bombArmed);
}

void CoreRulesTest::aWinRefillsTheBombsUnlessTheyAreUnlimited_data()
{
    QTest::addColumn<bool>("unlimited");
    QTest::newRow("counted bombs: three again, bomb 3 chosen") << false;
    QTest::newRow("unlimited bombs: as they were") << true;
}

void CoreRulesTest::aWinRefillsTheBombsUnlessTheyAreUnlimited()
{
    QFETCH(bool, unlimited);
    MessageBoxRecorder boxes;
    CorePair pair;
    pair.connect();
    CoreCopy &copy = pair.joiner;
    // Confirming and cancelling spends disc 1 without using the move: two bombs are left and the
    // game has not advanced, which gives the win something to refill.
    copy->chooseBomb(1);
    copy->armBomb();
    copy->cancelBomb();
    // The cheat comes after the payment, so the count stands at 2 when it is switched on, and 2 is
    // what the win must leave.
    if (unlimited)
        copy->enterPointsLine(QStringLiteral("FIZZ"));
    // The first list is the joiner's, who moves first, and the second the listener's. Seven discs
    // fall in turn, and the listener's three in column 3 stay one short of a win.
    pair.play({2, 2, 2, 2}, {3, 3, 3}); // the joiner's four down column 2
    const RulesState &s = copy.rules();
    QCOMPARE(s.phase, TurnPhase::GameOver);
    // The array counts from 0, so this is disc 1, the one spent above: back in hand after a
    // refill, still gone under the cheat.
    QCOMPARE(copy.rules().bombDiscInHand[0], !unlimited);
    QCOMPARE(s.ownBombsLeft, unlimited ? 2 : 3);
    QCOMPARE(s.bombChoice, unlimited ? 1 : 3);
    QCOMPARE(copy.view().bombsLabelText(copy.rules().ownBombsLeft), unlimited ? QStringLiteral("Bombs Left: -") : QStringLiteral("Bombs left: 3"));
}

void CoreRulesTest::aCheatActsOnBothCoresAlike_data()
{
    QTest::addColumn<QString>("typed"); // the whole points line, Enter pressed
    QTest::addColumn<int>("points");    // the cheater's, on both cores
    QTest::addColumn<bool>("unlimited");
    QTest::addColumn<QStringList>("sent");
    QTest::addColumn<QString>("label");
    QTest::newRow("the points cheat") << "PLENTY" << 10000 << false << QStringList{"points\r"} << "Bombs Left: 3";
    QTest::newRow("the unlimited-bomb cheat") << "FIZZ" << 0 << true << QStringList{} << "Bombs Left: -";
    // FIZZ stands first in the text and still gives way: the bombs stay counted and the points
    // line is sent.
    QTest::newRow("both codes: only the points cheat acts") << "FIZZ PLENTY" << 10000 << false
                                                             << QStringList{"points\r"} << "Bombs Left: 3";
    QTest::newRow("a code within other text") << "xxPLENTYxx" << 10000 << false << QStringList{"points\r"}
                                              << "Bombs Left: 3";
    QTest::newRow("lower case: no cheat acts") << "plenty fizz" << 0 << false << QStringList{} << "Bombs Left: 3";
}

void CoreRulesTest::aCheatActsOnBothCoresAlike()
{
    QFETCH(QString, typed);
    QFETCH(int, points);
    QFETCH(bool, unlimited);
    QFETCH(QStringList, sent);
    QFETCH(QString, label);
    MessageBoxRecorder boxes;
    CorePair pair;
    pair.connect();
    const int before = int(pair.joiner.net.sent.size());
    pair.joiner->enterPointsLine(typed);
    // The peer learns of the points cheat from this line. The bomb cheat sends none, so it changes
    // the cheater's own core alone.
    QCOMPARE(pair.joiner.net.sent.mid(before), sent);
    pair.deliver();
    QCOMPARE(pair.joiner.rules().player2Points, points);
    QCOMPARE(pair.listener.rules().player2Points, points);
    QCOMPARE(pair.joiner.rules().player1Points, 0);
    QCOMPARE(pair.joiner.rules().unlimitedBombs, unlimited);
    QCOMPARE(pair.joiner.view().bombsLabelText(pair.joiner.rules().ownBombsLeft), label);
    // Enter rewrites the cheater's line in the long form; the peer's shows the short one once points came.
    QCOMPARE(pair.joiner.view().pointsText, pointsLineLong(0, points));
    // With no points gained nothing was sent, and the peer had no reason to rewrite its line, so
    // it is not checked.
    if (points)
        QCOMPARE(pair.listener.view().pointsText, pointsLineShort(0, points));
}

void CoreRulesTest::pointsWrapAtTheEdgesOfThirtyTwoBits()
{
    MessageBoxRecorder boxes;
    CorePair pair;
    pair.connect();
    const int top = std::numeric_limits<int>::max();
    const int bottom = std::numeric_limits<int>::min();
    // One past the top is the bottom, so top - 4999 + 10000 = top + 5001 comes round to bottom +
    // 5000. Signed overflow is undefined in C++, so the core's arithmetic has to make this wrap
    // itself and not leave it to a plain int addition.
    setPoints(*pair.joiner.core, 0, top - 4999);
    pair.joiner->enterPointsLine(QStringLiteral("PLENTY"));
    QCOMPARE(pair.joiner.rules().player2Points, bottom + 5000);
    // The other edge: bottom + 1000 - 5000 lies 4000 below the bottom, and one below the bottom is
    // the top, which gives top - 3999. Arming pays, so the wrap shows before anything is fired.
    setPoints(*pair.joiner.core, 0, bottom + 1000);
    pair.joiner->chooseBomb(1);
    pair.joiner->armBomb();
    QCOMPARE(pair.joiner.rules().player2Points, top - 3999);
    // The peer's copy charges the bomb and wraps alike.
    pair.deliver();
    // Set after the delivery, because the points line of PLENTY was still on its way to the
    // listener. Set earlier, this value would gain 10000 when that line arrived.
    setPoints(*pair.listener.core, 0, bottom + 1000);
    pair.joiner->pressColumn(4);
    pair.deliver();
    QCOMPARE(pair.listener.rules().player2Points, top - 3999);
}

void CoreRulesTest::theStatisticsCountEveryDiscAndEveryWin()
{
    // The whole block as the log must show it, line for line. Both players' wins are set against
    // the same number of games.
    const auto block = [](int player1Wins, int player2Wins, int games, int lastGame, int thisGame) {
        return QStringList{QStringLiteral("************************"), QStringLiteral("*Player one:           *"),
                           QStringLiteral("*Wins: %1 out of %2").arg(player1Wins).arg(games),
                           QStringLiteral("*Player two:           *"),
                           QStringLiteral("*Wins: %1 out of %2").arg(player2Wins).arg(games),
                           QStringLiteral("************************"),
                           QStringLiteral("*Last game won in: %1 moves").arg(lastGame),
                           QStringLiteral("*This game has gone: %1 moves").arg(thisGame)};
    };
    MessageBoxRecorder boxes;
    CorePair pair;
    pair.connect();
    pair.play({2}, {2});
    pair.joiner.log.clear();
    pair.joiner->showStats();
    // One disc from each player makes two moves; no game has been finished yet, so the rest is
    // zero.
    QCOMPARE(pair.joiner.log, block(0, 0, 0, 0, 2));
    // A bomb is no disc: it counts no move.
    bomb(pair, 1, 2);
    pair.listener->pressColumn(3);
    pair.deliver();
    // Two discs from before, the listener's one in column 3 and these seven make the ten moves
    // expected below; the bomb adds none.
    pair.play({1, 1, 1, 1}, {5, 5, 5}); // the joiner's four down column 1
    // The rematch turns this game's count into the last game's and starts again from zero. The
    // joiner's core, which only receives the request, must do the same.
    pair.listener->playAgain();
    pair.deliver();
    for (CoreCopy *copy : {&pair.joiner, &pair.listener}) {
        copy->log.clear();
        copy->core->showStats();
        QCOMPARE(copy->log, block(0, 1, 1, 10, 0));
    }
}

void CoreRulesTest::aLeftoverConnectionClosesBeforeTheNextJoinerIsTaken()
{
    CoreCopy copy;
    listenWithALeftover(copy);
    // Drops what listening itself recorded, so that the list below holds just what the waiting
    // joiner caused.
    copy.net.actions.clear();
    copy->joinerWaiting(0);
    // The order is the point: closing after accepting would leave two connections open at once,
    // with the old one still able to deliver.
    QCOMPARE(copy.net.actions, (QStringList{"close", "accept"}));
    QCOMPARE(copy.rules().link, SessionLink::Accepted);
}

void CoreRulesTest::aPieceOfALeftoverConnectionNeverReachesTheNextSession()
{
    ConversionErrorRecorder conversions;
    // In place before the copy is built, so the time the copy waits by is the one moved below.
    seams::ManualClock clock;
    CoreCopy copy;
    listenWithALeftover(copy);
    copy.net.receive(QStringLiteral("4:")); // held for its rest
    copy->joinerWaiting(0);
    // Lets the full holding time pass. A piece that had survived the change of connection would
    // now be handed on as it is and show up as a conversion error or a move in the new game.
    clock.advance(wire::MessageJoiner::kHoldMs);
    QVERIFY2(conversions.messages.isEmpty(), qPrintable(conversions.messages.join(" | ")));
    // The joiner opens each game, so a fresh session on the listening side waits for the peer with
    // no moves counted.
    QCOMPARE(copy.rules().phase, TurnPhase::PeerMove);
    QCOMPARE(copy.rules().moveCount, 0);
    copy.net.receive(wire::handshakeAnswer()); // whole, not the rest of anything
    QVERIFY(copy.rules().peerVerified);
}

void CoreRulesTest::anAttemptThatGotNoSocketLeavesNothingUnderWay()
{
    CoreCopy copy;
    copy.net.connectMakesSocket = false;
    copy->connectTo(QStringLiteral("192.0.2.1"));
    // The failed attempt must take the link back to none; a link left half begun would make the
    // core treat the joiner below as one too many.
    QCOMPARE(copy.rules().link, SessionLink::None);
    QCOMPARE(copy.log, QStringList{"Attempting to connect to192.0.2.1"});
    // The listening role it may take next turns no joiner away.
    copy->setListening(true);
    copy->joinerWaiting(0);
    QVERIFY(!copy.net.actions.contains("turn away"));
    QCOMPARE(copy.rules().link, SessionLink::Accepted);
}

void CoreRulesTest::aSessionThatBeginsKeepsTheLastGamesMovesWhenNoGameHadBegun()
{
    CorePair pair;
    pair.connect();
    pair.play({1, 1, 1, 1}, {2, 2, 2}); // the joiner wins in seven
    // The rematch files the seven moves as the last game's and sets the running count to zero, so
    // the session closed below has a game in which nobody has moved.
    pair.joiner->playAgain();
    pair.deliver();
    CoreCopy &copy = pair.joiner;
    QCOMPARE(copy.rules().lastGameMoves, 7);
    copy->connectionClosed(copy.net.open);
    copy->connectTo(QStringLiteral("192.0.2.1"));
    copy->connectedToHost(copy.net.open);
    QCOMPARE(copy.rules().moveCount, 0);
    // A count of zero is not filed: beginning the session must not replace the seven with it.
    QCOMPARE(copy.rules().lastGameMoves, 7);

    // A game that had begun is the last game once the next session begins.
    copy->pressColumn(3);
    copy->connectionClosed(copy.net.open);
    copy->connectTo(QStringLiteral("192.0.2.1"));
    copy->connectedToHost(copy.net.open);
    // The single disc pressed above was enough to count as a game begun. It is counted on the
    // press, without the peer answering, and replaces the seven.
    QCOMPARE(copy.rules().lastGameMoves, 1);
}

// Runs the tests on a QCoreApplication, with no window system, so nothing here may create a
// widget. The .moc include below is needed because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(CoreRulesTest)
#include "tst_core_rules.moc"
