// What a player meets from the start to the end of a game: where the keys
// go first, what to do before a session, the result in words on both copies,
// the bomb discs once a game is over, the focus after a drop, and the order
// in which a screen reader hears the board and the computer's dialog.
#include "app/computer_dialog.h"
#include "support/controls_of.h"
#include "support/copies.h"
#include "support/recorders.h"
#include "support/seat.h"
#include "support/views.h"

#include <QAccessible>
#include <QApplication>
#include <QRadioButton>
#include <QtTest>

namespace {

const QString kWhatToDo = QStringLiteral("Type a host and press Connect, tick Server Mode, or press Computer\u2026");

// The turn words where the player sees them: beside the board in a session,
// over it before one; "<none>" when neither shows.
QString turnWords(const GameWindow &window)
{
    for (const char *name : {"TurnLabel", "NextStepLabel"}) {
        auto *label = control<QLabel>(window, name);
        if (shown(window, label))
            return label->accessibleName(); // the whole words, where the label may shorten them
    }
    return QStringLiteral("<none>");
}

// What the title says before the game's own name, if anything.
QString titleWords(const GameWindow &window)
{
    const QString title = window.windowTitle();
    const qsizetype at = title.indexOf(QStringLiteral(" \u2014 Tumblegrid by:"));
    return at < 0 ? QString() : title.left(at);
}

void showAndActivate(QWidget &w)
{
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
}

void chat(GameWindow &window, const QString &text)
{
    auto *line = control<TextBox>(window, "ChatLine");
    line->setPlainText(text);
    QTest::keyClick(line, Qt::Key_Return);
}

// A whole board filled, player 2 first, without four in a line anywhere.
const QString kDrawnGame = QStringLiteral("7578442418574218238151164418157183464688676565773273565632322323");

} // namespace

class PlayerViewTest : public QObject {
    Q_OBJECT

private slots:
    void theKeysGoToTheNicknameAndEnterOnThePanelPressesOk_data();
    void theKeysGoToTheNicknameAndEnterOnThePanelPressesOk();
    void beforeASessionNothingDropsAndTheWordsSayWhatToDo();
    void theResultStandsInWordsAndInTheTitleOnBothCopies_data();
    void theResultStandsInWordsAndInTheTitleOnBothCopies();
    void aGameOverLeavesTheBombDiscsDeadAndAnArmedBombArmed_data();
    void aGameOverLeavesTheBombDiscsDeadAndAnArmedBombArmed();
    void afterADropTheFocusWaitsOffTheBombsAndComesBackToTheColumn();
    void aReaderHearsTheBoardsCellsRowByRow();
    void theComputersDialogIsNamedAndItsRadioButtonsSelectAsTheyMove();
};

void PlayerViewTest::theKeysGoToTheNicknameAndEnterOnThePanelPressesOk_data()
{
    QTest::addColumn<QString>("where");
    QTest::addColumn<int>("key");
    QTest::newRow("Return in the nickname field") << "NicknameField" << int(Qt::Key_Return);
    QTest::newRow("keypad Enter in the nickname field") << "NicknameField" << int(Qt::Key_Enter);
    QTest::newRow("Return on the Bombless box") << "BomblessBox" << int(Qt::Key_Return);
    QTest::newRow("Return on OK itself") << "OptionsOkButton" << int(Qt::Key_Return);
}

void PlayerViewTest::theKeysGoToTheNicknameAndEnterOnThePanelPressesOk()
{
    QFETCH(QString, where);
    QFETCH(int, key);
    SeamRecorders rec;
    auto window = makeCopy();
    showAndActivate(*window);
    auto *const nickname = control<QLineEdit>(*window, "NicknameField");
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(nickname));
    // Typing replaces the name offered.
    QTest::keyClicks(QApplication::focusWidget(), "Ann");
    QCOMPARE(nickname->text(), QStringLiteral("Ann"));

    QWidget *const target = control<QWidget>(*window, where.toLatin1().constData());
    target->setFocus(Qt::TabFocusReason);
    QTRY_COMPARE(QApplication::focusWidget(), target);
    QTest::keyClick(target, Qt::Key(key));
    QVERIFY(!shown(*window, control<CaptionPanel>(*window, "OptionsPanel")));
    QCOMPARE(nickname->text(), QStringLiteral("Ann"));
    QVERIFY(!control<QCheckBox>(*window, "BomblessBox")->isChecked()); // Enter is no tick
}

