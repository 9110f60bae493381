// How the window looks on the real widgets, painted: the group frames, the
// captions, the check boxes' ticks, the message boxes and the column keys.
// Run once as it is and once more, in a child, at twice the size.
#include "app/game_window.h"
#include "app/widget_seams.h"
#include "seams/convert.h"
#include "seams/message_box.h"
#include "support/contrast.h"
#include "support/controls_of.h"
#include "support/peer.h"
#include "support/copies.h"
#include "support/recorders.h"
#include "support/positions.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QProcess>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QStyleOptionButton>
#include <QTimer>
#include <QtTest>

#include <cmath>

namespace {

// Set in the environment of the child that theDoubledWindowPassesTheSameChecks() starts. Its
// presence, whatever the value, tells that run not to start another.
constexpr char kDoubledChild[] = "TUMBLEGRID_LOOK_DOUBLED";

// The limits leave out blended edges: a half mix of pure red and the navy is about (128, 0, 80),
// and its red is too low to count.
bool reddish(const QColor &c) { return c.red() > 150 && c.green() < 90 && c.blue() < 90; }
// All three channels must be low, so the navy itself, with blue at 160, does not pass for a dark
// pixel.
bool dark(const QColor &c) { return c.red() < 90 && c.green() < 90 && c.blue() < 90; }

// A widget painted as it shows, read back in the widget's own coordinates
// whatever the device pixel ratio.
class Painted {
public:
    // The ratio is read from the finished picture, which works because m_image is declared before
    // m_ratio; members are initialised in the order of declaration.
    explicit Painted(QWidget *w) : m_image(w->grab().toImage()), m_ratio(m_image.devicePixelRatio()) {}
    // Takes widget coordinates: at ratio 2 the point 10,4 reads device pixel 20,8. Only the far
    // edges are clamped, so callers must keep both values at zero or above.
    QColor at(int x, int y) const
    {
        return m_image.pixelColor(qMin(int(std::lround(x * m_ratio)), m_image.width() - 1),
                                  qMin(int(std::lround(y * m_ratio)), m_image.height() - 1));
    }
    // Counts the device pixels of a rectangle (widget coordinates) that match.
    template <class Test>
    int count(const QRect &area, Test test) const
    {
        // QRect's bottom is top plus height minus one, which is why the loops below include it. An
        // area of height 0 has its bottom above its top and counts nothing. Parts outside the
        // picture are skipped.
        const QRect device(QPoint(int(area.left() * m_ratio), int(area.top() * m_ratio)),
                           QSize(int(area.width() * m_ratio), int(area.height() * m_ratio)));
        int n = 0;
        for (int y = device.top(); y <= device.bottom(); ++y)
            for (int x = device.left(); x <= device.right(); ++x)
                if (x >= 0 && y >= 0 && x < m_image.width() && y < m_image.height() && test(m_image.pixelColor(x, y)))
                    ++n;
        return n;
    }

private:
    QImage m_image;
    qreal m_ratio;
};

// The window's background, against which the frame tests measure contrast.
const QColor kNavy(0, 0, 0xA0);

// The first row from the top of a group box where a line stands out from the navy.
int frameLineRow(const Painted &box, int x, int height)
{
    // Works down one column of points, so x must be clear of the title, whose red letters could
    // otherwise be taken for the line. Callers pass a place eight pixels from the right edge.
    for (int y = 0; y < height; ++y)
        if (contrast(box.at(x, y), kNavy) >= 3.0)
            return y;
    // No line found. Callers check for this before they use the row in any sum.
    return -1;
}

// Styles that put stock icons on standard buttons; the game's boxes must not show them.
class IconButtonsStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;
    // Answers yes to the one hint that asks for icons on dialog buttons and hands every other hint
    // to the base style, so a box without icons owes that to the game's code and not to the style.
    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                  QStyleHintReturn *returnData) const override
    {
        if (hint == SH_DialogButtonBox_ButtonsHaveIcons)
            return 1;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

} // namespace

