// Two real copies of the game in one process, playing over loopback on the
// game port: the handshake, whole games, the rematch, leaving and the
// bombless request.
#include "seams/clock.h"
#include "support/controls_of.h"
#include "support/copies.h"
#include "support/recorders.h"
#include "support/sound_dir.h"
#include "support/views.h"

#include <QtTest>

#include <optional>

namespace {

// Clicks the column button of the copy whose turn it is and waits until the
// other copy has taken the move. Moves alternate, player 2 first.
void playMoves(TwoCopies &game, const QString &columns)
{
    // Needs a fresh game with the connector to move, because the loop index picks the mover and i
    // + 1 is compared with the other copy's whole moveCount. With "3434343", i = 0 is the
    // connector's disc in column 3, i = 1 the listener's in column 4, and i = 6 the connector's
    // fourth disc in column 3.
    for (int i = 0; i < columns.size(); ++i) {
        GameWindow &mover = i % 2 == 0 ? *game.connector : *game.listener;
        GameWindow &other = i % 2 == 0 ? *game.listener : *game.connector;
        const int column = columns[i].digitValue();
        QPushButton *button = mover.findChild<QPushButton *>(QStringLiteral("ColumnButton%1").arg(column));
        // A failing QVERIFY returns from this helper only, not from the test that called it.
        // Callers therefore have to check QTest::currentTestFailed() afterwards, or they would go
        // on with a half-played game.
        QVERIFY(button);
        QVERIFY2(shown(mover, button), qPrintable(QStringLiteral("move %1: column %2 not offered").arg(i + 1).arg(column)));
        QTest::mouseClick(button, Qt::LeftButton);
        // Waiting here after every move keeps the turns in step: the next mover's button is
        // offered only once its copy has read this move. It says nothing about what the mover
        // hears back, so callers wait separately for a win line.
        QVERIFY2(waitUntil([&] { return other.core().rules().moveCount == i + 1; }),
                 qPrintable(QStringLiteral("move %1 never arrived").arg(i + 1)));
    }
}

// A whole board filled, player 2 first, without four in a line anywhere.
const QString kDrawnGame =
    QStringLiteral("7578442418574218238151164418157183464688676565773273565632322323");

} // namespace

// Each test builds its own recorders and its own pair of copies, so no session or score carries
// over; only the sound directory is shared. QtTest calls a slot ending in _data to fill the table
// for the test of the same name, which then runs once per row.
class TwoCopiesTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void theListenerAcceptsAndVerifiesTheConnector();
    void aWholeGameEndsWithTheWinBookedOnBothCopies_data();
    void aWholeGameEndsWithTheWinBookedOnBothCopies();
    void aFullBoardWithoutFourIsADrawOnBothCopies();
    void afterADrawNeitherCopyPlaysUntilPlayAgain_data();
    void afterADrawNeitherCopyPlaysUntilPlayAgain();
    void playAgainOnEitherCopyStartsTheNextGameOnBoth_data();
    void playAgainOnEitherCopyStartsTheNextGameOnBoth();
    void playAgainOnBothCopiesAtOnceStartsOneGameOnBoth();
    void closingTheConnectingCopyTellsTheListenerItLeft();
    void aBomblessRequestHidesThePeersBombs_data();
    void aBomblessRequestHidesThePeersBombs();

private:
    // Empty until initTestCase fills it. As a member it outlives that slot and stays in place for
    // all the tests.
    std::optional<SoundDir> m_sounds;
};

void TwoCopiesTest::initTestCase()
{
    // The game looks its sounds up in the current directory: a drop.wav is
    // there (the recorder plays it), missile.wav is not.
    m_sounds.emplace(QStringList{QStringLiteral("drop.wav")});
    // When initTestCase fails QtTest runs none of the tests, so a directory that could not be set
    // up stops the run here.
    QVERIFY(m_sounds->isValid());
}

