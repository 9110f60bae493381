// The window as start-up leaves it, the board reset, the options panel, the
// status log, the sound switch and the goodbye on closing, said to a scripted
// peer.
#include "game/disc_grid.h"
#include "support/copies.h"
#include "support/recorders.h"
#include "support/seat.h"

#include <QImage>
#include <QtTest>

#include <cmath>

class WindowTest : public QObject {
    Q_OBJECT

private slots:
    void aFreshCopyLooksAsStartUpLeavesIt();
    void controlsSitWhereTheTablesPlaceThem_data();
    void controlsSitWhereTheTablesPlaceThem();
    void formCreateSetsOnlyTheFourStartValues();
    void theDiscGridMapsCellsToTheirNamedDiscs_data();
    void theDiscGridMapsCellsToTheirNamedDiscs();
    void theBoardResetEmptiesTheBoardAndHandsTheTurn_data();
    void theBoardResetEmptiesTheBoardAndHandsTheTurn();
    void theLogoBlinksFromTheSecondTickUntilOk();
    void theSoundSwitchSetsTheFlagAndLogs();
    void bomblessGameHidesAndShowsTheBombsGroup();
    void closingTheConnectingCopySaysGoodbye_data();
    void closingTheConnectingCopySaysGoodbye();
    void closingWithoutAPeerStillEndsCleanly();
    void controlsGrowInProportionWhenTheWindowIsMaximised();
    void drawnOnlyControlsLieBeneathWindowControls();
    void theTabKeyFollowsTheFixedOrder();
    void thePaintedWindowShowsWhiteDiscsOnDarkBlue();
};