// Every row gets a new window from init(), so a ticked box, a closed panel or a session from one
// row does not reach the next. The tests look for widgets by object name and judge them by grabbed
// pixels or by geometry.
class LookTest : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        window = makeCopy();
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    }
    void cleanup() { window.reset(); }

    void groupFramesShowOnTheNavyWindowWithTheTitleOnTheLine_data();
    void groupFramesShowOnTheNavyWindowWithTheTitleOnTheLine();
    void controlsOfAGroupLieInsideItsFrame_data();
    void controlsOfAGroupLieInsideItsFrame();
    void captionsShowWhole_data();
    void captionsShowWhole();
    void ticksKeepTheToolkitsColourAndCaptionsTheirOwn_data();
    void ticksKeepTheToolkitsColourAndCaptionsTheirOwn();
    void messageBoxButtonsCarryNoIcon_data();
    void messageBoxButtonsCarryNoIcon();
    void altDigitsNeverTypeIntoAnEdit_data();
    void altDigitsNeverTypeIntoAnEdit();
    void theDoubledWindowPassesTheSameChecks();

private:
    std::unique_ptr<GameWindow> window;
    // Unlike the window, these last for the whole run, so a test that swaps their handlers out has
    // to put them back.
    SeamRecorders recorders;
};

void LookTest::groupFramesShowOnTheNavyWindowWithTheTitleOnTheLine_data()
{
    QTest::addColumn<QString>("group");
    QTest::newRow("Bombs:") << "BombsGroup";
    QTest::newRow("Status:") << "StatusGroup";
}

void LookTest::groupFramesShowOnTheNavyWindowWithTheTitleOnTheLine()
{
    QFETCH(QString, group);
    auto *box = window->findChild<QGroupBox *>(group);
    QVERIFY(box);
    const Painted painted(box);
    // Right of the title the top line stands out; so do the left and bottom lines.
    const int line = frameLineRow(painted, box->width() - 8, box->height());
    QVERIFY2(line >= 0, "no frame line visible at the top");
    // The line may lie on either of the two outermost columns, depending on the style, so one of
    // them is enough. The bottom edge is treated the same way.
    QVERIFY(contrast(painted.at(0, box->height() / 2), kNavy) >= 3.0 || contrast(painted.at(1, box->height() / 2), kNavy) >= 3.0);
    QVERIFY(contrast(painted.at(box->width() / 2, box->height() - 1), kNavy) >= 3.0
            || contrast(painted.at(box->width() / 2, box->height() - 2), kNavy) >= 3.0);
    // The red title crosses the line: some of it above, some below.
    const int titleWidth = box->fontMetrics().horizontalAdvance(box->title());
    // With the line at row 7 this area covers rows 0 to 6 and the next one starts at row 9. A line
    // at row 0 would make this area empty and fail the check.
    QVERIFY(painted.count(QRect(4, 0, titleWidth + 8, line), reddish) > 0);
    QVERIFY(painted.count(QRect(4, line + 2, titleWidth + 8, box->fontMetrics().height()), reddish) > 0);
}

void LookTest::controlsOfAGroupLieInsideItsFrame_data()
{
    QTest::addColumn<QString>("group");
    QTest::newRow("Bombs:") << "BombsGroup";
    QTest::newRow("Status:") << "StatusGroup";
}

void LookTest::controlsOfAGroupLieInsideItsFrame()
{
    QFETCH(QString, group);
    auto *box = window->findChild<QGroupBox *>(group);
    const Painted painted(box);
    const int line = frameLineRow(painted, box->width() - 8, box->height());
    QVERIFY(line >= 0);
    // Direct children only, because geometry() is relative to the parent and deeper widgets would
    // be measured from another origin.
    for (QWidget *child : box->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        const QRect r = child->geometry();
        // QRect's right() is the last column inside. In a box 200 wide a child may reach column
        // 197 at most, which leaves the last two columns to the frame.
        QVERIFY2(r.top() > line + 1 && r.left() > 0 && r.right() < box->width() - 2 && r.bottom() < box->height() - 2,
                 qPrintable(child->objectName() + " crosses the frame"));
    }
}

void LookTest::captionsShowWhole_data()
{
    QTest::addColumn<QString>("name");
    // Each string is both the object name to look up and the name of the row in the report.
    for (const char *name : {"HostLabel", "ChatLabel", "PlayerNumberLabel", "BombsLabel", "Player2LegendLabel", "Player1LegendLabel", "NicknameLabel", "ServerModeBox",
                             "SoundBox", "BomblessBox"})
        QTest::newRow(name) << name;
}