void TwoCopiesTest::theListenerAcceptsAndVerifiesTheConnector()
{
    // Declared before the copies, as in the other tests: locals are destroyed in reverse order, so
    // the recorders are still in place while the windows close.
    SeamRecorders rec;
    seams::ManualClock clock; // the listener's deadline passes when the test says
    TwoCopies game;
    QVERIFY(game.start());
    GameWindow &listener = *game.listener;
    GameWindow &connector = *game.connector;

    // start() has returned only once the session is up on the listener's side, so these checks
    // read its state directly, without polling.
    QVERIFY(listener.core().rules().peerVerified);
    QCOMPARE(listener.core().rules().peerCount, 1);
    auto *const statusLogView = control<TextBox>(listener, "StatusLogView");
    QCOMPARE(lines(statusLogView), (QStringList{QStringLiteral("Waiting for a player on port %1").arg(game.port),
                                                 QStringLiteral("Session Accepted, online.")}));
    QCOMPARE(control<QLabel>(listener, "PlayerNumberLabel")->text(), QStringLiteral("You are player number: 1"));
    QCOMPARE(listener.core().rules().playerNumber(), QStringLiteral("1"));
    // The listener is player 1 and player 2 opens, so a new session leaves the listener without
    // column buttons and the connector with them.
    QCOMPARE(columnButtons(listener), QStringLiteral("hidden"));
    QVERIFY(shown(listener, control<QCheckBox>(listener, "ServerModeBox")));
    for (QWidget *w : {control<QWidget>(listener, "HostField"), control<QWidget>(listener, "ConnectButton"),
                       control<QWidget>(listener, "HostLabel")})
        QVERIFY(!shown(listener, w));

    // The connector's side is polled for up to 5 s, since its lines depend on what it has read
    // from the listener. The whole log is compared, so an extra line or a different order fails
    // too.
    QTRY_COMPARE_WITH_TIMEOUT(lines(control<TextBox>(connector, "StatusLogView")),
                              (QStringList{QStringLiteral("Attempting to connect to127.0.0.1"),
                                           QStringLiteral("Online with host."), QStringLiteral("Its your move.")}),
                              5000);
    QCOMPARE(connector.core().rules().playerNumber(), QStringLiteral("2"));
    QCOMPARE(columnButtons(connector), QStringLiteral("shown"));
    // Unlike the listener, which keeps its ServerModeBox in view, the connector hides that box
    // along with the connect controls.
    for (QWidget *w : {control<QWidget>(connector, "ServerModeBox"), control<QWidget>(connector, "HostField"),
                       control<QWidget>(connector, "ConnectButton"), control<QWidget>(connector, "HostLabel")})
        QVERIFY2(!shown(connector, w), qPrintable(w->objectName()));

    for (GameWindow *f : {&listener, &connector})
        for (QWidget *w : {control<QWidget>(*f, "ChatLog"), control<QWidget>(*f, "ChatLine"),
                           control<QWidget>(*f, "ChatLabel")})
            QVERIFY2(shown(*f, w), qPrintable(w->objectName()));

    // The deadline passes for a verified peer without dropping it.
    clock.advance(GameCore::kHandshakeCheckMs);
    // The manual clock has just moved on by the full check time, so the timer must be spent or
    // stopped by now and not armed again, while the peer still counts as one.
    QVERIFY(!control<seams::OneShot>(listener, "HandshakeTimer")->isActive());
    QCOMPARE(listener.core().rules().peerCount, 1);
    QVERIFY2(!statusLogView->toPlainText().contains(QLatin1String("discarded")), qPrintable(statusLogView->toPlainText()));
    QVERIFY(rec.boxes.shown().isEmpty());
    QVERIFY(rec.conversions.messages.isEmpty());
}

