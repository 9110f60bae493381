// The window as start-up leaves it, the board reset, the options panel, the
// status log, the sound switch and the goodbye on closing, said to a scripted
// peer.
#include "seams/clock.h"
#include "game/disc_grid.h"
#include "support/controls_of.h"
#include "support/copies.h"
#include "support/recorders.h"
#include "support/seat.h"
#include "support/positions.h"

#include <QImage>
#include <QtTest>

#include <cmath>

// Checks the window's looks and its own controls, mostly without a peer. Most tests take a fresh
// copy from makeCopy() and reach its controls by object name, so renaming a control breaks them.
// The tests on closing and on the Tab key use a Seat, which joins the copy to a scripted peer. No
// window is kept between tests or data rows, so a test may change its copy freely.
class WindowTest : public QObject {
    Q_OBJECT

private slots:
    void aFreshCopyLooksAsStartUpLeavesIt();
    void controlsSitWhereTheTablesPlaceThem_data();
    void controlsSitWhereTheTablesPlaceThem();
    void formCreateSetsOnlyTheFourStartValues();
    void theDiscGridMapsCellsToTheirNamedDiscs_data();
    void theDiscGridMapsCellsToTheirNamedDiscs();
    void theLogoBlinksFromTheSecondTickUntilOk();
    void theSoundSwitchSetsTheFlagAndLogs();
    void bomblessGameHidesAndShowsTheBombsGroup();
    void closingTheConnectingCopySaysGoodbye_data();
    void closingTheConnectingCopySaysGoodbye();
    void closingWithoutAPeerStillEndsCleanly();
    void controlsGrowInProportionWhenTheWindowIsMaximised();
    void drawnOnlyControlsLieBeneathWindowControls();
    void theTabKeyFollowsTheScreen_data();
    void theTabKeyFollowsTheScreen();
    void thePaintedWindowShowsWhiteDiscsOnDarkBlue();
};