void LookTest::captionsShowWhole()
{
    QFETCH(QString, name);
    auto *w = window->findChild<QWidget *>(name);
    QVERIFY(w);
    // The text fits its control, and no control of its row covers any of it.
    QVERIFY2(w->sizeHint().width() <= w->width(),
             qPrintable(QString("needs %1, has %2").arg(w->sizeHint().width()).arg(w->width())));
    // The area the caption needs, in the parent's coordinates, so it can be compared with the
    // geometry of the other children.
    const QRect text(w->pos(), QSize(w->sizeHint().width(), w->height()));
    for (QWidget *other : w->parentWidget()->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        // Labels, shapes and hidden controls are left out, so an overlap with one of those is not
        // reported here.
        if (other == w || qobject_cast<QLabel *>(other) || qobject_cast<ShapeWidget *>(other) || other->isHidden())
            continue;
        QVERIFY2(!other->geometry().intersects(text), qPrintable(other->objectName() + " covers the caption"));
    }
    // Nor does a caption reach past its parent's frame.
    const int frame = qobject_cast<QGroupBox *>(w->parentWidget()) ? 2 : 0;
    QVERIFY(w->geometry().right() < w->parentWidget()->width() - frame);
}

void LookTest::ticksKeepTheToolkitsColourAndCaptionsTheirOwn_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("redCaption");
    QTest::newRow("Server Mode") << "ServerModeBox" << true;
    QTest::newRow("Sound") << "SoundBox" << true;
    QTest::newRow("Bombless game") << "BomblessBox" << false;
}

void LookTest::ticksKeepTheToolkitsColourAndCaptionsTheirOwn()
{
    QFETCH(QString, name);
    QFETCH(bool, redCaption);
    auto *box = window->findChild<QCheckBox *>(name);
    QVERIFY(box);
    {
        const QSignalBlocker quiet(box); // the look only; ticking "Server Mode" would listen
        box->setChecked(true);
    }
    // The style is asked where it puts the tick and the caption for this box, so the areas hold
    // for whatever style the test runs under. Both are in the box's own coordinates, as
    // Painted::count expects.
    QStyleOptionButton option;
    option.initFrom(box);
    const QRect indicator = box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, box);
    const QRect caption = box->style()->subElementRect(QStyle::SE_CheckBoxContents, &option, box);
    const Painted painted(box);
    // The box is checked at this point, so the indicator must hold dark pixels for the tick and no
    // red ones, even where the caption beside it is red.
    QCOMPARE(painted.count(indicator, reddish), 0);
    QVERIFY2(painted.count(indicator, dark) > 0, "no tick drawn");
    QCOMPARE(painted.count(caption, reddish) > 0, redCaption);
}

void LookTest::messageBoxButtonsCarryNoIcon_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("the game's box") << "ok";
    QTest::newRow("the component's box") << "okcancel";
    QTest::newRow("the conversion error") << "conversion";
}

void LookTest::messageBoxButtonsCarryNoIcon()
{
    QFETCH(QString, kind);
    QStyle *previousStyle = QApplication::style();
    // The name is kept because setStyle() deletes the style it replaces: the old pointer is dead
    // after the next line, and the end of the test has to build the style anew.
    const QString styleName = previousStyle->name();
    QApplication::setStyle(new IconButtonsStyle(QStyleFactory::create(styleName)));

    // The real boxes, not the recorders.
    const seams::MessageBoxHandler boxes = seams::setMessageBoxHandler({});
    const seams::ConversionErrorHandler conversions = seams::setConversionErrorHandler({});
    installWidgetSeams();

    QStringList seen;
    // Stays at -1 if no message box was reached, which keeps that case apart from a box with no
    // icons.
    int iconsShown = -1;
    // Queued before the box opens, because the calls below block in the box's own event loop. That
    // loop runs this function, which reads the buttons and closes the box.
    QTimer::singleShot(0, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box)
            return;
        iconsShown = 0;
        for (QAbstractButton *button : box->buttons()) {
            seen << button->text();
            if (!button->icon().isNull())
                ++iconsShown;
        }
        // Ends the modal loop, so the call that opened the box returns and the test goes on.
        box->done(0);
    });
    if (kind == "ok")
        seams::showMessage("text", "title");
    else if (kind == "okcancel")
        seams::showMessage("text", "title", seams::Buttons::OkCancel);
    else
        seams::showConversionError("'x' is not a valid integer value");

    // Handlers and style are put back before the checks, since a failing check leaves the function
    // at once and would otherwise pass the changed set-up on to the next row.
    seams::setMessageBoxHandler(boxes);
    seams::setConversionErrorHandler(conversions);
    QApplication::setStyle(QStyleFactory::create(styleName));

    QVERIFY2(!seen.isEmpty(), "no box came up");
    QCOMPARE(iconsShown, 0);
}