// Each row gives the columns played, the winner and the final board. The board is eight strings
// from the top row down, one character per column: a dot for an empty cell, otherwise the number
// of the player whose disc lies there.
void TwoCopiesTest::aWholeGameEndsWithTheWinBookedOnBothCopies_data()
{
    QTest::addColumn<QString>("moves");
    QTest::addColumn<int>("winner");
    QTest::addColumn<QStringList>("board");
    // Both copies credit the winner, so their points lines agree.
    QTest::addColumn<QString>("points");

    // Player 2 has the 1st, 3rd, 5th and 7th moves, all in column 3, which makes four discs
    // standing on rows 5 to 8. Player 1's three answers in column 4 reach only row 6, so the game
    // ends on move 7.
    QTest::newRow("player 2 wins down column 3")
        << QStringLiteral("3434343") << 2
        << QStringList{"........", "........", "........", "........",
                       "..2.....", "..21....", "..21....", "..21...."}
        << QStringLiteral("Player 1's points: 0 ---------------- Player 2's points: 10000");
    // Player 1 has the even moves: columns 4, 5, 6 and 7, all landing on row 8. Player 2 stacks
    // three discs in column 1 and puts the last in column 2, so the bottom row reads 22.1111. and
    // the game ends on move 8.
    QTest::newRow("player 1 wins along row 8")
        << QStringLiteral("14151627") << 1
        << QStringList{"........", "........", "........", "........",
                       "........", "2.......", "2.......", "22.1111."}
        << QStringLiteral("Player 1's points: 10000 ---------------- Player 2's points: 0");
}

// Plays the row's moves, waits for the result to travel back to the winner, then holds both copies
// to the same board, tally, points line and phase.
void TwoCopiesTest::aWholeGameEndsWithTheWinBookedOnBothCopies()
{
    QFETCH(QString, moves);
    QFETCH(int, winner);
    QFETCH(QStringList, board);
    QFETCH(QString, points);

    SeamRecorders rec;
    TwoCopies game;
    QVERIFY(game.start());
    playMoves(game, moves);
    if (QTest::currentTestFailed())
        return;

    GameWindow &winnersCopy = winner == 1 ? *game.listener : *game.connector;
    const QString winText = QStringLiteral("Player %1 has won!").arg(winner);
    // playMoves returns when the loser's copy has taken the last move. That copy finds the win, so
    // the winner's copy learns of it only over the connection, and checking it without this wait
    // would be a race.
    QTRY_VERIFY_WITH_TIMEOUT(lines(control<TextBox>(winnersCopy, "StatusLogView")).contains(winText), 5000);

    for (GameWindow *f : {game.listener.get(), game.connector.get()}) {
        const char *who = f == game.listener.get() ? "listener" : "connector";
        QCOMPARE(boardRows(*f), board);
        QVERIFY2(discsShowTheBoard(*f), who);
        QCOMPARE(f->core().rules().player1Wins, winner == 1 ? 1 : 0);
        QCOMPARE(f->core().rules().player2Wins, winner == 2 ? 1 : 0);
        QCOMPARE(f->core().rules().gamesPlayed, 1);
        // Winning leaves the board and the move count standing, 7 or 8 here; they go back to
        // nothing when Play Again is pressed.
        QCOMPARE(f->core().rules().moveCount, int(moves.size()));
        QVERIFY2(shown(*f, control<GlyphButton>(*f, "PlayAgainButton")), who);
        QCOMPARE(columnButtons(*f), QStringLiteral("hidden"));
        QCOMPARE(control<QLabel>(*f, "BombsLabel")->text(), QStringLiteral("Bombs left: 3"));
        // Neither game fires a bomb, so the choice and the label both still stand at 3.
        QCOMPARE(f->core().rules().bombChoice, 3);
        // The loser's copy, which found the win, logs the same line as the winner's.
        QCOMPARE(lines(control<TextBox>(*f, "StatusLogView")).count(winText), 1);
        QCOMPARE(control<TextBox>(*f, "PointsLine")->text(), points);
        QCOMPARE(f->core().rules().phase, TurnPhase::GameOver);
    }
    QVERIFY(rec.boxes.shown().isEmpty());
    QVERIFY(rec.conversions.messages.isEmpty());
}

