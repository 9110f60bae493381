// The high-contrast look: every text on the window against what lies behind
// it, the players' symbols and the marks on painted discs, and the choice
// remembered from one start to the next.
#include "app/look.h"
#include "app/remembered_settings.h"
#include "support/contrast.h"
#include "support/controls_of.h"
#include "support/copies.h"
#include "support/positions.h"
#include "support/recorders.h"

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>

namespace {

// What a control's text is drawn in, and on: a button's text on its face, an
// edit's on its base, anything else's on the nearest control that fills
// its own background (the window at the last).
struct TextColours {
    QColor text, background;
};

// The order of the cases counts: the special ones return first, and whatever is left takes its
// background from the parents.
TextColours textColours(const QWidget *w)
{
    // A check box is also a QAbstractButton, but its caption is drawn on what lies behind it and
    // not on a button face. It is left out here and falls through to the search below.
    if (qobject_cast<const QAbstractButton *>(w) && !qobject_cast<const QCheckBox *>(w))
        return {w->palette().color(QPalette::ButtonText), w->palette().color(QPalette::Button)};
    if (qobject_cast<const QLineEdit *>(w) || qobject_cast<const QPlainTextEdit *>(w))
        return {w->palette().color(QPalette::Text), w->palette().color(QPalette::Base)};
    // Begins with the control itself, so a label that fills its own background is measured against
    // that. A label that doesn't, inside a panel that does, gets the panel's Window colour. The
    // walk ends at a widget without a parent even if it fills nothing.
    const QWidget *behind = w;
    while (behind->parentWidget() && !behind->autoFillBackground())
        behind = behind->parentWidget();
    return {w->palette().color(QPalette::WindowText), behind->palette().color(QPalette::Window)};
}

// Edits count even when empty, since text can be typed or logged into them later. Kinds of widget
// not named here count as having no text.
bool hasText(const QWidget *w)
{
    if (auto *label = qobject_cast<const QLabel *>(w))
        return !label->text().isEmpty();
    if (auto *button = qobject_cast<const QAbstractButton *>(w))
        return !button->text().isEmpty();
    if (auto *group = qobject_cast<const QGroupBox *>(w))
        return !group->title().isEmpty();
    if (auto *panel = qobject_cast<const CaptionPanel *>(w))
        return !panel->caption().isEmpty();
    return qobject_cast<const QLineEdit *>(w) || qobject_cast<const QPlainTextEdit *>(w);
}

// "name: ratio" for every text of the window under 4.5:1.
QStringList textsUnder45(const GameWindow &window)
{
    QStringList under;
    for (const QWidget *w : window.findChildren<QWidget *>()) {
        // Child dialogs are windows of their own and are left out. So are widgets without an
        // object name, which the result could not name.
        if (w->window() != &window || !hasText(w) || w->objectName().isEmpty())
            continue;
        const TextColours c = textColours(w);
        const double ratio = contrast(c.text, c.background);
        // A ratio of exactly 4.5 passes. The two decimals are for the message only; the comparison
        // uses the full value.
        if (ratio < 4.5)
            under << QStringLiteral("%1: %2").arg(w->objectName()).arg(ratio, 0, 'f', 2);
    }
    return under;
}

// Goes through the menu action as a player would. trigger() flips a checkable action, so it is
// called only when the state differs: asking twice for the same look must not switch it back.
void setLook(GameWindow &window, Look look)
{
    QAction *action = window.findChild<QAction *>("HighContrastAction");
    if (action->isChecked() != (look == Look::HighContrast))
        action->trigger();
}

// The pixels of a painted disc that are light, as a mask.
QImage lightPixels(ShapeWidget *disc)
{
    // grab() paints the widget into a picture. The mask takes its size from that picture and not
    // from the widget, as on a scaled display the picture has more pixels.
    const QImage painted = disc->grab().toImage();
    // One bit for each pixel. A new QImage has undefined contents, so the loops set every pixel,
    // the dark ones to 0 too.
    QImage mask(painted.size(), QImage::Format_Mono);
    for (int y = 0; y < painted.height(); ++y)
        for (int x = 0; x < painted.width(); ++x)
            mask.setPixel(x, y, luminance(painted.pixelColor(x, y)) > 0.5 ? 1 : 0);
    return mask;
}

// Walks the size of the first picture, so both must be equally large. Each comparison adds 0 or 1
// to the count.
int differingPixels(const QImage &a, const QImage &b)
{
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            n += a.pixel(x, y) != b.pixel(x, y);
    return n;
}

} // namespace

