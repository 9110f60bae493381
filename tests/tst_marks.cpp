// What a player sees of a game's course: the winning line and the opponent's
// last disc marked on the discs, whose turn it is in words, a press on the
// board dropping a disc, and the names a screen reader hears. Over loopback,
// between two real copies and against a scripted peer.
#include "app/board_clicks.h"
#include "support/controls_of.h"
#include "support/copies.h"
#include "support/recorders.h"
#include "support/seat.h"
#include "support/views.h"
#include "support/positions.h"

#include <QAccessible>
#include <QDir>
#include <QImage>
#include <QtTest>

#include <cmath>

namespace {

// The limit on blue keeps this apart from whitish, so no pixel counts as both ring and dot; the
// limit on green shuts out the red of a disc.
bool gold(const QColor &c) { return c.red() > 200 && c.green() > 160 && c.blue() < 90; }
bool whitish(const QColor &c) { return c.red() > 220 && c.green() > 220 && c.blue() > 220; }

// The window as it paints itself, read back in window coordinates.
class Painted {
public:
    // The ratio is read from the image, so m_image has to stay declared ahead of m_ratio.
    explicit Painted(QWidget *w) : m_image(w->grab().toImage()), m_ratio(m_image.devicePixelRatio()) {}
    const QImage &image() const { return m_image; }
    QColor at(QPoint p) const
    {
        // Nothing is held to the image here: the point must lie inside the window.
        return m_image.pixelColor(int(std::lround(p.x() * m_ratio)), int(std::lround(p.y() * m_ratio)));
    }
    template <class Test>
    int count(const QRect &area, Test test) const
    {
        int n = 0;
        // QRect's bottom and right are inclusive, so one is added before scaling to take in the
        // last pixel's full extent. At ratio 1.5, rows 1 to 3 become device rows 1 to 5. The area
        // has to lie inside the window.
        for (int y = int(area.top() * m_ratio); y < int((area.bottom() + 1) * m_ratio); ++y)
            for (int x = int(area.left() * m_ratio); x < int((area.right() + 1) * m_ratio); ++x)
                n += test(m_image.pixelColor(x, y)) ? 1 : 0;
        return n;
    }

private:
    QImage m_image;
    qreal m_ratio;
};

// Where the circle of a disc is painted, in window coordinates.
QRect circleOf(const GameWindow &window, int column, int row)
{
    const ShapeWidget *shape = disc(window, column, row);
    return shape->figureRect().translated(shape->pos());
}

// The board as its discs are painted, eight rows top first: '.' no mark,
// 'W' a ring of the winning line, 'L' a dot of the last received disc, '+' both.
QStringList paintedMarks(GameWindow &window)
{
    const Painted painted(&window);
    QStringList rows;
    for (int r = 1; r <= 8; ++r) {
        QString row;
        for (int c = 1; c <= 8; ++c) {
            const QRect circle = circleOf(window, c, r);
            const bool ring = painted.count(circle, gold) > circle.width(); // a band all round, not a stray pixel
            const bool dot = disc(window, c, r)->brushColor() != clWhite && whitish(painted.at(circle.center()));
            row += ring && dot ? QLatin1Char('+') : ring ? QLatin1Char('W') : dot ? QLatin1Char('L') : QLatin1Char('.');
        }
        rows << row;
    }
    return rows;
}

// The same, from the discs' own state.
QStringList markedDiscs(const GameWindow &window)
{
    QStringList rows;
    for (int r = 1; r <= 8; ++r) {
        QString row;
        for (int c = 1; c <= 8; ++c) {
            const ShapeWidget *shape = disc(window, c, r);
            row += shape->winMark() && shape->lastMoveMark() ? QLatin1Char('+')
                   : shape->winMark()                        ? QLatin1Char('W')
                   : shape->lastMoveMark()                   ? QLatin1Char('L')
                                                             : QLatin1Char('.');
        }
        rows << row;
    }
    return rows;
}

const QStringList kUnmarked(8, QStringLiteral("........"));

// Pictures of the copies for the closing note; scripts/screenshots.sh names the folder.
void savePicture(QWidget *w, const QString &name)
{
    // The environment wins over the folder built into the program.
    QString folder = qEnvironmentVariable("TUMBLEGRID_SHOTS");
    if (folder.isEmpty())
        folder = QStringLiteral(TUMBLEGRID_SHOTS_DIR);
    QDir().mkpath(folder);
    // In a helper, QVERIFY records the failure and returns from the helper only; the calling test
    // runs on.
    QVERIFY(w->grab().save(QDir(folder).filePath(name)));
}

// A press where the player clicks: the control on top there takes it.
void pressAt(GameWindow &window, QPoint at)
{
    QWidget *target = window.childAt(at);
    if (!target)
        target = &window;
    QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, target->mapFrom(&window, at));
}