// Fills the board to a draw: the listener's last move fills it. Its drop
// sound plays between its move line and "CATS"; between two processes the
// peer reads the move line meanwhile, and here the sound lasts until it has,
// so the two lines arrive as two chunks as they would.
static void playToADraw(TwoCopies &game)
{
    // The first 63 moves end with the connector's, at i = 62. The 64th, in column 3, is left for
    // the listener so that it can be made with the special sound handler in place.
    playMoves(game, kDrawnGame.left(63));
    if (QTest::currentTestFailed())
        return;
    GameWindow &mover = *game.listener;
    GameWindow &other = *game.connector;
    // The handler runs inside the click and spins the event loop until the peer counts 64 moves,
    // which holds back whatever the mover sends after the sound. It refers to locals of this
    // function, so it must not stay installed after the return.
    const seams::SoundHandler recorder = seams::setSoundHandler([&](const QString &) {
        waitUntil([&] { return other.core().rules().moveCount == 64; });
    });
    QTest::mouseClick(columnButton(mover, kDrawnGame.back().digitValue()), Qt::LeftButton);
    // Puts the recorder's handler back. No check that could return early stands between the two
    // calls, so the handler is restored even if the peer never reached 64.
    seams::setSoundHandler(recorder);
    QVERIFY(waitUntil([&] { return lines(control<TextBox>(other, "StatusLogView")).contains(QStringLiteral("Cats Game!")); }));
}

void TwoCopiesTest::aFullBoardWithoutFourIsADrawOnBothCopies()
{
    SeamRecorders rec;
    TwoCopies game;
    QVERIFY(game.start());
    playToADraw(game);
    if (QTest::currentTestFailed())
        return;
    GameWindow &mover = *game.listener;
    GameWindow &other = *game.connector;

    // The two copies word the draw differently: the peer logs "Cats Game!" and the copy that
    // filled the board "Cats game!", so each spelling is looked for on its own side.
    QTRY_VERIFY_WITH_TIMEOUT(lines(control<TextBox>(other, "StatusLogView")).contains(QStringLiteral("Cats Game!")), 5000);
    QVERIFY(lines(control<TextBox>(mover, "StatusLogView")).contains(QStringLiteral("Cats game!")));
    QCOMPARE(other.core().rules().moveCount, 64);
    for (GameWindow *f : {&mover, &other}) {
        QVERIFY(!boardRows(*f).join(QString()).contains(QLatin1Char('.')));
        QVERIFY(discsShowTheBoard(*f));
        // A draw is not booked as a played game, although Play Again is offered just as after a
        // win.
        QCOMPARE(f->core().rules().gamesPlayed, 0);
        QVERIFY(shown(*f, control<GlyphButton>(*f, "PlayAgainButton")));
    }
    QCOMPARE(boardRows(mover), boardRows(other));
    QVERIFY(rec.boxes.shown().isEmpty());
    QVERIFY(rec.conversions.messages.isEmpty());
}

void TwoCopiesTest::afterADrawNeitherCopyPlaysUntilPlayAgain_data()
{
    // Whose bomb comes first; the other copy then tries a disc in the same column.
    QTest::addColumn<bool>("listenerBombs");
    QTest::newRow("the connector, whose turn it would be, fires a bomb") << false;
    QTest::newRow("the listener, which filled the board, fires a bomb") << true;
}