void PlayerViewTest::beforeASessionNothingDropsAndTheWordsSayWhatToDo()
{
    SeamRecorders rec;
    auto window = makeCopy();
    showAndActivate(*window);
    auto *const playerNumber = control<QLabel>(*window, "PlayerNumberLabel");
    QCOMPARE(playerNumber->text(), QStringLiteral("No player number yet"));
    QCOMPARE(turnWords(*window), QStringLiteral("<none>")); // the options panel comes first
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCOMPARE(turnWords(*window), kWhatToDo);

    // A column button, Alt and its digit, a press on the board, the core itself.
    GlyphButton *const three = columnButton(*window, 3);
    QVERIFY(shown(*window, three));
    QTest::mouseClick(three, Qt::LeftButton);
    QTest::keyClick(window.get(), Qt::Key_4, Qt::AltModifier);
    const QPoint onColumn5 = disc(*window, 5, 6)->geometry().center();
    QWidget *under = window->childAt(onColumn5);
    QVERIFY(under);
    QTest::mouseClick(under, Qt::LeftButton, Qt::NoModifier, under->mapFrom(window.get(), onColumn5));
    window->core().pressColumn(6);
    QCoreApplication::processEvents();
    QCOMPARE(boardRows(*window), QStringList(8, QStringLiteral("........")));
    QVERIFY(discsShowTheBoard(*window));
    QCOMPARE(window->core().rules().moveCount, 0);
    QVERIFY(rec.sounds.played.isEmpty());
    QVERIFY(rec.boxes.shown().isEmpty());

    // A role chosen: the number is a fact, and the words follow.
    auto *const serverMode = control<QCheckBox>(*window, "ServerModeBox");
    serverMode->click();
    QCOMPARE(playerNumber->text(), QStringLiteral("You are player number: 1"));
    QCOMPARE(turnWords(*window), QStringLiteral("Waiting for a player"));
    serverMode->click();
    QCOMPARE(playerNumber->text(), QStringLiteral("No player number yet"));
    QCOMPARE(turnWords(*window), kWhatToDo);
}

void PlayerViewTest::theResultStandsInWordsAndInTheTitleOnBothCopies_data()
{
    QTest::addColumn<QString>("moves");             // player 2 first
    QTest::addColumn<QString>("listenerChats");     // under the nickname "Ann Lee", before the end; empty: no chat
    QTest::addColumn<QString>("connectorWords");
    QTest::addColumn<QString>("listenerWords");
    QTest::addColumn<QString>("logLine");
    QTest::newRow("player 2 wins") << "2121212" << "" << "You won!" << "The opponent won" << "Player 2 has won!";
    QTest::newRow("player 1 wins, named by its chat") << "21315171" << "good luck" << "Ann Lee won" << "You won!"
                                                     << "Player 1 has won!";
    QTest::newRow("a full board") << kDrawnGame << "" << "A draw" << "A draw" << "";
}

void PlayerViewTest::theResultStandsInWordsAndInTheTitleOnBothCopies()
{
    QFETCH(QString, moves);
    QFETCH(QString, listenerChats);
    QFETCH(QString, connectorWords);
    QFETCH(QString, listenerWords);
    QFETCH(QString, logLine);
    SeamRecorders rec;
    TwoCopies game;
    QVERIFY(game.start());
    GameWindow &listener = *game.listener;
    GameWindow &connector = *game.connector;
    if (!listenerChats.isEmpty()) {
        control<QLineEdit>(listener, "NicknameField")->setText(QStringLiteral("Ann Lee"));
        chat(listener, listenerChats);
        QVERIFY(waitUntil([&] { return !lines(control<TextBox>(connector, "ChatLog")).isEmpty(); }));
        QCOMPARE(turnWords(connector), QStringLiteral("Your move")); // a name alone changes no words
    }
    QVERIFY(playMoves(connector, listener, moves));
    QVERIFY(waitUntil([&] { return listener.core().rules().phase == TurnPhase::GameOver
                                   && connector.core().rules().phase == TurnPhase::GameOver; }));
    QCOMPARE(turnWords(connector), connectorWords);
    QCOMPARE(turnWords(listener), listenerWords);
    QCOMPARE(titleWords(connector), connectorWords);
    QCOMPARE(titleWords(listener), listenerWords);
    for (GameWindow *f : {&connector, &listener}) {
        if (!logLine.isEmpty()) // the log keeps its line
            QVERIFY(lines(control<TextBox>(*f, "StatusLogView")).contains(logLine));
    }

    // The next game takes the words and the title back.
    control<GlyphButton>(connector, "PlayAgainButton")->click();
    QVERIFY(waitUntil([&] { return listener.core().rules().phase == TurnPhase::PeerMove; }));
    QCOMPARE(turnWords(connector), QStringLiteral("Your move"));
    QCOMPARE(titleWords(connector), QString());
    QCOMPARE(titleWords(listener), QString());
}