// Every test gets a new window in the look it is built with. Most then switch it through setLook
// and compare the result with a second window or with an earlier picture of the same disc.
class HighContrastTest : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        window = makeCopy();
        window->show();
        // Waits until the window is really on the screen, so that the keys and the painting below
        // work on a window that is shown.
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    }
    void cleanup() { window.reset(); }

    void everyTextStandsOutAtLeast45To1InTheHighContrastLook();
    void theStandardLookComesBackAsItWasBuilt();
    void thePlayersDiscsDifferBySymbolAndTheMarksStillShow_data();
    void thePlayersDiscsDifferBySymbolAndTheMarksStillShow();
    void theLookIsRememberedFromOneStartToTheNext_data();
    void theLookIsRememberedFromOneStartToTheNext();

private:
    std::unique_ptr<GameWindow> window;
    SeamRecorders recorders;
};

// Measures the same window before and after the switch. The first measurement must find at least
// one weak text, which proves that the check can fail at all.
void HighContrastTest::everyTextStandsOutAtLeast45To1InTheHighContrastLook()
{
    // The standard look falls short (red on blue), which is why the other exists.
    QVERIFY(!textsUnder45(*window).isEmpty());
    // Uses the key itself, so this test also covers the shortcut; the others switch through the
    // action.
    QTest::keyClick(window.get(), Qt::Key_L, Qt::ControlModifier);
    QCOMPARE(window->findChild<LookChooser *>()->look(), Look::HighContrast);
    QCOMPARE(textsUnder45(*window), QStringList{});
}

// Switches one window there and back and holds it against another that was never switched, widget
// by widget. The expected colours are thus those of the build and are not repeated here.
void HighContrastTest::theStandardLookComesBackAsItWasBuilt()
{
    auto fresh = makeCopy();
    setLook(*window, Look::HighContrast);
    setLook(*window, Look::Standard);
    for (const QWidget *w : fresh->findChildren<QWidget *>()) {
        // Widgets are paired by name, so nameless ones cannot be matched. Names beginning with
        // "qt_" belong to Qt's own inner widgets, and other windows are not compared.
        if (w->objectName().isEmpty() || w->objectName().startsWith("qt_") || w->window() != fresh.get())
            continue;
        const QWidget *same = window->findChild<QWidget *>(w->objectName());
        QVERIFY2(same, qPrintable(w->objectName()));
        for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Window, QPalette::ButtonText, QPalette::Text, QPalette::Base})
            QVERIFY2(same->palette().color(role) == w->palette().color(role), qPrintable(w->objectName()));
        // Shapes have a pen colour and player symbols besides their palette, so these need checks
        // of their own. The casts rely on both windows being built alike: the same name stands for
        // the same type.
        if (auto *shape = qobject_cast<const ShapeWidget *>(w)) {
            QCOMPARE(static_cast<const ShapeWidget *>(same)->penColor(), shape->penColor());
            QVERIFY(!static_cast<const ShapeWidget *>(same)->playerSymbols());
        }
    }
}

void HighContrastTest::thePlayersDiscsDifferBySymbolAndTheMarksStillShow_data()
{
    QTest::addColumn<QString>("mark"); // "none", "dot" or "ring" on both discs
    QTest::newRow("plain discs") << "none";
    QTest::newRow("the last-move dot") << "dot";
    QTest::newRow("the winning ring") << "ring";
}