// Tries to act on a finished, drawn game from both copies, first through the widgets and then
// through the core, and checks that neither board changes. Play Again must then still open a
// normal new game.
void TwoCopiesTest::afterADrawNeitherCopyPlaysUntilPlayAgain()
{
    QFETCH(bool, listenerBombs);
    SeamRecorders rec;
    TwoCopies game;
    QVERIFY(game.start());
    playToADraw(game);
    if (QTest::currentTestFailed())
        return;
    GameWindow &bomber = listenerBombs ? *game.listener : *game.connector;
    GameWindow &other = listenerBombs ? *game.connector : *game.listener;
    const QStringList full = boardRows(bomber);
    QCOMPARE(boardRows(other), full);
    for (GameWindow *f : {&bomber, &other}) {
        QCOMPARE(columnButtons(*f), QStringLiteral("hidden"));
        QCOMPARE(f->core().rules().phase, TurnPhase::GameOver);
    }

    // A bomb disc can't be chosen now; a column button pressed (as Alt+3
    // would), then a disc on the other copy in that column: neither takes.
    QTest::mousePress(control<ShapeWidget>(bomber, "BombDisc1"), Qt::LeftButton);
    QVERIFY(!shown(bomber, control<GlyphButton>(bomber, "BombOkButton")));
    // Goes straight to the core, past the hidden buttons, so the core itself must refuse the bomb
    // and the two column presses. Hidden widgets alone would not pass this.
    bomber.core().chooseBomb(1);
    QVERIFY(!bomber.core().view().bombConfirmShown);
    bomber.core().pressColumn(3);
    other.core().pressColumn(3);
    // A closing round trip: a chat line from each copy arrives after anything sent before it.
    for (GameWindow *f : {&bomber, &other}) {
        control<TextBox>(*f, "ChatLine")->setPlainText(QStringLiteral("gg"));
        QTest::keyClick(control<TextBox>(*f, "ChatLine"), Qt::Key_Return);
    }
    // Each log must hold two lines, the copy's own and its peer's. The connection keeps its order,
    // so once the peer's chat line is in, any move or bomb sent earlier would have been read as
    // well, and the unchanged boards below mean something.
    QVERIFY(waitUntil([&] { return lines(control<TextBox>(bomber, "ChatLog")).size() == 2 && lines(control<TextBox>(other, "ChatLog")).size() == 2; }));
    for (GameWindow *f : {&bomber, &other}) {
        QCOMPARE(boardRows(*f), full);
        QVERIFY(discsShowTheBoard(*f));
        QVERIFY(!control<TextBox>(*f, "StatusLogView")->toPlainText().contains(QLatin1String("nuked")));
        QVERIFY(!control<TextBox>(*f, "StatusLogView")->toPlainText().contains(QLatin1String("has won")));
        QCOMPARE(f->core().rules().moveCount, 64);
        QCOMPARE(f->core().rules().gamesPlayed, 0);
    }
    QVERIFY(!bomber.core().rules().bombArmed);

    // Play Again: player 2 moves first again.
    QVERIFY(shown(other, control<GlyphButton>(other, "PlayAgainButton")));
    control<GlyphButton>(other, "PlayAgainButton")->click();
    // The other copy was pressed, so the bomber's board empties only when the request has crossed
    // the connection. The phases are read after that.
    QVERIFY(waitUntil([&] { return boardRows(bomber) == QStringList(8, QStringLiteral("........")); }));
    QCOMPARE(game.connector->core().rules().phase, TurnPhase::OwnMove);
    QCOMPARE(game.listener->core().rules().phase, TurnPhase::PeerMove);
    QVERIFY(rec.conversions.messages.isEmpty());
}

void TwoCopiesTest::playAgainOnEitherCopyStartsTheNextGameOnBoth_data()
{
    QTest::addColumn<bool>("listenerPresses");
    QTest::newRow("player 1 presses Play Again") << true;
    QTest::newRow("player 2 presses Play Again") << false;
}