void PlayerViewTest::aGameOverLeavesTheBombDiscsDeadAndAnArmedBombArmed_data()
{
    QTest::addColumn<bool>("armed"); // armed before the end, or only chosen
    QTest::newRow("a bomb armed during the game") << true;
    QTest::newRow("a bomb chosen, not armed") << false;
}

void PlayerViewTest::aGameOverLeavesTheBombDiscsDeadAndAnArmedBombArmed()
{
    QFETCH(bool, armed);
    SeamRecorders rec;
    Seat seat;
    QVERIFY(seat.asConnector());
    GameWindow &copy = *seat.copy;
    copy.show();
    QVERIFY(QTest::qWaitForWindowExposed(&copy));
    // This copy in column 1 and 8, the peer down column 2 to its fourth disc.
    for (const auto &[own, peerRow] : {std::pair{1, 8}, std::pair{1, 7}, std::pair{1, 6}}) {
        QVERIFY(press(columnButton(copy, own)));
        QVERIFY(seat.deliver(moveLine(2, peerRow, 1)));
    }
    QVERIFY(press(columnButton(copy, 8)));
    QTest::mousePress(control<ShapeWidget>(copy, "BombDisc1"), Qt::LeftButton);
    if (armed)
        control<GlyphButton>(copy, "BombOkButton")->click();
    const int points = copy.core().rules().ownPoints();
    QCOMPARE(turnWords(copy), QStringLiteral("The opponent's move"));
    QVERIFY(seat.deliver(moveLine(2, 5, 1)));
    QCOMPARE(copy.core().rules().phase, TurnPhase::GameOver);
    QCOMPARE(turnWords(copy), QStringLiteral("The opponent won"));

    // No bomb disc is chosen now, and a chosen one went back.
    auto *const ok = control<GlyphButton>(copy, "BombOkButton");
    QVERIFY(!shown(copy, ok));
    rec.boxes.clear();
    for (const char *bomb : {"BombDisc1", "BombDisc2", "BombDisc3"}) {
        QTest::mousePress(control<ShapeWidget>(copy, bomb), Qt::LeftButton);
        QVERIFY(!control<ShapeWidget>(copy, bomb)->isEnabled());
    }
    QVERIFY(!shown(copy, ok));
    QCOMPARE(copy.core().rules().ownPoints(), points + 0);
    QCOMPARE(copy.core().rules().bombArmed, armed);
    QVERIFY(rec.boxes.shown().isEmpty());

    // The next game: this copy moves first, and is told of the bomb in hand.
    QVERIFY(press(control<GlyphButton>(copy, "PlayAgainButton")));
    QCOMPARE(turnWords(copy), armed ? QStringLiteral("Your move \u2014 a bomb is armed") : QStringLiteral("Your move"));
    auto *const turnLabel = control<QLabel>(copy, "TurnLabel");
    QCOMPARE(turnLabel->text(), turnWords(copy));
    QVERIFY(turnLabel->heightForWidth(turnLabel->width()) <= turnLabel->height()); // whole on screen too
    QVERIFY(control<ShapeWidget>(copy, "BombDisc1")->isEnabled());
}