// Compares a copy that has not been shown or touched: captions first, then switches, visibility,
// colours, timers and fonts.
void WindowTest::aFreshCopyLooksAsStartUpLeavesIt()
{
    SeamRecorders rec;
    auto window = makeCopy();
    // The first 42 characters are the fixed part of the title, up to and including the space after
    // the bracket. Of the rest, only the start of the address is looked for.
    QCOMPARE(window->windowTitle().left(42), QStringLiteral("Tumblegrid by: Orvel (Version 1.8)  [kzr] "));
    QVERIFY(window->windowTitle().contains(QLatin1String(" (http")));
    // The window is 629 wide while the right-hand controls end at 464 + 169 = 633, so the layout
    // reaches four pixels beyond it.
    QCOMPARE(window->geometry(), QRect(5, 13, 629, 432));
    QCOMPARE(window->palette().color(QPalette::Window), QColor(0, 0, 0xA0));

    // Reads a control's text whatever its class, by trying one cast after another. A name that is
    // not found, or a control of another class, gives "<missing ...>", so the failed comparison
    // says which name was at fault.
    const auto text = [&](const char *name) {
        QObject *o = window->findChild<QObject *>(QLatin1String(name));
        if (auto *l = qobject_cast<QLabel *>(o))
            return l->text();
        if (auto *b = qobject_cast<QAbstractButton *>(o))
            return b->text();
        if (auto *e = qobject_cast<QLineEdit *>(o))
            return e->text();
        if (auto *m = qobject_cast<QPlainTextEdit *>(o))
            return m->toPlainText();
        if (auto *g = qobject_cast<QGroupBox *>(o))
            return g->title();
        return QStringLiteral("<missing %1>").arg(QLatin1String(name));
    };
    QCOMPARE(text("PointsLine"), QStringLiteral("Player 1's points: 0 --------------- Player 2's points: 0"));
    QCOMPARE(text("PlayerNumberLabel"), QStringLiteral("No player number yet"));
    QCOMPARE(text("BombsLabel"), QStringLiteral("Bombs Left: 3"));
    QCOMPARE(text("NicknameField"), QStringLiteral("NickName"));
    QCOMPARE(text("ConnectButton"), QStringLiteral("&Connect"));
    QCOMPARE(text("PlayAgainButton"), QStringLiteral("&Play Again"));
    QCOMPARE(text("MoveButton"), QStringLiteral("&Move"));
    QCOMPARE(text("BoardResetButton"), QStringLiteral("Button1")); // its caption, never shown
    QCOMPARE(text("StatusGroup"), QStringLiteral("Status:"));
    QCOMPARE(text("BombsGroup"), QStringLiteral("Bombs:"));
    QCOMPARE(text("ChatLabel"), QStringLiteral("Chatting: "));
    QCOMPARE(text("NicknameLabel"), QStringLiteral("Your Name To use in Chat:"));
    QCOMPARE(control<CaptionPanel>(*window, "OptionsTitle")->caption(), QStringLiteral("Please config here, then play."));
    // The ampersand makes the digit the button's shortcut, so column 3 carries "&3".
    for (int c = 1; c <= 8; ++c)
        QCOMPARE(columnButton(*window, c)->text(), QStringLiteral("&%1").arg(c));
    QVERIFY(text("StatusLogView").isEmpty());

    QVERIFY(!control<QCheckBox>(*window, "ServerModeBox")->isChecked());
    QVERIFY(control<QCheckBox>(*window, "SoundBox")->isChecked());
    QVERIFY(!control<QCheckBox>(*window, "BomblessBox")->isChecked());

    // visibleTo(window): as it would be once the window is shown.
    const auto shown = [&](const char *name) {
        return window->findChild<QWidget *>(QLatin1String(name))->isVisibleTo(window.get());
    };
    // isVisibleTo() also takes the parents in between into account, so the bomb discs and the
    // options controls pass only if their group or panel is shown as well.
    for (const char *name : {"PointsLine", "ColumnButton1", "ColumnButton8", "ConnectButton", "StatusGroup", "BombsGroup", "BombDisc1", "BombDisc2",
                             "BombDisc3", "BombsLabel", "OptionsPanel", "NicknameField", "OptionsOkButton", "BomblessBox", "DiscColumn1Row8", "DiscColumn8Row1",
                             "LogoLetterT", "LogoLine", "HostField", "HostLabel", "ServerModeBox", "SoundBox", "StatsButton"})
        QVERIFY2(shown(name), name);
    // The chat log has the same rectangle as the Connect button, so one of the two has to be
    // hidden at start-up.
    for (const char *name : {"PlayAgainButton", "ChatLog", "ChatLine", "ChatLabel", "BombOkButton", "BombCancelButton", "MoveButton", "MoveColumnField",
                             "BoardResetButton"})
        QVERIFY2(!shown(name), name);

    for (int c = 1; c <= 8; ++c)
        for (int r = 1; r <= 8; ++r)
            QCOMPARE(disc(*window, c, r)->brushColor(), clWhite);
    QCOMPARE(control<ShapeWidget>(*window, "Player2LegendDisc")->brushColor(), clRed);
    QCOMPARE(control<ShapeWidget>(*window, "Player1LegendDisc")->brushColor(), clBlack);
    auto *const bombDisc1 = control<ShapeWidget>(*window, "BombDisc1");
    QCOMPARE(bombDisc1->brushColor(), clFuchsia);
    QCOMPARE(bombDisc1->brushStyle(), ShapeWidget::BrushStyle::BDiagonal);
    QCOMPARE(bombDisc1->penStyle(), ShapeWidget::PenStyle::Dash);
    QCOMPARE(bombDisc1->penColor(), clTeal);
    // Before any connection only the logo's timer may run; the handshake timer must still be idle.
    QVERIFY(!control<seams::OneShot>(*window, "HandshakeTimer")->isActive());
    QVERIFY(control<QTimer>(*window, "LogoBlinkTimer")->isActive());
    // pixelSize() returns -1 for a font set in points, so these comparisons also require the fonts
    // to be set in pixels.
    QCOMPARE(control<TextBox>(*window, "PointsLine")->font().pixelSize(), 11);
    auto *const logoLetterT = control<QLabel>(*window, "LogoLetterT");
    QCOMPARE(logoLetterT->font().pixelSize(), 32);
    QVERIFY(logoLetterT->font().bold());
    QCOMPARE(control<QLabel>(*window, "NicknameLabel")->font().pixelSize(), 12);
    QCOMPARE(logoLetterT->textFormat(), Qt::PlainText);
    QVERIFY(rec.boxes.boxes.empty());
}