// One copy asks for the rematch and the other follows without a press of its own. Both must reset
// exactly once, which the two moves at the end bring out.
void TwoCopiesTest::playAgainOnEitherCopyStartsTheNextGameOnBoth()
{
    QFETCH(bool, listenerPresses);
    SeamRecorders rec;
    TwoCopies game;
    QVERIFY(game.start());
    playMoves(game, QStringLiteral("3434343"));
    if (QTest::currentTestFailed())
        return;
    // The connector made the winning move and hears of its win from the listener, so its button
    // can appear a little after playMoves returns.
    QTRY_VERIFY_WITH_TIMEOUT(shown(*game.connector, control<GlyphButton>(*game.connector, "PlayAgainButton")), 5000);

    GameWindow &presser = listenerPresses ? *game.listener : *game.connector;
    GameWindow &other = listenerPresses ? *game.connector : *game.listener;
    QTest::mouseClick(control<GlyphButton>(presser, "PlayAgainButton"), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!shown(other, control<GlyphButton>(other, "PlayAgainButton")), 5000);

    const QStringList empty(8, QStringLiteral("........"));
    for (GameWindow *f : {&presser, &other}) {
        // Comparing the whole log shows that a rematch clears it: the handshake and win lines are
        // gone and this one line is left.
        QCOMPARE(lines(control<TextBox>(*f, "StatusLogView")), QStringList{QStringLiteral("Playing Again, get ready!")});
        QCOMPARE(boardRows(*f), empty);
        QVERIFY(discsShowTheBoard(*f));
        QVERIFY(!shown(*f, control<GlyphButton>(*f, "PlayAgainButton")));
        QCOMPARE(f->core().rules().moveCount, 0);
        QCOMPARE(f->core().rules().lastGameMoves, 7);
        QCOMPARE(control<QLabel>(*f, "BombsLabel")->text(), QStringLiteral("Bombs left: 3"));
    }
    QCOMPARE(columnButtons(*game.listener), QStringLiteral("hidden"));
    QCOMPARE(columnButtons(*game.connector), QStringLiteral("shown"));

    // Player 2 opens the new game and player 1 answers. Had the rematch been
    // answered with another, the presser would have been reset once more.
    playMoves(game, QStringLiteral("12"));
    if (QTest::currentTestFailed())
        return;
    QTRY_COMPARE_WITH_TIMEOUT(game.connector->core().rules().moveCount, 2, 5000);
    for (GameWindow *f : {&presser, &other}) {
        // A reset stores the length of the game it clears: 7 here, and 2 in the test where the
        // connector leaves. A second reset would have replaced the 7 and emptied the bottom row,
        // which must read 21...... after player 2 in column 1 and player 1 in column 2.
        QCOMPARE(f->core().rules().lastGameMoves, 7);
        QCOMPARE(boardRows(*f).last(), QStringLiteral("21......"));
        QCOMPARE(lines(control<TextBox>(*f, "StatusLogView")), QStringList{QStringLiteral("Playing Again, get ready!")});
    }
    QVERIFY(rec.boxes.shown().isEmpty());
}