void WindowTest::aFreshCopyLooksAsStartUpLeavesIt()
{
    SeamRecorders rec;
    auto form = makeCopy();
    QCOMPARE(form->windowTitle().left(42), QStringLiteral("Tumblegrid by: Orvel (Version 1.8)  [kzr] "));
    QVERIFY(form->windowTitle().contains(QLatin1String(" (http")));
    QCOMPARE(form->geometry(), QRect(5, 13, 629, 432));
    QCOMPARE(form->palette().color(QPalette::Window), QColor(0, 0, 0xA0));

    const auto text = [&](const char *name) {
        QObject *o = form->findChild<QObject *>(QLatin1String(name));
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
    QCOMPARE(text("Memo5"), QStringLiteral("Player 1's points: 0 --------------- Player 2's points: 0"));
    QCOMPARE(text("Label3"), QStringLiteral("You are player number: 2"));
    QCOMPARE(text("Label4"), QStringLiteral("Bombs Left: 3"));
    QCOMPARE(text("Edit3"), QStringLiteral("NickName"));
    QCOMPARE(text("BitBtn2"), QStringLiteral("&Connect"));
    QCOMPARE(text("BitBtn3"), QStringLiteral("&Play Again"));
    QCOMPARE(text("BitBtn1"), QStringLiteral("&Move"));
    QCOMPARE(text("Button1"), QStringLiteral("Button1"));
    QCOMPARE(text("GroupBox1"), QStringLiteral("Status:"));
    QCOMPARE(text("GroupBox2"), QStringLiteral("Bombs:"));
    QCOMPARE(text("Label2"), QStringLiteral("Chatting: "));
    QCOMPARE(text("Label7"), QStringLiteral("Your Name To use in Chat:"));
    QCOMPARE(form->Panel2->caption(), QStringLiteral("Please config here, then play."));
    for (int c = 1; c <= 8; ++c)
        QCOMPARE(form->ColumnButton(c)->text(), QStringLiteral("&%1").arg(c));
    QVERIFY(text("Memo2").isEmpty());

    QVERIFY(!form->CheckBox1->isChecked());
    QVERIFY(form->CheckBox2->isChecked());
    QVERIFY(!form->CheckBox3->isChecked());

    // visibleTo(form): as it would be once the window is shown.
    const auto shown = [&](const char *name) {
        return form->findChild<QWidget *>(QLatin1String(name))->isVisibleTo(form.get());
    };
    for (const char *name : {"Memo5", "BitBtn5", "BitBtn12", "BitBtn2", "GroupBox1", "GroupBox2", "Shape67", "Shape68",
                             "Shape69", "Label4", "Panel1", "Edit3", "BitBtn15", "CheckBox3", "Shape1", "Shape64",
                             "Label8", "Shape74", "Edit1", "Label1", "CheckBox1", "CheckBox2", "BitBtn4"})
        QVERIFY2(shown(name), name);
    for (const char *name : {"BitBtn3", "Memo3", "Memo4", "Label2", "BitBtn13", "BitBtn14", "BitBtn1", "Edit2",
                             "Button1"})
        QVERIFY2(!shown(name), name);

    for (int n = 1; n <= 64; ++n)
        QCOMPARE(form->ShapeByNumber(n)->brushColor(), clWhite);
    QCOMPARE(form->Shape65->brushColor(), clRed);
    QCOMPARE(form->Shape66->brushColor(), clBlack);
    QCOMPARE(form->Shape67->brushColor(), clFuchsia);
    QCOMPARE(form->Shape67->brushStyle(), TShape::BrushStyle::BDiagonal);
    QCOMPARE(form->Shape67->penStyle(), TShape::PenStyle::Dash);
    QCOMPARE(form->Shape67->penColor(), clTeal);
    QVERIFY(!form->Timer1->isActive());
    QVERIFY(form->Timer2->isActive());
    QCOMPARE(form->Memo5->font().pixelSize(), 11);
    QCOMPARE(form->Label8->font().pixelSize(), 32);
    QVERIFY(form->Label8->font().bold());
    QCOMPARE(form->Label7->font().pixelSize(), 12);
    QCOMPARE(form->Label8->textFormat(), Qt::PlainText);
    QVERIFY(rec.boxes.boxes.empty());
}

void WindowTest::controlsSitWhereTheTablesPlaceThem_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("parent");
    QTest::addColumn<QRect>("geometry");
    QTest::newRow("points line") << "Memo5" << "Form1" << QRect(0, 0, 449, 17);
    QTest::newRow("column 1 button") << "BitBtn5" << "Form1" << QRect(8, 16, 51, 25);
    QTest::newRow("column 7 button is narrower") << "BitBtn11" << "Form1" << QRect(344, 16, 49, 25);
    QTest::newRow("column 8 button") << "BitBtn12" << "Form1" << QRect(400, 16, 49, 25);
    QTest::newRow("play again above the board") << "BitBtn3" << "Form1" << QRect(120, 16, 217, 25);
    QTest::newRow("chat box where Connect is") << "Memo3" << "Form1" << QRect(464, 16, 169, 89);
    QTest::newRow("connect") << "BitBtn2" << "Form1" << QRect(464, 16, 169, 89);
    QTest::newRow("chat input") << "Memo4" << "Form1" << QRect(464, 104, 169, 17);
    QTest::newRow("bombs group") << "GroupBox2" << "Form1" << QRect(464, 120, 169, 81);
    QTest::newRow("third bomb disc") << "Shape69" << "GroupBox2" << QRect(8, 48, 65, 17);
    QTest::newRow("cancel bomb") << "BitBtn14" << "GroupBox2" << QRect(88, 48, 65, 25);
    QTest::newRow("legend red") << "Shape65" << "Form1" << QRect(512, 208, 65, 17);
    QTest::newRow("status group") << "GroupBox1" << "Form1" << QRect(464, 224, 169, 201);
    QTest::newRow("status log") << "Memo2" << "GroupBox1" << QRect(8, 16, 153, 81);
    QTest::newRow("host field") << "Edit1" << "GroupBox1" << QRect(32, 144, 129, 21);
    QTest::newRow("sound switch") << "CheckBox2" << "GroupBox1" << QRect(112, 120, 49, 17);
    QTest::newRow("options panel") << "Panel1" << "Form1" << QRect(104, 144, 265, 185);
    QTest::newRow("logo line") << "Shape74" << "Panel1" << QRect(152, 88, 105, 1);
    QTest::newRow("bombless box") << "CheckBox3" << "Panel1" << QRect(144, 152, 97, 17);
    QTest::newRow("title strip") << "Panel2" << "Panel1" << QRect(0, 0, 265, 17);
}