// A rectangle is relative to the parent named in the same row. The status log at (8,16) in its
// group at (464,224) therefore appears at (472,240) in the window.
void WindowTest::controlsSitWhereTheTablesPlaceThem_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("parent");
    QTest::addColumn<QRect>("geometry");
    QTest::newRow("points line") << "PointsLine" << "mainWindow" << QRect(0, 0, 449, 17);
    QTest::newRow("column 1 button") << "ColumnButton1" << "mainWindow" << QRect(8, 16, 51, 25);
    // The column buttons start 56 pixels apart: 8 + 6 * 56 = 344 for column 7 and 400 for column
    // 8. Only the width differs from that of column 1.
    QTest::newRow("column 7 button is narrower") << "ColumnButton7" << "mainWindow" << QRect(344, 16, 49, 25);
    QTest::newRow("column 8 button") << "ColumnButton8" << "mainWindow" << QRect(400, 16, 49, 25);
    QTest::newRow("play again above the board") << "PlayAgainButton" << "mainWindow" << QRect(120, 16, 217, 25);
    QTest::newRow("chat box where Connect is") << "ChatLog" << "mainWindow" << QRect(464, 16, 169, 89);
    QTest::newRow("connect") << "ConnectButton" << "mainWindow" << QRect(464, 16, 169, 89);
    QTest::newRow("chat input") << "ChatLine" << "mainWindow" << QRect(464, 104, 169, 17);
    QTest::newRow("bombs group") << "BombsGroup" << "mainWindow" << QRect(464, 120, 169, 81);
    QTest::newRow("third bomb disc") << "BombDisc3" << "BombsGroup" << QRect(8, 48, 65, 17);
    QTest::newRow("cancel bomb") << "BombCancelButton" << "BombsGroup" << QRect(88, 48, 65, 25);
    QTest::newRow("legend red") << "Player2LegendDisc" << "mainWindow" << QRect(512, 208, 65, 17);
    QTest::newRow("status group") << "StatusGroup" << "mainWindow" << QRect(464, 224, 169, 201);
    QTest::newRow("status log") << "StatusLogView" << "StatusGroup" << QRect(8, 16, 153, 81);
    QTest::newRow("host field") << "HostField" << "StatusGroup" << QRect(32, 144, 129, 21);
    QTest::newRow("sound switch") << "SoundBox" << "StatusGroup" << QRect(112, 120, 49, 17);
    QTest::newRow("options panel") << "OptionsPanel" << "mainWindow" << QRect(104, 144, 265, 185);
    QTest::newRow("logo line") << "LogoLine" << "OptionsPanel" << QRect(152, 88, 105, 1);
    QTest::newRow("bombless box") << "BomblessBox" << "OptionsPanel" << QRect(144, 152, 97, 17);
    QTest::newRow("title strip") << "OptionsTitle" << "OptionsPanel" << QRect(0, 0, 265, 17);
}

// Checks both the parent and the place, since the same numbers under another parent would put the
// control somewhere else on the screen.
void WindowTest::controlsSitWhereTheTablesPlaceThem()
{
    QFETCH(QString, name);
    QFETCH(QString, parent);
    QFETCH(QRect, geometry);
    auto window = makeCopy();
    auto *widget = window->findChild<QWidget *>(name);
    QVERIFY(widget);
    QCOMPARE(widget->parentWidget()->objectName(), parent);
    if (qobject_cast<QCheckBox *>(widget) || qobject_cast<QLabel *>(widget)) {
        // Captions may grow to fit the installed face, never shrink or move.
        QCOMPARE(widget->pos(), geometry.topLeft());
        QCOMPARE(widget->height(), geometry.height());
        QVERIFY(widget->width() >= geometry.width());
        // right() is the last pixel inside, left + width - 1, so it must be smaller than the
        // parent's width. At its table width the sound switch ends at 112 + 49 - 1 = 160, inside a
        // group 169 wide.
        QVERIFY(widget->geometry().right() < widget->parentWidget()->width());
    } else {
        QCOMPARE(widget->geometry(), geometry);
    }
}