// Compares the discs by light and dark alone, as someone who cannot tell the colours apart would
// see them.
void HighContrastTest::thePlayersDiscsDifferBySymbolAndTheMarksStillShow()
{
    QFETCH(QString, mark);
    setLook(*window, Look::HighContrast);
    // Row 8 is the bottom one. The discs lie side by side in columns 1 and 2, one for each player.
    placeCell(window->core(), 1, 8, '1');
    placeCell(window->core(), 2, 8, '2');
    ShapeWidget *black = disc(*window, 1, 8), *red = disc(*window, 2, 8);
    // Taken before any mark is set, as the measure for what a mark changes.
    const QImage blackPlain = lightPixels(black), redPlain = lightPixels(red);
    // Sets both marks on both discs, one of them or neither to true, so that the row's mark is the
    // only one showing.
    for (ShapeWidget *d : {black, red}) {
        d->setLastMoveMark(mark == "dot");
        d->setWinMark(mark == "ring");
    }
    const QImage blackShown = lightPixels(black), redShown = lightPixels(red);
    // Told apart without colour: the light pixels alone differ clearly.
    QVERIFY2(differingPixels(blackShown, redShown) > 30, qPrintable(QString::number(differingPixels(blackShown, redShown))));
    // And a mark changes what shows on either disc.
    if (mark != "none") {
        // Each disc is held against its own unmarked picture. Without a mark the two would be the
        // same, which is why the row "none" skips this.
        QVERIFY(differingPixels(blackShown, blackPlain) > 10);
        QVERIFY(differingPixels(redShown, redPlain) > 10);
    }
}

void HighContrastTest::theLookIsRememberedFromOneStartToTheNext_data()
{
    QTest::addColumn<QStringList>("chosen"); // the looks chosen in turn
    QTest::addColumn<bool>("highContrastNext");
    QTest::addColumn<QStringList>("written");
    QTest::newRow("never chosen: the standard look, nothing written") << QStringList{} << false << QStringList{};
    QTest::newRow("high contrast") << QStringList{"high"} << true << QStringList{"look"};
    QTest::newRow("high contrast and back: nothing written") << QStringList{"high", "standard"} << false << QStringList{};
}

// One start chooses looks and saves, the next restores from the same file. The standard look is
// stored as the absence of a key, so going there and back must leave the file without any.
void HighContrastTest::theLookIsRememberedFromOneStartToTheNext()
{
    QFETCH(QStringList, chosen);
    QFETCH(bool, highContrastNext);
    QFETCH(QStringList, written);
    QTemporaryDir dir;
    const QString file = dir.filePath("tumblegrid.conf");
    {
        // Destroyed at the end of the block, which writes what is pending to the file before it is
        // read again.
        QSettings settings(file, QSettings::IniFormat);
        RememberedSettings remembered;
        remembered.restore(*window, settings);
        for (const QString &look : chosen)
            setLook(*window, look == "high" ? Look::HighContrast : Look::Standard);
        remembered.save(*window, settings);
    }
    QSettings settings(file, QSettings::IniFormat);
    QCOMPARE(settings.allKeys(), written);
    auto next = makeCopy();
    // A temporary that has seen nothing of the first start: only the settings can carry the look
    // over.
    RememberedSettings().restore(*next, settings);
    // Three things must agree after the restore: the action's tick, the chooser's look and the
    // window's real background. The last is black exactly when high contrast is expected, so a
    // look that was noted but not applied fails.
    QCOMPARE(next->findChild<QAction *>("HighContrastAction")->isChecked(), highContrastNext);
    QCOMPARE(next->findChild<LookChooser *>()->look(), highContrastNext ? Look::HighContrast : Look::Standard);
    QCOMPARE(next->palette().color(QPalette::Window) == QColor(Qt::black), highContrastNext);
}

QTEST_MAIN(HighContrastTest)
#include "tst_high_contrast.moc"