QString turnWords(const GameWindow &window)
{
    return shown(window, control<QLabel>(window, "TurnLabel")) ? control<QLabel>(window, "TurnLabel")->text() : QStringLiteral("<none>");
}

QString accessibleText(QWidget *w, QAccessible::Text which)
{
    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(w);
    // Without an accessible interface the text is empty, which
    // everyControlHasANameAndADescriptionForAReader then reports as missing.
    return face ? face->text(which) : QString();
}

} // namespace

class MarksTest : public QObject {
    Q_OBJECT

private slots:
    void aWonGameShowsItsLineAndTheLastDiscOnBothCopiesUntilPlayAgain_data();
    void aWonGameShowsItsLineAndTheLastDiscOnBothCopiesUntilPlayAgain();
    void onlyTheOpponentsLastDiscIsMarked_data();
    void onlyTheOpponentsLastDiscIsMarked();
    void aPressOnTheBoardDoesWhatTheColumnButtonDoes_data();
    void aPressOnTheBoardDoesWhatTheColumnButtonDoes();
    void thePressAfterTheBoardMapsToTheColumnHalfwayBetweenDiscs_data();
    void thePressAfterTheBoardMapsToTheColumnHalfwayBetweenDiscs();
    void columnsMeetHalfwayBetweenTheMiddlesOfTheirDiscs();
    void whoseTurnItIsIsSaidInWordsAllGameLong();
    void aListeningCopyLogsThePortItListensOn();
    void everyControlHasANameAndADescriptionForAReader();
    void aDiscTellsAReaderItsCellAndWhatIsInIt();
    void aReaderTellsBombDiscsFromBoardDiscsAndCanPressABomb_data();
    void aReaderTellsBombDiscsFromBoardDiscsAndCanPressABomb();
    void aBombCanBeChosenArmedAndFiredFromTheKeyboard();
    void chatAndPlayAgainAreReachedAndUsedFromTheKeyboard();
};

void MarksTest::aWonGameShowsItsLineAndTheLastDiscOnBothCopiesUntilPlayAgain_data()
{
    QTest::addColumn<QString>("moves"); // columns, player 2 first; the last one wins
    // The boards are in the form of markedDiscs and paintedMarks: eight strings, top row first,
    // one character per column.
    QTest::addColumn<QStringList>("onListener");
    // In "3434343" player 2 fills column 3 from row 8 up to row 5 and player 1 column 4 up to row
    // 6. The winner's copy therefore has its dot at column 4, row 6, the last disc it received,
    // and not on the winning line.
    QTest::addColumn<QStringList>("onConnector");
    // The listener found the win around the disc it received, which is also
    // its last received; the winner's copy found the line on its own board.
    QTest::newRow("player 2 wins down column 3")
        << "3434343"
        << QStringList{"........", "........", "........", "........",
                       "..+.....", "..W.....", "..W.....", "..W....."}
        << QStringList{"........", "........", "........", "........",
                       "..W.....", "..WL....", "..W.....", "..W....."};
    // Both copies mark the whole line where the last disc made five.
    QTest::newRow("player 2 wins with five along the bottom row, closing the gap")
        << "112244553"
        << QStringList{"........", "........", "........", "........",
                       "........", "........", "........", "WW+WW..."}
        << QStringList{"........", "........", "........", "........",
                       "........", "........", "....L...", "WWWWW..."};
    // The line runs from column 1, row 8 up to column 4, row 5. Player 2's move in column 8 is a
    // spare one: it lets player 1 put the third disc into column 4, on which the winning disc then
    // lands at row 5.
    QTest::newRow("player 2 wins with a rising diagonal")
        << "12234334844"
        << QStringList{"........", "........", "........", "........",
                       "...+....", "..W.....", ".W......", "W......."}
        << QStringList{"........", "........", "........", "........",
                       "...W....", "..WL....", ".W......", "W......."};
}