// Looks at the rules' state behind a fresh window: it starts as player 2, not listening, with
// sound on and an empty board, and the flags and counters below are still unset.
void WindowTest::formCreateSetsOnlyTheFourStartValues()
{
    auto window = makeCopy();
    const RulesState &s = window->core().rules();
    QCOMPARE(s.playerNumber(), QStringLiteral("2"));
    QVERIFY(!s.listening);
    QVERIFY(s.soundOn);
    for (int c = 1; c <= 8; ++c)
        for (int r = 1; r <= 8; ++r)
            QCOMPARE(s.cell(c, r), Cell::Empty);
    QVERIFY(!s.peerQuit && !s.bombArmed && !s.unlimitedBombs);
    QVERIFY(!s.peerVerified);
    // Each counter is paired with a name, so that a failure in the loop tells which one was not
    // zero.
    const std::pair<const char *, int> counters[] = {
        {"MoveCount", s.moveCount},         {"LastGameMoves", s.lastGameMoves}, {"BombChoice", s.bombChoice},
        {"Player1Points", s.player1Points}, {"Player2Points", s.player2Points}, {"PeerCount", s.peerCount}};
    for (const auto &[name, value] : counters)
        QVERIFY2(value == 0, name);
}

// The places follow from the cell: x is 56 * (column - 1) and y is 48 * row. Column 6, row 7 gives
// 280 and 336.
void WindowTest::theDiscGridMapsCellsToTheirNamedDiscs_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QPoint>("place");
    QTest::newRow("top left") << 1 << 1 << "DiscColumn1Row1" << QPoint(0, 48);
    QTest::newRow("top right") << 8 << 1 << "DiscColumn8Row1" << QPoint(392, 48);
    QTest::newRow("bottom left") << 1 << 8 << "DiscColumn1Row8" << QPoint(0, 384);
    QTest::newRow("bottom right") << 8 << 8 << "DiscColumn8Row8" << QPoint(392, 384);
    QTest::newRow("row 3 column 2") << 2 << 3 << "DiscColumn2Row3" << QPoint(56, 144);
    QTest::newRow("row 3 column 8") << 8 << 3 << "DiscColumn8Row3" << QPoint(392, 144);
    QTest::newRow("row 4 column 1") << 1 << 4 << "DiscColumn1Row4" << QPoint(0, 192);
    QTest::newRow("row 6 column 3") << 3 << 6 << "DiscColumn3Row6" << QPoint(112, 288);
    QTest::newRow("row 7 column 6") << 6 << 7 << "DiscColumn6Row7" << QPoint(280, 336);
    QTest::newRow("row 2 column 7") << 7 << 2 << "DiscColumn7Row2" << QPoint(336, 96);
}

void WindowTest::theDiscGridMapsCellsToTheirNamedDiscs()
{
    QFETCH(int, column);
    QFETCH(int, row);
    QFETCH(QString, name);
    QFETCH(QPoint, place);
    auto window = makeCopy();
    ShapeWidget *named = control<ShapeWidget>(*window, name.toLatin1().constData());
    // Compares pointers: the disc found by column and row must be the very control that carries
    // the name, which catches column and row being exchanged.
    QCOMPARE(disc(*window, column, row), named);
    // A disc is 65 wide on a step of 56, so neighbours in a row overlap by 9 pixels; 41 high on a
    // step of 48 leaves 7 between rows.
    QCOMPARE(named->geometry(), QRect(place, QSize(65, 41)));

    // The whole grid is a permutation of the 64 discs.
    QSet<int> seen;
    // A number given to two cells would be stored only once and leave the set smaller than 64.
    for (int c = 1; c <= 8; ++c)
        for (int r = 1; r <= 8; ++r)
            seen.insert(discNumber(c, r));
    QCOMPARE(seen.size(), 64);
}