void WindowTest::controlsSitWhereTheTablesPlaceThem()
{
    QFETCH(QString, name);
    QFETCH(QString, parent);
    QFETCH(QRect, geometry);
    auto form = makeCopy();
    auto *widget = form->findChild<QWidget *>(name);
    QVERIFY(widget);
    QCOMPARE(widget->parentWidget()->objectName(), parent);
    if (qobject_cast<QCheckBox *>(widget) || qobject_cast<QLabel *>(widget)) {
        // Captions may grow to fit the installed face, never shrink or move.
        QCOMPARE(widget->pos(), geometry.topLeft());
        QCOMPARE(widget->height(), geometry.height());
        QVERIFY(widget->width() >= geometry.width());
        QVERIFY(widget->geometry().right() < widget->parentWidget()->width());
    } else {
        QCOMPARE(widget->geometry(), geometry);
    }
}

void WindowTest::formCreateSetsOnlyTheFourStartValues()
{
    auto form = makeCopy();
    const GameState &s = form->State;
    QCOMPARE(s.PlayerNumber, QStringLiteral("2"));
    QCOMPARE(s.ServerMode, QStringLiteral("N"));
    QCOMPARE(s.SoundOn, QStringLiteral("Y"));
    for (int c = 1; c <= 8; ++c)
        for (int r = 1; r <= 8; ++r)
            QCOMPARE(s.cell(c, r), ' ');
    QVERIFY(s.PeerQuit.isEmpty() && s.NukeArmed.isEmpty() && s.UnlimitedBombs.isEmpty() && s.MoveRejected.isEmpty());
    QCOMPARE(s.PeerVerified, '\0');
    const std::pair<const char *, int> counters[] = {
        {"MoveCount", s.MoveCount},         {"LastGameMoves", s.LastGameMoves}, {"BombChoice", s.BombChoice},
        {"Player1Points", s.Player1Points}, {"Player2Points", s.Player2Points}, {"PeerCount", s.PeerCount}};
    for (const auto &[name, value] : counters)
        QVERIFY2(value == 0, name);
}

void WindowTest::theDiscGridMapsCellsToTheirNamedDiscs_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("disc");
    QTest::addColumn<QPoint>("place");
    QTest::newRow("top left") << 1 << 1 << "Shape63" << QPoint(0, 48);
    QTest::newRow("top right") << 8 << 1 << "Shape64" << QPoint(392, 48);
    QTest::newRow("bottom left") << 1 << 8 << "Shape1" << QPoint(0, 384);
    QTest::newRow("bottom right") << 8 << 8 << "Shape8" << QPoint(392, 384);
    QTest::newRow("row 3 column 2") << 2 << 3 << "Shape47" << QPoint(56, 144);
    QTest::newRow("row 3 column 8") << 8 << 3 << "Shape43" << QPoint(392, 144);
    QTest::newRow("row 4 column 1") << 1 << 4 << "Shape40" << QPoint(0, 192);
    QTest::newRow("row 6 column 3") << 3 << 6 << "Shape22" << QPoint(112, 288);
    QTest::newRow("row 7 column 6") << 6 << 7 << "Shape15" << QPoint(280, 336);
    QTest::newRow("row 2 column 7") << 7 << 2 << "Shape54" << QPoint(336, 96);
}

void WindowTest::theDiscGridMapsCellsToTheirNamedDiscs()
{
    QFETCH(int, column);
    QFETCH(int, row);
    QFETCH(QString, disc);
    QFETCH(QPoint, place);
    auto form = makeCopy();
    QCOMPARE(form->Disc(column, row)->objectName(), disc);
    QCOMPARE(form->Disc(column, row)->geometry(), QRect(place, QSize(65, 41)));

    // The whole grid is a permutation of the 64 discs.
    QSet<int> seen;
    for (int c = 1; c <= 8; ++c)
        for (int r = 1; r <= 8; ++r)
            seen.insert(discNumber(c, r));
    QCOMPARE(seen.size(), 64);
}

void WindowTest::theBoardResetEmptiesTheBoardAndHandsTheTurn_data()
{
    QTest::addColumn<bool>("listening");
    QTest::newRow("listening copy hides its buttons") << true;
    QTest::newRow("connecting copy shows its buttons") << false;
}