void MarksTest::aWonGameShowsItsLineAndTheLastDiscOnBothCopiesUntilPlayAgain()
{
    QFETCH(QString, moves);
    QFETCH(QStringList, onListener);
    QFETCH(QStringList, onConnector);
    SeamRecorders rec;
    TwoCopies game;
    QVERIFY(game.start());
    for (GameWindow *copy : {game.listener.get(), game.connector.get()}) {
        control<GlyphButton>(*copy, "OptionsOkButton")->click(); // the options panel off the board
        copy->show();
        QVERIFY(QTest::qWaitForWindowExposed(copy));
    }
    QVERIFY(playMoves(*game.connector, *game.listener, moves));
    QVERIFY(waitUntil([&] { return shown(*game.connector, control<GlyphButton>(*game.connector, "PlayAgainButton")); }));

    QCOMPARE(markedDiscs(*game.listener), onListener);
    QCOMPARE(markedDiscs(*game.connector), onConnector);
    QCOMPARE(paintedMarks(*game.listener), onListener);
    QCOMPARE(paintedMarks(*game.connector), onConnector);
    // Play Again stands clear of every disc of the board.
    for (int c = 1; c <= 8; ++c)
        QVERIFY(!control<GlyphButton>(*game.listener, "PlayAgainButton")->geometry().intersects(circleOf(*game.listener, c, 1)));
    if (QByteArray(QTest::currentDataTag()).startsWith("player 2 wins down column 3")) {
        savePicture(game.listener.get(), QStringLiteral("won-game-listener.png"));
        savePicture(game.connector.get(), QStringLiteral("won-game-connector.png"));
    }

    // Play Again on one copy starts the next game on both, unmarked.
    QVERIFY(press(control<GlyphButton>(*game.listener, "PlayAgainButton")));
    QVERIFY(waitUntil([&] { return !shown(*game.connector, control<GlyphButton>(*game.connector, "PlayAgainButton")); }));
    QCOMPARE(paintedMarks(*game.listener), kUnmarked);
    QCOMPARE(paintedMarks(*game.connector), kUnmarked);
    QCOMPARE(markedDiscs(*game.connector), kUnmarked);
}

void MarksTest::onlyTheOpponentsLastDiscIsMarked_data()
{
    // This copy connects (red, moves first); the scripted peer plays black.
    // Steps: "m<column>" this copy's move by its button, "p<column><row>" the
    // peer's move, "b<column>" the peer's bomb on a column.
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QString>("marked"); // "column,row" of the one marked disc, or empty
    // "p28" is the peer's disc in column 2, row 8. The peer's rows are spelled out because its
    // moves are sent as ready lines; this copy's moves name a column alone and find their own row.
    QTest::newRow("the peer's first disc") << QStringList{"m1", "p28"} << "2,8";
    QTest::newRow("the mark moves on with the next") << QStringList{"m1", "p28", "m1", "p27"} << "2,7";
    QTest::newRow("this copy's own move leaves it") << QStringList{"m1", "p28", "m3"} << "2,8";
    // The m4 gives the turn back to the peer before its bomb, as in a real game.
    QTest::newRow("a bomb on its column takes it") << QStringList{"m1", "p28", "m4", "b2"} << "";
    QTest::newRow("a bomb on another column leaves it") << QStringList{"m1", "p28", "m4", "b4"} << "2,8";
}

void MarksTest::onlyTheOpponentsLastDiscIsMarked()
{
    QFETCH(QStringList, steps);
    QFETCH(QString, marked);
    SeamRecorders rec;
    Seat seat;
    QVERIFY(seat.asConnector());
    GameWindow &copy = *seat.copy;
    for (const QString &step : steps) {
        const int column = step.mid(1, 1).toInt();
        if (step.startsWith('m')) {
            QVERIFY(shown(copy, columnButton(copy, column)));
            columnButton(copy, column)->click();
        } else if (step.startsWith('p')) {
            QVERIFY(seat.deliver(moveLine(column, step.mid(2, 1).toInt(), 1)));
        } else {
            QVERIFY(seat.deliver(QStringLiteral("Bomb:%1\r").arg(column).toLatin1()));
        }
    }
    QStringList want = kUnmarked;
    if (!marked.isEmpty())
        want[marked.section(',', 1).toInt() - 1][marked.section(',', 0, 0).toInt() - 1] = QLatin1Char('L');
    QCOMPARE(markedDiscs(copy), want);
    // A reset of the board takes any mark.
    changePosition(copy.core(), [](GamePosition &p) { p = GamePosition(); });
    // (the role and whose move it is go back to the start's as well; only the board matters here)
    QCOMPARE(markedDiscs(copy), kUnmarked);
}