void LookTest::altDigitsNeverTypeIntoAnEdit_data()
{
    QTest::addColumn<QString>("edit");
    QTest::addColumn<bool>("buttonsShown");
    // Four edits, each with the buttons hidden and shown, make eight rows.
    for (const char *edit : {"PointsLine", "ChatLine", "HostField", "NicknameField"}) {
        QTest::newRow(qPrintable(QString("%1, column buttons hidden").arg(edit))) << edit << false;
        QTest::newRow(qPrintable(QString("%1, column buttons shown").arg(edit))) << edit << true;
    }
}

void LookTest::altDigitsNeverTypeIntoAnEdit()
{
    QFETCH(QString, edit);
    QFETCH(bool, buttonsShown);
    control<GlyphButton>(*window, "OptionsOkButton")->click(); // the options panel out of the way
    // In a session: before one the column buttons press nothing.
    ScriptedPeer peer;
    // Port 0 lets the system pick a free port, which port() then gives to the copy.
    QVERIFY(peer.listen(0));
    connectTo(*window, peer.port());
    QVERIFY(peer.waitConnected() && waitUntil([&] { return window->core().rules().sessionLive(); }));
    // A hidden widget does not take the focus, so the chat line is shown before setFocus() below.
    control<TextBox>(*window, "ChatLine")->show();
    // The phase decides whether the column buttons show: they do on the copy's own move and are
    // hidden on the peer's.
    giveTurn(window->core(), buttonsShown ? TurnPhase::OwnMove : TurnPhase::PeerMove);
    QWidget *target = window->findChild<QWidget *>(edit);
    QVERIFY(target);
    // The cast in the second branch is unchecked, so every edit named in the data must be either a
    // QLineEdit or a TextBox.
    const auto textOf = [&] {
        if (auto *line = qobject_cast<QLineEdit *>(target))
            return line->text();
        return static_cast<TextBox *>(target)->text();
    };
    target->setFocus();
    const QString before = textOf();
    // Each comparison adds 1 for a taken cell, so the sum is the number of discs on the whole
    // board.
    const auto discs = [&] {
        int n = 0;
        for (int c = 1; c <= 8; ++c)
            for (int r = 1; r <= 8; ++r)
                n += window->core().rules().cell(c, r) != Cell::Empty;
        return n;
    };
    for (Qt::Key key : {Qt::Key_1, Qt::Key_4, Qt::Key_8})
        QTest::keyClick(target, key, Qt::AltModifier);
    QCOMPARE(textOf(), before);
    // Shown, the first key presses its column button, which drops a disc and
    // hides the buttons, so the next keys find nothing to press; hidden, no
    // key does anything.
    QCoreApplication::processEvents();
    QCOMPARE(discs(), buttonsShown ? 1 : 0);
    // Key 1 comes first, so the single disc must lie at the bottom of column 1 and not in column 4
    // or 8.
    QCOMPARE(window->core().rules().cell(1, 8) != Cell::Empty, buttonsShown);
    // An ordinary digit still types.
    QTest::keyClick(target, Qt::Key_5);
    QVERIFY(textOf().contains('5'));
}

void LookTest::theDoubledWindowPassesTheSameChecks()
{
    // Without this the child would start a child of its own, and so on without end.
    if (qEnvironmentVariableIsSet(kDoubledChild))
        QSKIP("this is the doubled run");
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Qt reads the scale factor when the application object is created, so the doubled size needs
    // a new process and cannot be switched on in this one.
    env.insert("QT_SCALE_FACTOR", "2");
    env.insert(kDoubledChild, "1");
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    // Started with no arguments, the child runs every test of this program.
    child.start(QCoreApplication::applicationFilePath(), {});
    // Four minutes, well past the 30 seconds that waitForFinished() allows by default, as the
    // child goes through the whole set.
    QVERIFY(child.waitForFinished(240000));
    const QByteArray output = child.readAll();
    // The exit code means something only after a normal exit, so a crash is tested first. On
    // failure the child's merged output becomes the message and names the test that failed there.
    QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0, output.constData());
}

QTEST_MAIN(LookTest)
#include "tst_look.moc"