// Steps the blinking by hand, by raising the timer's timeout signal. The test does not run the
// event loop, so no real tick can slip in between and upset the count.
void WindowTest::theLogoBlinksFromTheSecondTickUntilOk()
{
    auto window = makeCopy();
    QWidget *logo[] = {control<QWidget>(*window, "LogoLetterT"), control<QWidget>(*window, "LogoLetterG"),
                       control<QWidget>(*window, "LogoLetterX"), control<QWidget>(*window, "LogoLine")};
    // Gives 1 when the logo is shown, 0 when it is hidden and -1 when its parts disagree. The -1
    // matches no expected value, so it fails any comparison.
    const auto logoShown = [&] {
        for (QWidget *part : logo)
            if (part->isVisibleTo(window.get()) != logo[0]->isVisibleTo(window.get()))
                return -1; // the four parts must blink together
        return logo[0]->isVisibleTo(window.get()) ? 1 : 0;
    };
    QCOMPARE(logoShown(), 1);
    QVERIFY(control<ShapeWidget>(*window, "LogoDisc1")->isVisibleTo(window.get()));

    // The first tick leaves the logo shown and the second hides it; from there each tick changes
    // it. Four ticks end in the hidden phase, which the click on OK below relies on.
    const int expected[] = {1, 0, 1, 0};
    for (int shownAfter : expected) {
        QVERIFY(QMetaObject::invokeMethod(control<QTimer>(*window, "LogoBlinkTimer"), "timeout"));
        QCOMPARE(logoShown(), shownAfter);
        QVERIFY(control<ShapeWidget>(*window, "LogoDisc1")->isVisibleTo(window.get())); // the red discs never blink
    }

    // OK in the hidden phase: the panel goes and the timer stops.
    control<GlyphButton>(*window, "OptionsOkButton")->click();
    QVERIFY(!control<QTimer>(*window, "LogoBlinkTimer")->isActive());
    QVERIFY(!control<CaptionPanel>(*window, "OptionsPanel")->isVisibleTo(window.get()));
    QCOMPARE(logoShown(), 0);
}

// The box starts checked, so the first click turns the sound off and the second turns it on again.
// The flag is read after each click, and the log must hold both messages in that order.
void WindowTest::theSoundSwitchSetsTheFlagAndLogs()
{
    auto window = makeCopy();
    control<QCheckBox>(*window, "SoundBox")->click();
    QVERIFY(!window->core().rules().soundOn);
    control<QCheckBox>(*window, "SoundBox")->click();
    QVERIFY(window->core().rules().soundOn);
    QCOMPARE(control<TextBox>(*window, "StatusLogView")->toPlainText(), QStringLiteral("Sound disabled.\nSound enabled."));
}

// The group goes with the first click and returns with the second. Unlike the sound switch, this
// box writes nothing to the log.
void WindowTest::bomblessGameHidesAndShowsTheBombsGroup()
{
    auto window = makeCopy();
    control<QCheckBox>(*window, "BomblessBox")->click();
    QVERIFY(!control<QGroupBox>(*window, "BombsGroup")->isVisibleTo(window.get()));
    control<QCheckBox>(*window, "BomblessBox")->click();
    QVERIFY(control<QGroupBox>(*window, "BombsGroup")->isVisibleTo(window.get()));
    QVERIFY(control<TextBox>(*window, "StatusLogView")->toPlainText().isEmpty());
}

void WindowTest::closingTheConnectingCopySaysGoodbye_data()
{
    QTest::addColumn<QString>("serverMode");
    QTest::addColumn<QByteArray>("goodbye");
    QTest::newRow("connecting copy sends QUIT") << "N" << QByteArray("QUIT\r");
    QTest::newRow("listening copy sends nothing") << "Y" << QByteArray();
}