void MarksTest::aPressOnTheBoardDoesWhatTheColumnButtonDoes_data()
{
    QTest::addColumn<QString>("situation");
    QTest::addColumn<QPoint>("at"); // in the window
    QTest::addColumn<QByteArray>("sent");
    QTest::addColumn<QStringList>("boxes");
    // Columns are 56 apart, so column 6 begins at 5 * 56 = 280, and rows are 48 apart, so row 3
    // begins at 3 * 48 = 144. Adding 32 and 20 gives the middle of the circle.
    const QPoint onDisc(280 + 32, 144 + 20); // the middle of column 6, row 3
    // The circle is 41 high and the next row begins 48 further down, so 44 falls into the gap
    // between them.
    const QPoint betweenRows(280 + 32, 144 + 44);
    // The press is at row 3 but the expected line names row 8: only the column counts, and the
    // disc falls to the bottom of an empty one.
    QTest::newRow("on a disc, the buttons shown: a disc drops") << "turn" << onDisc << moveLine(6, 8, 2) << QStringList();
    QTest::newRow("between two rows: a disc drops") << "turn" << betweenRows << moveLine(6, 8, 2) << QStringList();
    QTest::newRow("the buttons hidden: nothing") << "no turn" << onDisc << QByteArray() << QStringList();
    QTest::newRow("between rows, the buttons hidden: nothing") << "no turn" << betweenRows << QByteArray() << QStringList();
    QTest::newRow("a bomb armed: it fires into the column") << "armed" << onDisc << QByteArray("Bomb:6\r") << QStringList();
    QTest::newRow("the column full: the button's answer")
        << "full" << onDisc << QByteArray() << QStringList{"Movement Error: Ummmm, the row is full"};
    QTest::newRow("the options panel over the board takes the press") << "panel" << onDisc << QByteArray() << QStringList();
}

void MarksTest::aPressOnTheBoardDoesWhatTheColumnButtonDoes()
{
    QFETCH(QString, situation);
    QFETCH(QPoint, at);
    QFETCH(QByteArray, sent);
    QFETCH(QStringList, boxes);
    SeamRecorders rec;
    Seat seat;
    QVERIFY(seat.asConnector());
    GameWindow &copy = *seat.copy;
    if (situation != QLatin1String("panel"))
        control<GlyphButton>(copy, "OptionsOkButton")->click();
    copy.show();
    QVERIFY(QTest::qWaitForWindowExposed(&copy));
    if (situation == QLatin1String("no turn"))
        giveTurn(copy.core(), TurnPhase::PeerMove);
    if (situation == QLatin1String("armed"))
    {
        copy.core().chooseBomb(1);
        copy.core().armBomb();
        rec.boxes.clear();
    }
    if (situation == QLatin1String("full")) {
        placeCell(copy.core(), 6, 1, '1');
    }

    // With the panel up the point is the panel's own ground.
    pressAt(copy, at);
    QCoreApplication::processEvents();
    if (!sent.isEmpty())
        QVERIFY(seat.peer.waitFor(sent));
    else
        QVERIFY(!seat.peer.waitForCount(1, 300));
    QCOMPARE(seat.peer.received, sent);
    QCOMPARE(rec.boxes.shown(), boxes);
}