// Both players press before either line arrives, and player 2 moves at once:
// the two lines cross, each is the answer to the other, and the new game's
// discs stand on both boards.
void TwoCopiesTest::playAgainOnBothCopiesAtOnceStartsOneGameOnBoth()
{
    SeamRecorders rec;
    TwoCopies game;
    QVERIFY(game.start());
    playMoves(game, QStringLiteral("3434343"));
    if (QTest::currentTestFailed())
        return;
    QTRY_VERIFY_WITH_TIMEOUT(shown(*game.connector, control<GlyphButton>(*game.connector, "PlayAgainButton")), 5000);

    // No event runs between the clicks: neither copy has read the other's line.
    QTest::mouseClick(control<GlyphButton>(*game.connector, "PlayAgainButton"), Qt::LeftButton);
    // The connector already has a disc in its new game when the listener's Play Again line reaches
    // it. Taking that line as a new request would wipe the disc from its board while it stayed on
    // the listener's.
    QTest::mouseClick(control<GlyphButton>(*game.connector, "ColumnButton2"), Qt::LeftButton);
    QTest::mouseClick(control<GlyphButton>(*game.listener, "PlayAgainButton"), Qt::LeftButton);
    // Column 2, row 8 is where the connector's early disc lands. Seeing it here shows that the
    // listener kept the move that came right behind the rematch line; only then is the listener's
    // answer in column 3 clicked.
    QTRY_COMPARE_WITH_TIMEOUT(game.listener->core().rules().cell(2, 8), Cell::Player2, 5000);
    QTest::mouseClick(control<GlyphButton>(*game.listener, "ColumnButton3"), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(game.connector->core().rules().moveCount, 2, 5000);

    for (GameWindow *f : {game.listener.get(), game.connector.get()}) {
        QCOMPARE(boardRows(*f).last(), QStringLiteral(".21....."));
        QVERIFY(discsShowTheBoard(*f));
        QVERIFY(f->core().rules().sessionLive());
        QCOMPARE(f->core().rules().lastGameMoves, 7);
        QVERIFY(!lines(control<TextBox>(*f, "StatusLogView"))
                     .contains(QStringLiteral("The player who we connected to was found to be a hacker, discarded.")));
    }
    QCOMPARE(columnButtons(*game.connector), QStringLiteral("shown"));
    QVERIFY(rec.boxes.shown().isEmpty());
}

// Destroys the connecting window in the middle of a game and checks that the listener logs it,
// clears the board and can take another player.
void TwoCopiesTest::closingTheConnectingCopyTellsTheListenerItLeft()
{
    SeamRecorders rec;
    TwoCopies game;
    QVERIFY(game.start());
    playMoves(game, QStringLiteral("45"));
    if (QTest::currentTestFailed())
        return;
    GameWindow &listener = *game.listener;
    auto *const statusLogView = control<TextBox>(listener, "StatusLogView");
    const QStringList before = lines(statusLogView);

    game.connector.reset();
    QTRY_VERIFY_WITH_TIMEOUT(lines(statusLogView).contains(QStringLiteral("The opponent has left the game.")), 5000);
    // The log keeps what it had; the reset is silent.
    QCOMPARE(lines(statusLogView).mid(0, before.size()), before);
    QVERIFY(!statusLogView->toPlainText().contains(QLatin1String("Playing Again")));
    QCOMPARE(listener.core().rules().peerCount, 0);
    // The quit mark must be down again after the reset, along with the peer count, so that the
    // next player starts from a clean state.
    QVERIFY(!listener.core().rules().peerQuit);
    QCOMPARE(listener.core().rules().lastGameMoves, 2);
    QCOMPARE(listener.core().rules().moveCount, 0);
    QCOMPARE(boardRows(listener), QStringList(8, QStringLiteral("........")));
    QVERIFY(discsShowTheBoard(listener));
    QCOMPARE(columnButtons(listener), QStringLiteral("hidden"));
    QVERIFY(!shown(listener, control<GlyphButton>(listener, "PlayAgainButton")));

    // With the count back at 0 the next copy is taken and checked afresh.
    auto next = makeCopy();
    connectTo(*next, game.port);
    // The log was kept, so the first session's line is still in it and the new copy's acceptance
    // makes the count 2.
    QTRY_COMPARE_WITH_TIMEOUT(statusLogView->toPlainText().count(QLatin1String("Session Accepted, online.")), 2, 5000);
    QTRY_VERIFY_WITH_TIMEOUT(listener.core().rules().peerVerified, 5000);
    QCOMPARE(listener.core().rules().peerCount, 1);
    QVERIFY(rec.conversions.messages.isEmpty());
    next.reset();
}

void TwoCopiesTest::aBomblessRequestHidesThePeersBombs_data()
{
    QTest::addColumn<bool>("listenerAsks");
    QTest::newRow("the listening copy asks") << true;
    QTest::newRow("the connecting copy asks") << false;
}

// The request is part of setting up the session, so the copies are made and joined by hand: the
// box has to be ticked before they connect, whereas start() returns with the session already
// running.
void TwoCopiesTest::aBomblessRequestHidesThePeersBombs()
{
    QFETCH(bool, listenerAsks);
    SeamRecorders rec;
    TwoCopies game;
    game.listener = makeCopy();
    game.connector = makeCopy();
    GameWindow &asker = listenerAsks ? *game.listener : *game.connector;
    GameWindow &other = listenerAsks ? *game.connector : *game.listener;
    control<QCheckBox>(asker, "BomblessBox")->click();
    QVERIFY(control<QCheckBox>(asker, "BomblessBox")->isChecked());
    // The bombs are in view before the session starts, so their absence later is due to the
    // request and not to how a new window looks.
    QVERIFY(shown(other, control<QGroupBox>(other, "BombsGroup")));

    // A port of 0 means that listening failed, and there would be nothing for the connector to
    // reach.
    const quint16 port = becomeListener(*game.listener);
    QVERIFY(port != 0);
    connectTo(*game.connector, port);
    const QString ack = QStringLiteral("Bombless game asked for, acknowledged.");
    QTRY_VERIFY_WITH_TIMEOUT(lines(control<TextBox>(other, "StatusLogView")).contains(ack), 5000);
    QVERIFY(!shown(other, control<QGroupBox>(other, "BombsGroup")));
    // Only the copy that receives the request acknowledges it; the asker's own log must stay
    // without that line.
    QVERIFY(!lines(control<TextBox>(asker, "StatusLogView")).contains(ack));
    QVERIFY(rec.conversions.messages.isEmpty());
}

QTEST_MAIN(TwoCopiesTest)
#include "tst_two_copies.moc"