// Both rows connect in the same way and differ only in the role taken afterwards, so a difference
// in what is sent can come only from the role.
void WindowTest::closingTheConnectingCopySaysGoodbye()
{
    QFETCH(QString, serverMode);
    QFETCH(QByteArray, goodbye);
    SeamRecorders rec;
    Seat seat;
    QVERIFY(seat.asConnector());
    takeRole(seat.copy->core(), serverMode == QLatin1String("Y")); // the role alone decides

    // Destroying the window is what closes the copy here; the peer lives on in the seat and can
    // still be asked what it received.
    seat.copy.reset();
    // The goodbye comes before the end of the connection. Once the peer has seen the end, nothing
    // more can arrive, so an empty result really means that nothing was sent.
    QVERIFY(seat.peer.waitDisconnected());
    QCOMPARE(seat.peer.received, goodbye);
}

void WindowTest::closingWithoutAPeerStillEndsCleanly()
{
    // The recorder outlives the window, so a box shown while the window is being destroyed would
    // still be found below.
    SeamRecorders rec;
    auto window = makeCopy();
    window.reset(); // the failed send is reported to the window's own handler, which ignores it
    QVERIFY(rec.boxes.boxes.empty());
}

// Compares sizes and distances with the start-up layout times one common factor, allowing one
// pixel for rounding.
void WindowTest::controlsGrowInProportionWhenTheWindowIsMaximised()
{
    auto window = makeCopy();
    window->showMaximized();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    // Maximising takes effect some time after the call, so the size is polled. Both sides must
    // exceed the layout's extent, or the factor would not be above 1 and no growth would be
    // tested.
    QTRY_VERIFY(window->width() > 633 && window->height() > 432);
    // One factor for all, against the layout's extent of 633 x 432.
    const double factor = qMin(window->width() / 633.0, window->height() / 432.0);
    const QRect corner = disc(*window, 8, 8)->geometry(), connect = control<GlyphButton>(*window, "ConnectButton")->geometry();
    QVERIFY(std::abs(connect.width() - 169 * factor) <= 1 && std::abs(connect.height() - 89 * factor) <= 1);
    QVERIFY(std::abs(corner.width() - 65 * factor) <= 1 && std::abs(corner.height() - 41 * factor) <= 1);
    // Uses the distance between two controls and not their positions, so a margin that shifts the
    // whole layout cancels out. At 2.5 the 72 pixels between them become 180.
    QVERIFY(std::abs((connect.left() - corner.left()) - (464 - 392) * factor) <= 1);
    QVERIFY(std::abs(control<QGroupBox>(*window, "StatusGroup")->height() - 201 * factor) <= 1);
}

// Qt stacks sibling widgets in the order of their parent's child list, later ones on top, so
// positions in that list stand for height on the screen.
void WindowTest::drawnOnlyControlsLieBeneathWindowControls()
{
    auto window = makeCopy();
    const QObjectList children = window->children();
    const auto index = [&](QObject *o) { return children.indexOf(o); };
    // Later window-type controls lie above earlier ones ...
    QVERIFY(index(control<CaptionPanel>(*window, "OptionsPanel")) > index(control<GlyphButton>(*window, "PlayAgainButton")));
    QVERIFY(index(control<QGroupBox>(*window, "BombsGroup")) > index(control<TextBox>(*window, "ChatLine")));
    // ... and every figure or label lies below every window-type control.
    int highestDrawn = -1;
    int lowestWindowed = int(children.size());
    for (int i = 0; i < children.size(); ++i) {
        auto *w = qobject_cast<QWidget *>(children[i]);
        // Timers and other children that are not widgets have no place in the stacking.
        if (!w)
            continue;
        if (qobject_cast<ShapeWidget *>(w) || qobject_cast<QLabel *>(w))
            highestDrawn = qMax(highestDrawn, i);
        else
            lowestWindowed = qMin(lowestWindowed, i);
    }
    QVERIFY(highestDrawn < lowestWindowed);
}