void MarksTest::thePressAfterTheBoardMapsToTheColumnHalfwayBetweenDiscs_data()
{
    // Points of the window; discs are 65 wide at steps of 56, their circles 41.
    QTest::addColumn<QPoint>("at");
    QTest::addColumn<int>("column"); // 0: off the board
    QTest::newRow("middle of column 6, row 8") << QPoint(280 + 32, 384 + 20) << 6;
    QTest::newRow("between rows 3 and 4 of column 6") << QPoint(280 + 32, 144 + 44) << 6;
    // Column 5 begins at 224 and is 65 wide, so its rectangle reaches to 288 and overlaps column
    // 6. The centres are at 256 and 312 and the border halfway between them at 284, so 286 already
    // belongs to column 6 and 283 in the next row still to column 5.
    QTest::newRow("column 5's rectangle where column 6 begins") << QPoint(286, 300) << 6;
    QTest::newRow("just before the halfway point to column 6") << QPoint(283, 300) << 5;
    // The circle of column 1 begins only at about x = 12, yet the strip to its left belongs to the
    // column as well.
    QTest::newRow("the left edge of the board") << QPoint(0, 100) << 1;
    // 392 + 64 is the last pixel of a figure 65 wide; the next row steps just beyond it.
    QTest::newRow("the right end of column 8") << QPoint(392 + 64, 100) << 8;
    QTest::newRow("right of the board") << QPoint(392 + 66, 100) << 0;
    // The first row of discs begins at y = 48, so 30 is above the board although x is in the
    // middle of column 6.
    QTest::newRow("the column buttons' strip") << QPoint(312, 30) << 0;
    // The circle of row 8 covers y = 384 to 424, and 426 lies just under it.
    QTest::newRow("below the board") << QPoint(312, 384 + 42) << 0;
}

void MarksTest::thePressAfterTheBoardMapsToTheColumnHalfwayBetweenDiscs()
{
    QFETCH(QPoint, at);
    QFETCH(int, column);
    auto window = makeCopy();
    QCOMPARE(boardColumnAt(*window, at.x(), at.y()), column);
}

// Each pixel of a disc row belongs to the column whose middle is nearer, the
// pixel halfway between two middles to the right one, at any window size.
void MarksTest::columnsMeetHalfwayBetweenTheMiddlesOfTheirDiscs()
{
    auto window = makeCopy();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    bool oddHalfway = false; // a size where halfway falls between two pixels
    for (const QSize size : {QSize(633, 432), QSize(701, 499), QSize(1003, 777), QSize(1276, 1020), QSize(950, 650)}) {
        window->resize(size);
        QTRY_COMPARE(window->size(), size);
        const int y = window->Disc(1, 4)->geometry().center().y();
        const int left = window->Disc(1, 1)->geometry().left(), right = window->Disc(8, 1)->geometry().right();
        for (int x = left; x <= right; ++x) {
            int column = 1;
            while (column < 8
                   && 2 * x >= window->Disc(column, 1)->geometry().center().x() + window->Disc(column + 1, 1)->geometry().center().x())
                ++column;
            QVERIFY2(boardColumnAt(*window, x, y) == column,
                     qPrintable(QStringLiteral("x %1 at %2x%3").arg(x).arg(size.width()).arg(size.height())));
        }
        for (int c = 1; c < 8; ++c)
            oddHalfway |= (window->Disc(c, 1)->geometry().center().x() + window->Disc(c + 1, 1)->geometry().center().x()) % 2 != 0;
    }
    QVERIFY(oddHalfway);
}

void MarksTest::whoseTurnItIsIsSaidInWordsAllGameLong()
{
    SeamRecorders rec;
    auto listener = makeCopy();
    auto connector = makeCopy();
    QCOMPARE(turnWords(*connector), QStringLiteral("<none>")); // the host field stands there
    const quint16 port = becomeListener(*listener);
    QVERIFY(port != 0);
    QCOMPARE(turnWords(*listener), QStringLiteral("Waiting for a player"));
    connectTo(*connector, port);
    QVERIFY(waitUntil([&] { return listener->core().rules().peerVerified; }));
    QCOMPARE(turnWords(*connector), QStringLiteral("Your move"));
    QCOMPARE(turnWords(*listener), QStringLiteral("The opponent's move"));

    columnButton(*connector, 2)->click();
    QVERIFY(waitUntil([&] { return listener->core().rules().moveCount == 1; }));
    QCOMPARE(turnWords(*connector), QStringLiteral("The opponent's move"));
    QCOMPARE(turnWords(*listener), QStringLiteral("Your move"));

    // Down column 2 against column 1: player 2's fourth disc wins.
    for (int i = 0; i < 3; ++i) {
        columnButton(*listener, 1)->click();
        QVERIFY(waitUntil([&] { return connector->core().rules().moveCount == 2 * i + 2; }));
        columnButton(*connector, 2)->click();
        QVERIFY(waitUntil([&] { return listener->core().rules().moveCount == 2 * i + 3; }));
    }
    QVERIFY(waitUntil([&] { return shown(*connector, control<GlyphButton>(*connector, "PlayAgainButton")); }));
    QCOMPARE(turnWords(*connector), QStringLiteral("You won!"));
    QCOMPARE(turnWords(*listener), QStringLiteral("The opponent won"));

    control<GlyphButton>(*connector, "PlayAgainButton")->click();
    QVERIFY(waitUntil([&] { return !shown(*listener, control<GlyphButton>(*listener, "PlayAgainButton")); }));
    QCOMPARE(turnWords(*connector), QStringLiteral("Your move"));
    QCOMPARE(turnWords(*listener), QStringLiteral("The opponent's move"));

    // The connector leaves: the listener waits again, the connector shows its host field.
    connector.reset();
    QVERIFY(waitUntil([&] { return !listener->core().rules().sessionLive(); }));
    QCOMPARE(turnWords(*listener), QStringLiteral("Waiting for a player"));
}