void PlayerViewTest::afterADropTheFocusWaitsOffTheBombsAndComesBackToTheColumn()
{
    SeamRecorders rec;
    Seat seat;
    GameWindow &copy = *seat.copy;
    control<GlyphButton>(copy, "OptionsOkButton")->click();
    QVERIFY(seat.asConnector());
    showAndActivate(copy);
    GlyphButton *const three = columnButton(copy, 3);
    three->setFocus(Qt::TabFocusReason);
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(three));
    QTest::keyClick(three, Qt::Key_Space); // drops the disc
    QTRY_COMPARE(copy.core().rules().cell(3, 8), Cell::Player2);
    QWidget *const after = QApplication::focusWidget();
    const QString focused = after ? after->objectName() : QStringLiteral("nothing");
    QVERIFY2(!focused.startsWith(QLatin1String("BombDisc")), qPrintable(focused));
    // A habitual second Space chooses no bomb.
    QTest::keyClick(after ? after : static_cast<QWidget *>(&copy), Qt::Key_Space);
    QVERIFY(!copy.core().view().bombConfirmShown);
    QVERIFY(seat.deliver(moveLine(4, 8, 1)));
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(three));

    // Play Again from the keyboard goes too as it is pressed: the focus lands
    // on the columns of the next game, not on a bomb.
    seat.ownFourOnTheBoard();
    QVERIFY(seat.deliver("Win:Player 2 has won!\r"));
    auto *const again = control<GlyphButton>(copy, "PlayAgainButton");
    again->setFocus(Qt::TabFocusReason);
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(again));
    QTest::keyClick(again, Qt::Key_Space);
    QVERIFY(!shown(copy, again));
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(columnButton(copy, 1)));
}

void PlayerViewTest::aReaderHearsTheBoardsCellsRowByRow()
{
    auto window = makeCopy();
    QAccessibleInterface *accessibleWindow = QAccessible::queryAccessibleInterface(window.get());
    QVERIFY(accessibleWindow);
    QStringList heard;
    for (int i = 0; i < accessibleWindow->childCount(); ++i) {
        QAccessibleInterface *child = accessibleWindow->child(i);
        if (child && child->object() && child->object()->objectName().startsWith(QLatin1String("DiscColumn")))
            heard << child->object()->objectName();
    }
    QStringList rowByRow;
    for (int r = 1; r <= 8; ++r)
        for (int c = 1; c <= 8; ++c)
            rowByRow << controls::discName(c, r);
    QCOMPARE(heard, rowByRow);
}

void PlayerViewTest::theComputersDialogIsNamedAndItsRadioButtonsSelectAsTheyMove()
{
    ComputerDialog dialog(nullptr, 4, ComputerOpponent::FirstMove::Player);
    showAndActivate(dialog);
    // Every part a reader meets has a name, the panels too.
    QStringList unnamed;
    QList<QAccessibleInterface *> open{QAccessible::queryAccessibleInterface(&dialog)};
    while (!open.isEmpty()) {
        QAccessibleInterface *face = open.takeFirst();
        if (face->text(QAccessible::Name).trimmed().isEmpty() && face->role() != QAccessible::StaticText)
            unnamed << QStringLiteral("%1 (%2)").arg(face->object() ? face->object()->metaObject()->className() : "?")
                           .arg(int(face->role()));
        for (int i = 0; i < face->childCount(); ++i)
            if (QAccessibleInterface *child = face->child(i))
                open << child;
    }
    QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(QStringLiteral(", "))));

    // Tab stops at the chosen one alone, as in one group.
    auto *const you = dialog.findChild<QRadioButton *>("PlayerMovesFirst");
    auto *const computer = dialog.findChild<QRadioButton *>("ComputerMovesFirst");
    auto *const level = dialog.findChild<QWidget *>("ComputerLevel");
    level->setFocus(Qt::TabFocusReason);
    QTRY_COMPARE(QApplication::focusWidget(), level);
    QTest::keyClick(level, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(you));
    QTest::keyClick(you, Qt::Key_Tab);
    QVERIFY(QApplication::focusWidget() != computer);
    // An arrow moves and chooses.
    you->setFocus(Qt::TabFocusReason);
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(you));
    QTest::keyClick(you, Qt::Key_Down);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(computer));
    QVERIFY(computer->isChecked());
    QCOMPARE(dialog.firstMove(), ComputerOpponent::FirstMove::Computer);
    QTest::keyClick(computer, Qt::Key_Up);
    QVERIFY(you->isChecked());
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(you));
}

QTEST_MAIN(PlayerViewTest)
#include "tst_player_view.moc"