void WindowTest::theTabKeyFollowsTheScreen_data()
{
    QTest::addColumn<bool>("inASession");
    QTest::addColumn<QStringList>("order");
    // Hidden ones are skipped, and the column buttons before a session,
    // which press nothing then; the bomb discs take the focus. Round to the start.
    QTest::newRow("at the start, the options panel open")
        << false
        << QStringList{"NicknameField", "OptionsOkButton", "BomblessBox", "BombDisc1", "BombDisc2", "BombDisc3",
                       "ConnectButton", "StatusLogView", "ServerModeBox", "SoundBox", "HostField", "StatsButton",
                       "ComputerButton", "HelpButton", "PointsLine", "NicknameField"};
    // During a session the chat log and chat line are in the round, while the Connect button, the
    // server switch and the host field have left it.
    QTest::newRow("on this copy's move in a session")
        << true
        << QStringList{"ColumnButton1", "ColumnButton2", "ColumnButton3", "ColumnButton4", "ColumnButton5", "ColumnButton6",
                       "ColumnButton7", "ColumnButton8", "BombDisc1", "BombDisc2", "BombDisc3", "ChatLog", "ChatLine",
                       "StatusLogView", "SoundBox", "StatsButton", "ComputerButton", "HelpButton", "PointsLine",
                       "ColumnButton1"};
}

// Puts the focus on the first name and presses Tab once for each further one. The first name is
// repeated at the end of the list, so the walk must also close the circle.
void WindowTest::theTabKeyFollowsTheScreen()
{
    QFETCH(bool, inASession);
    QFETCH(QStringList, order);
    SeamRecorders rec;
    Seat seat;
    GameWindow &window = *seat.copy;
    if (inASession) {
        // The options panel is dismissed first, because its controls would otherwise still take
        // part in the Tab order.
        control<GlyphButton>(window, "OptionsOkButton")->click();
        QVERIFY(seat.asConnector());
    }
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // focusWidget() returns nothing while no window of the application is active, and activation
    // may come late, hence the retrying comparison below.
    window.activateWindow();
    QWidget *const first = control<QWidget>(window, order.first().toLatin1().constData());
    first->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), first);
    for (qsizetype i = 1; i < order.size(); ++i) {
        // The key goes to whatever has the focus at that moment, so each step starts from where
        // the last one really ended.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget()->objectName(), order[i]);
    }
}

// Renders the window to an image and samples single pixels, which tests the painting itself and
// not just the colours stored in the controls.
void WindowTest::thePaintedWindowShowsWhiteDiscsOnDarkBlue()
{
    auto window = makeCopy();
    control<GlyphButton>(*window, "OptionsOkButton")->click(); // the options panel covers part of the board
    disc(*window, 2, 8)->setBrushColor(clRed);
    // grab() paints the window without showing it. The points below are image pixels, so they fit
    // the layout's coordinates when the device pixel ratio is 1.
    const QImage image = window->grab().toImage();
    // The bombs group ends at 120 + 81 = 201 and the legend begins at 208, so row 204 lies in the
    // free strip between them.
    QCOMPARE(image.pixelColor(600, 204), QColor(0, 0, 0xA0));                    // background, above the legend
    // Disc (1,1) starts at (0,48) and measures 65 x 41, so its centre lies 32 across and 20 down
    // from there.
    QCOMPARE(image.pixelColor(32, 48 + 20), QColor(Qt::white));                  // disc (1,1) centre
    QCOMPARE(image.pixelColor(56 + 32, 384 + 20), QColor(Qt::red));              // disc (2,8) centre
    QCOMPARE(image.pixelColor(392 + 32, 384 + 20), QColor(Qt::white));           // disc (8,8) centre
    // The lowest discs end at 384 + 41 = 425, so the last pixel row, 431, is plain background.
    QCOMPARE(image.pixelColor(0, 432 - 1).blue(), 0xA0);                         // below the board
}

// Supplies main() with the application object that widgets need, then runs the private slots in
// the order of their declaration.
QTEST_MAIN(WindowTest)
#include "tst_window.moc"