void MarksTest::aListeningCopyLogsThePortItListensOn()
{
    SeamRecorders rec;
    auto copy = makeCopy();
    const quint16 port = becomeListener(*copy); // asks for any port: the log names the one it got
    QVERIFY(port != 0);
    QCOMPARE(lines(control<TextBox>(*copy, "StatusLogView")), QStringList{QStringLiteral("Waiting for a player on port %1").arg(port)});
}

void MarksTest::everyControlHasANameAndADescriptionForAReader()
{
    auto window = makeCopy();
    QStringList unnamed;
    QSet<QString> seen;
    QStringList repeated;
    QList<QWidget *> controls = window->findChildren<QWidget *>();
    controls.prepend(window.get());
    for (QWidget *w : controls) {
        if (w->objectName().isEmpty() || w->objectName().startsWith(QLatin1String("qt_")))
            continue; // the toolkit's own parts of a control
        const QString name = accessibleText(w, QAccessible::Name);
        if (name.isEmpty() || accessibleText(w, QAccessible::Description).isEmpty())
            unnamed << w->objectName();
        // Buttons, discs and logs must be told apart by name.
        const bool distinct = qobject_cast<QAbstractButton *>(w) || qobject_cast<QPlainTextEdit *>(w)
                              || (qobject_cast<ShapeWidget *>(w) && w->parentWidget() == window.get());
        if (distinct && !name.isEmpty()) {
            if (seen.contains(name))
                repeated << name;
            seen.insert(name);
        }
    }
    QCOMPARE(unnamed, QStringList());
    QCOMPARE(repeated, QStringList());
}

void MarksTest::aDiscTellsAReaderItsCellAndWhatIsInIt()
{
    SeamRecorders rec;
    Seat seat;
    QVERIFY(seat.asConnector());
    GameWindow &copy = *seat.copy;
    ShapeWidget *landed = disc(copy, 3, 8);
    QCOMPARE(accessibleText(landed, QAccessible::Name), QStringLiteral("Column 3, row 8 (bottom): empty"));
    columnButton(copy, 3)->click();
    QCOMPARE(accessibleText(landed, QAccessible::Name), QStringLiteral("Column 3, row 8 (bottom): red disc, player 2"));
    QVERIFY(seat.deliver(moveLine(3, 7, 1)));
    QCOMPARE(accessibleText(disc(copy, 3, 7), QAccessible::Name),
             QStringLiteral("Column 3, row 7: black disc, player 1, the opponent's last disc"));
    QCOMPARE(accessibleText(disc(copy, 3, 7), QAccessible::Description),
             QStringLiteral("Black disc, player 1, the opponent's last disc"));
    QVERIFY(seat.deliver("Bomb:3\r"));
    QCOMPARE(accessibleText(disc(copy, 3, 7), QAccessible::Name), QStringLiteral("Column 3, row 7: empty"));
}

void MarksTest::aReaderTellsBombDiscsFromBoardDiscsAndCanPressABomb_data()
{
    QTest::addColumn<QString>("figure");
    QTest::addColumn<int>("role");
    QTest::addColumn<bool>("pressable");
    QTest::newRow("a board disc is a picture") << "DiscColumn3Row8" << int(QAccessible::Graphic) << false;
    QTest::newRow("the legend's disc is a picture") << "Player2LegendDisc" << int(QAccessible::Graphic) << false;
    QTest::newRow("a bomb disc is a button") << "BombDisc2" << int(QAccessible::Button) << true;
}