void WindowTest::theBoardResetEmptiesTheBoardAndHandsTheTurn()
{
    QFETCH(bool, listening);
    SeamRecorders rec;
    auto form = makeCopy();
    form->State.ServerMode = listening ? QStringLiteral("Y") : QStringLiteral("N");
    form->State.cell(3, 8) = '1';
    form->State.cell(4, 8) = 'x'; // any byte is emptied
    form->Disc(3, 8)->setBrushColor(clBlack);
    form->SetTurn(listening ? TurnPhase::PeerMove : TurnPhase::OwnMove);
    form->BitBtn3->show();
    form->State.MoveCount = 7;
    form->State.Player1Points = -5000;
    form->State.NukeArmed = QStringLiteral("Y");

    form->Button1Click(form->Button1);

    for (int n = 1; n <= 64; ++n)
        QCOMPARE(form->ShapeByNumber(n)->brushColor(), clWhite);
    for (int c = 1; c <= 8; ++c) {
        QCOMPARE(form->ColumnButton(c)->isVisibleTo(form.get()), !listening);
        for (int r = 1; r <= 8; ++r)
            QCOMPARE(form->State.cell(c, r), ' ');
    }
    QVERIFY(!form->BitBtn3->isVisibleTo(form.get()));
    QCOMPARE(form->State.MoveCount, 7);
    QCOMPARE(form->State.Player1Points, -5000);
    QCOMPARE(form->State.NukeArmed, QStringLiteral("Y"));
}

void WindowTest::theLogoBlinksFromTheSecondTickUntilOk()
{
    auto form = makeCopy();
    QWidget *logo[] = {form->Label8, form->Label9, form->Label10, form->Shape74};
    const auto logoShown = [&] {
        for (QWidget *part : logo)
            if (part->isVisibleTo(form.get()) != logo[0]->isVisibleTo(form.get()))
                return -1; // the four parts must blink together
        return logo[0]->isVisibleTo(form.get()) ? 1 : 0;
    };
    QCOMPARE(logoShown(), 1);
    QVERIFY(form->Shape70->isVisibleTo(form.get()));

    const int expected[] = {1, 0, 1, 0};
    for (int shownAfter : expected) {
        form->Timer2Timer(form->Timer2);
        QCOMPARE(logoShown(), shownAfter);
        QCOMPARE(form->State.LogoPhase, shownAfter);
        QVERIFY(form->Shape70->isVisibleTo(form.get())); // the red discs never blink
    }

    // OK in the hidden phase: the panel goes and the timer stops.
    form->BitBtn15->click();
    QVERIFY(!form->Timer2->isActive());
    QVERIFY(!form->Panel1->isVisibleTo(form.get()));
    QCOMPARE(logoShown(), 0);
}

void WindowTest::theSoundSwitchSetsTheFlagAndLogs()
{
    auto form = makeCopy();
    form->CheckBox2->click();
    QCOMPARE(form->State.SoundOn, QStringLiteral("N"));
    form->CheckBox2->click();
    QCOMPARE(form->State.SoundOn, QStringLiteral("Y"));
    QCOMPARE(form->Memo2->toPlainText(), QStringLiteral("Sound disabled.\nSound enabled."));
}

void WindowTest::bomblessGameHidesAndShowsTheBombsGroup()
{
    auto form = makeCopy();
    form->CheckBox3->click();
    QVERIFY(!form->GroupBox2->isVisibleTo(form.get()));
    form->CheckBox3->click();
    QVERIFY(form->GroupBox2->isVisibleTo(form.get()));
    QVERIFY(form->Memo2->toPlainText().isEmpty());
}

void WindowTest::closingTheConnectingCopySaysGoodbye_data()
{
    QTest::addColumn<QString>("serverMode");
    QTest::addColumn<QByteArray>("goodbye");
    QTest::newRow("connecting copy sends QUIT") << "N" << QByteArray("QUIT\r");
    QTest::newRow("listening copy sends nothing") << "Y" << QByteArray();
}

void WindowTest::closingTheConnectingCopySaysGoodbye()
{
    QFETCH(QString, serverMode);
    QFETCH(QByteArray, goodbye);
    SeamRecorders rec;
    Seat seat;
    QVERIFY(seat.asConnector());
    seat.copy->State.ServerMode = serverMode; // the flag alone decides

    seat.copy.reset();
    QVERIFY(seat.peer.waitDisconnected());
    QCOMPARE(seat.peer.received, goodbye);
}