void MarksTest::aReaderTellsBombDiscsFromBoardDiscsAndCanPressABomb()
{
    QFETCH(QString, figure);
    QFETCH(int, role);
    QFETCH(bool, pressable);
    SeamRecorders rec;
    auto window = makeCopy();
    auto *shape = window->findChild<ShapeWidget *>(figure);
    QVERIFY(shape);
    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(shape);
    QVERIFY(face);
    QCOMPARE(int(face->role()), role);
    QAccessibleActionInterface *actions = face->actionInterface();
    QCOMPARE(actions && actions->actionNames().contains(QAccessibleActionInterface::pressAction()), pressable);
    if (pressable) {
        actions->doAction(QAccessibleActionInterface::pressAction());
        QCOMPARE(window->core().rules().bombChoice, 2);
        QVERIFY(shown(*window, control<GlyphButton>(*window, "BombOkButton")));
    }
}

void MarksTest::aBombCanBeChosenArmedAndFiredFromTheKeyboard()
{
    SeamRecorders rec;
    Seat seat;
    QVERIFY(seat.asConnector());
    GameWindow &copy = *seat.copy;
    control<GlyphButton>(copy, "OptionsOkButton")->click();
    copy.show();
    QVERIFY(QTest::qWaitForWindowExposed(&copy));
    copy.activateWindow();
    columnButton(copy, 8)->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), columnButton(copy, 8));

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), control<ShapeWidget>(copy, "BombDisc1"));
    // The focused disc shows it: a light frame along its top edge, which the others lack.
    const auto framed = [](ShapeWidget *bomb) {
        const QImage image = bomb->grab().toImage();
        int light = 0;
        for (int x = 0; x < image.width(); ++x)
            light += whitish(image.pixelColor(x, 0)) ? 1 : 0;
        return light > image.width() / 4;
    };
    QVERIFY(framed(control<ShapeWidget>(copy, "BombDisc1")));
    auto *const bombDisc2 = control<ShapeWidget>(copy, "BombDisc2");
    QVERIFY(!framed(bombDisc2));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), bombDisc2);
    QTest::keyClick(bombDisc2, Qt::Key_Space); // chooses the second bomb
    auto *const bombOkButton = control<GlyphButton>(copy, "BombOkButton");
    QVERIFY(shown(copy, bombOkButton) && shown(copy, control<GlyphButton>(copy, "BombCancelButton")));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), bombOkButton);
    QTest::keyClick(bombOkButton, Qt::Key_Space); // OK: armed and paid
    QVERIFY(copy.core().rules().bombArmed);
    QVERIFY(bombDisc2->isHidden());
    QTest::keyClick(&copy, Qt::Key_5, Qt::AltModifier);
    QVERIFY(seat.peer.waitFor("Bomb:5\r"));
    QCOMPARE(rec.boxes.shown(), QStringList{"NUKE: Click on the button of the row to nuke"});
}

void MarksTest::chatAndPlayAgainAreReachedAndUsedFromTheKeyboard()
{
    SeamRecorders rec;
    Seat seat;
    QVERIFY(seat.asConnector());
    GameWindow &copy = *seat.copy;
    control<GlyphButton>(copy, "OptionsOkButton")->click();
    copy.show();
    QVERIFY(QTest::qWaitForWindowExposed(&copy));
    copy.activateWindow();
    control<ShapeWidget>(copy, "BombDisc3")->setFocus(); // the last control before the chat in the Tab order
    QTRY_COMPARE(QApplication::focusWidget(), control<ShapeWidget>(copy, "BombDisc3"));

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab); // the chat box
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab); // the chat input
    auto *const chatLine = control<TextBox>(copy, "ChatLine");
    QCOMPARE(QApplication::focusWidget(), chatLine);
    QTest::keyClicks(chatLine, QStringLiteral("hi"));
    QTest::keyClick(chatLine, Qt::Key_Return);
    QVERIFY(seat.peer.waitFor("Chat"));

    seat.ownFourOnTheBoard();
    QVERIFY(seat.deliver("Win:Player 2 has won!\r"));
    // Back past the chat box and the bomb discs, which a game over leaves dead.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    QCOMPARE(QApplication::focusWidget(), control<GlyphButton>(copy, "PlayAgainButton"));
    seat.peer.received.clear();
    QTest::keyClick(control<GlyphButton>(copy, "PlayAgainButton"), Qt::Key_Space);
    QVERIFY(seat.peer.waitFor("AGAIN\r"));
}

QTEST_MAIN(MarksTest)
#include "tst_marks.moc"