void WindowTest::closingWithoutAPeerStillEndsCleanly()
{
    SeamRecorders rec;
    auto form = makeCopy();
    form.reset(); // the failed send is reported to the window's own handler, which ignores it
    QVERIFY(rec.boxes.boxes.empty());
}

void WindowTest::controlsGrowInProportionWhenTheWindowIsMaximised()
{
    auto form = makeCopy();
    form->showMaximized();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    QTRY_VERIFY(form->width() > 633 && form->height() > 432);
    // One factor for all, against the layout's extent of 633 x 432.
    const double factor = qMin(form->width() / 633.0, form->height() / 432.0);
    const QRect disc = form->Shape8->geometry(), connect = form->BitBtn2->geometry();
    QVERIFY(std::abs(connect.width() - 169 * factor) <= 1 && std::abs(connect.height() - 89 * factor) <= 1);
    QVERIFY(std::abs(disc.width() - 65 * factor) <= 1 && std::abs(disc.height() - 41 * factor) <= 1);
    QVERIFY(std::abs((connect.left() - disc.left()) - (464 - 392) * factor) <= 1);
    QVERIFY(std::abs(form->GroupBox1->height() - 201 * factor) <= 1);
}

void WindowTest::drawnOnlyControlsLieBeneathWindowControls()
{
    auto form = makeCopy();
    const QObjectList children = form->children();
    const auto index = [&](QObject *o) { return children.indexOf(o); };
    // Later window-type controls lie above earlier ones ...
    QVERIFY(index(form->Panel1) > index(form->BitBtn3));
    QVERIFY(index(form->GroupBox2) > index(form->Memo4));
    // ... and every figure or label lies below every window-type control.
    int highestDrawn = -1;
    int lowestWindowed = int(children.size());
    for (int i = 0; i < children.size(); ++i) {
        auto *w = qobject_cast<QWidget *>(children[i]);
        if (!w)
            continue;
        if (qobject_cast<TShape *>(w) || qobject_cast<QLabel *>(w))
            highestDrawn = qMax(highestDrawn, i);
        else
            lowestWindowed = qMin(lowestWindowed, i);
    }
    QVERIFY(highestDrawn < lowestWindowed);
}

void WindowTest::theTabKeyFollowsTheFixedOrder()
{
    auto form = makeCopy();
    const QWidget *order[] = {form->Memo2, form->CheckBox1, form->Edit1,    form->BitBtn4, form->CheckBox2,
                              form->BitBtn2, form->BitBtn5, form->BitBtn6,  form->BitBtn7, form->BitBtn8,
                              form->BitBtn9, form->BitBtn10, form->BitBtn11, form->BitBtn12, form->Shape67,
                              form->Shape68, form->Shape69, form->Memo5,   form->Edit3,   form->BitBtn15,
                              form->CheckBox3}; // hidden ones are skipped; the bomb discs take the focus
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    form->activateWindow();
    form->Memo2->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), form->Memo2);
    for (std::size_t i = 1; i < std::size(order); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget()->objectName(), order[i]->objectName());
    }
}

void WindowTest::thePaintedWindowShowsWhiteDiscsOnDarkBlue()
{
    auto form = makeCopy();
    form->BitBtn15->click(); // the options panel covers part of the board
    form->Disc(2, 8)->setBrushColor(clRed);
    const QImage image = form->grab().toImage();
    QCOMPARE(image.pixelColor(600, 204), QColor(0, 0, 0xA0));                    // background, above the legend
    QCOMPARE(image.pixelColor(32, 48 + 20), QColor(Qt::white));                  // disc (1,1) centre
    QCOMPARE(image.pixelColor(56 + 32, 384 + 20), QColor(Qt::red));              // disc (2,8) centre
    QCOMPARE(image.pixelColor(392 + 32, 384 + 20), QColor(Qt::white));           // disc (8,8) centre
    QCOMPARE(image.pixelColor(0, 432 - 1).blue(), 0xA0);                         // below the board
}

QTEST_MAIN(WindowTest)
#include "tst_window.moc"
