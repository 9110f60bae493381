// The window's layout grows and shrinks with the window, in proportion, and
// nothing of it is cut off: at the normal size, maximised on a large screen,
// and back again.
#include "app/scaled_layout.h"
#include "game/disc_grid.h"
#include "support/controls_of.h"
#include "support/copies.h"
#include "support/recorders.h"

#include <QDir>
#include <QImage>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>

namespace {

constexpr char kBigScreenChild[] = "TUMBLEGRID_SCALING_BIG_SCREEN";
const QColor kNavy(0, 0, 0xA0);

// Where a test saves what it painted, when asked to.
void keepPicture(const QImage &image, const QString &name)
{
    const QString dir = qEnvironmentVariable("TUMBLEGRID_SCREENSHOTS");
    if (!dir.isEmpty() && QDir().mkpath(dir))
        image.save(QDir(dir).filePath(name));
}

// The width of the white run through a disc's middle, as painted.
int paintedDiscWidth(const QImage &image, const QRect &disc)
{
    const int y = disc.center().y();
    int widest = 0, run = 0;
    for (int x = disc.left(); x <= disc.right() && x < image.width(); ++x) {
        run = image.pixelColor(x, y) == QColor(Qt::white) ? run + 1 : 0;
        widest = qMax(widest, run);
    }
    return widest;
}

QRect inWindow(const QWidget *w, const QWidget *window)
{
    return QRect(w->mapTo(window, QPoint(0, 0)), w->size());
}

// Every shown control lies wholly inside its parent, and the groups' and
// panels' inside the window.
void verifyNothingClipped(GameWindow &window)
{
    for (QWidget *w : window.findChildren<QWidget *>()) {
        if (w->objectName().isEmpty() || w->objectName().startsWith("qt_") || !w->isVisibleTo(&window))
            continue;
        QWidget *parent = w->parentWidget();
        QVERIFY2(parent->rect().contains(w->geometry()),
                 qPrintable(QString("%1 at %2,%3 %4x%5 is cut off by %6 (%7x%8)")
                                .arg(w->objectName())
                                .arg(w->x()).arg(w->y()).arg(w->width()).arg(w->height())
                                .arg(parent->objectName()).arg(parent->width()).arg(parent->height())));
    }
}

} // namespace

class ScalingTest : public QObject {
    Q_OBJECT

private slots:
    void theLayoutScalesInProportionWithNothingCutOff_data();
    void theLayoutScalesInProportionWithNothingCutOff();
    void atTheLayoutsOwnExtentControlsSitAtTheirTableGeometry();
    void goingBackToTheNormalSizeRestoresTheNormalLayout();
    void theRightPanelIsPaintedWholeAtTheNormalSize();
    void theMaximisedWindowShowsTheBoardAtLeastTwiceItsNormalSize();
};

void ScalingTest::theLayoutScalesInProportionWithNothingCutOff_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("captionsWhole");
    QTest::newRow("the normal size") << QSize(629, 432) << true;
    QTest::newRow("maximised on 1280x1024") << QSize(1276, 1020) << true;
    QTest::newRow("a wide screen") << QSize(1920, 1050) << true;
    QTest::newRow("wider only: the height decides") << QSize(1000, 432) << true;
    QTest::newRow("taller only: the width decides") << QSize(633, 900) << true;
    // The check boxes' ticks keep the toolkit's size, so below the normal
    // size a caption would lose a letter: the window goes no smaller.
    QTest::newRow("smaller than normal: the normal size") << QSize(480, 330) << true;
    QTest::newRow("far smaller: the normal size") << QSize(400, 300) << true;
}

void ScalingTest::theLayoutScalesInProportionWithNothingCutOff()
{
    QFETCH(QSize, size);
    QFETCH(bool, captionsWhole);
    SeamRecorders rec;
    auto window = makeCopy();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    window->resize(size);
    size = size.expandedTo(QSize(629, 432)); // the smallest the window goes
    QTRY_COMPARE(window->size(), size);
    auto *layout = window->findChild<ScaledLayout *>();
    QVERIFY(layout);
    const double factor = qMin(size.width() / 633.0, size.height() / 432.0);
    QCOMPARE(layout->baseSize(), QSize(633, 432)); // the right panel ends at 633
    QVERIFY(std::abs(layout->scale() - factor) < 1e-9);

    verifyNothingClipped(*window);
    // The board: each disc and each step between discs in proportion.
    const QRect first = disc(*window, 1, 1)->geometry(), last = disc(*window, 8, 8)->geometry();
    QVERIFY(std::abs(first.width() - 65 * factor) <= 1);
    QVERIFY(std::abs(first.height() - 41 * factor) <= 1);
    QVERIFY(std::abs((last.left() - first.left()) - 392 * factor) <= 1);
    QVERIFY(std::abs((last.top() - first.top()) - 336 * factor) <= 1);
    // The right panel keeps its place beside the board.
    QVERIFY(std::abs((control<GlyphButton>(*window, "ConnectButton")->x() - first.left()) - 464 * factor) <= 1);
    QVERIFY(std::abs(control<QGroupBox>(*window, "StatusGroup")->height() - 201 * factor) <= 1);
    // Centred: the spare room is shared on both sides.
    auto *const pointsLine = control<TextBox>(*window, "PointsLine");
    const int spareLeft = pointsLine->x(), spareRight = window->width() - (control<GlyphButton>(*window, "ConnectButton")->geometry().right() + 1);
    QVERIFY2(std::abs(spareLeft - spareRight) <= 1, qPrintable(QString("%1 left, %2 right").arg(spareLeft).arg(spareRight)));
    // The layout ends 7 pixels below the board at the normal size.
    const double spareTop = pointsLine->y(), spareBottom = window->height() - (last.bottom() + 1) - 7 * factor;
    QVERIFY(std::abs(spareTop - spareBottom) <= 1.5);
    // Fonts keep their faces and grow with the rest.
    const auto pixels = [&](int base) { return qMax(1, int(std::lround(base * factor))); };
    QCOMPARE(pointsLine->font().pixelSize(), pixels(11));
    QCOMPARE(control<QLabel>(*window, "NicknameLabel")->font().pixelSize(), pixels(12));
    QCOMPARE(control<QLabel>(*window, "LogoLetterT")->font().pixelSize(), pixels(32));
    QCOMPARE(control<QLabel>(*window, "PlayerNumberLabel")->font().pixelSize(), pixels(11)); // from its group's font
    QCOMPARE(pointsLine->font().family(), control<TextBox>(*makeCopy(), "PointsLine")->font().family());
    QVERIFY(control<QLabel>(*window, "LogoLetterT")->font().bold());
    QCOMPARE(control<GlyphButton>(*window, "ColumnButton1")->iconSize(), QSize(pixels(16), pixels(16)));
    // Captions still show whole.
    if (!captionsWhole)
        return;
    for (QWidget *w : {control<QWidget>(*window, "PlayerNumberLabel"), control<QWidget>(*window, "ServerModeBox"),
                       control<QWidget>(*window, "SoundBox"), control<QWidget>(*window, "BomblessBox"),
                       control<QWidget>(*window, "NicknameLabel")})
        QVERIFY2(w->sizeHint().width() <= w->width(), qPrintable(w->objectName()));
}

void ScalingTest::atTheLayoutsOwnExtentControlsSitAtTheirTableGeometry()
{
    auto window = makeCopy();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    window->resize(633, 432);
    QTRY_COMPARE(window->width(), 633);
    QCOMPARE(control<GlyphButton>(*window, "ConnectButton")->geometry(), QRect(464, 16, 169, 89));
    QCOMPARE(control<QGroupBox>(*window, "StatusGroup")->geometry(), QRect(464, 224, 169, 201));
    QCOMPARE(disc(*window, 8, 8)->geometry(), QRect(392, 384, 65, 41));
    QCOMPARE(control<QLineEdit>(*window, "HostField")->geometry(), QRect(32, 144, 129, 21));
    QCOMPARE(control<CaptionPanel>(*window, "OptionsPanel")->geometry(), QRect(104, 144, 265, 185));
    QCOMPARE(control<TextBox>(*window, "PointsLine")->font().pixelSize(), 11);
}

void ScalingTest::goingBackToTheNormalSizeRestoresTheNormalLayout()
{
    auto fresh = makeCopy();
    fresh->show();
    QVERIFY(QTest::qWaitForWindowExposed(fresh.get()));
    auto window = makeCopy();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    // Up and down in odd steps: each size is laid out from the tables, not
    // from the last size, so no rounding piles up.
    for (const QSize size : {QSize(1276, 1020), QSize(701, 499), QSize(1003, 777), QSize(629, 432)}) {
        window->resize(size);
        QTRY_COMPARE(window->size(), size);
    }
    for (QWidget *w : fresh->findChildren<QWidget *>()) {
        if (w->objectName().isEmpty() || w->objectName().startsWith("qt_"))
            continue;
        auto *same = window->findChild<QWidget *>(w->objectName());
        QVERIFY(same);
        QCOMPARE(same->geometry(), w->geometry());
        QCOMPARE(same->font().pixelSize(), w->font().pixelSize());
    }
}

void ScalingTest::theRightPanelIsPaintedWholeAtTheNormalSize()
{
    SeamRecorders rec;
    auto window = makeCopy();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    QCOMPARE(window->size(), QSize(629, 432));
    const QImage image = window->grab().toImage();
    keepPicture(image, "normal-629x432.png");
    const qreal ratio = image.devicePixelRatio();
    // The Status frame's right-hand line, the Connect button's and the
    // "Sound" caption all lie on the painted window.
    const QRect status = control<QGroupBox>(*window, "StatusGroup")->geometry();
    const int frameX = int((status.right() - 1) * ratio);
    QVERIFY(frameX < image.width());
    int lit = 0;
    for (int y = status.top() + 20; y < status.bottom() - 20; ++y)
        lit += image.pixelColor(frameX, int(y * ratio)) != kNavy;
    QVERIFY2(lit > status.height() / 2, "the Status frame's right edge is not painted");
    QVERIFY(control<GlyphButton>(*window, "ConnectButton")->geometry().right() < window->width());
    QVERIFY(inWindow(control<QCheckBox>(*window, "SoundBox"), window.get()).right() < window->width());
    verifyNothingClipped(*window);
}

void ScalingTest::theMaximisedWindowShowsTheBoardAtLeastTwiceItsNormalSize()
{
    if (!qEnvironmentVariableIsSet(kBigScreenChild)) {
        // The screen comes with the platform, so a child runs this on a
        // 1280x1024 offscreen screen.
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QFile config(dir.filePath("screen.json"));
        QVERIFY(config.open(QIODevice::WriteOnly));
        config.write(R"({"screens":[{"name":"big","x":0,"y":0,"width":1280,"height":1024,)"
                     R"("logicalDpi":96,"logicalBaseDpi":96,"dpr":1}]})");
        config.close();
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen:configfile=" + config.fileName());
        env.insert(kBigScreenChild, "1");
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(), {"theMaximisedWindowShowsTheBoardAtLeastTwiceItsNormalSize"});
        QVERIFY(child.waitForFinished(60000));
        const QByteArray output = child.readAll();
        QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0, output.constData());
        return;
    }
    QCOMPARE(QGuiApplication::primaryScreen()->size(), QSize(1280, 1024));
    SeamRecorders rec;
    auto normal = makeCopy();
    normal->show();
    QVERIFY(QTest::qWaitForWindowExposed(normal.get()));
    const QImage small = normal->grab().toImage();
    const int normalDisc = paintedDiscWidth(small, disc(*normal, 4, 8)->geometry());
    QVERIFY2(normalDisc >= 35, qPrintable(QString::number(normalDisc))); // 41 across, less its outline

    auto window = makeCopy();
    window->showMaximized(); // as the program opens
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    QTRY_VERIFY(window->width() > 1200 && window->height() > 1000);
    const QImage big = window->grab().toImage();
    keepPicture(big, "maximised-1280x1024.png");
    QCOMPARE(big.devicePixelRatio(), 1.0);
    const int bigDisc = paintedDiscWidth(big, disc(*window, 4, 8)->geometry());
    QVERIFY2(bigDisc >= 2 * normalDisc, qPrintable(QString("%1 against %2").arg(bigDisc).arg(normalDisc)));
    // The whole board, twice as wide and high as the normal one.
    const QRect board = disc(*window, 1, 1)->geometry().united(disc(*window, 8, 8)->geometry());
    QVERIFY(board.width() >= 2 * 457 && board.height() >= 2 * 377);
    QCOMPARE(big.pixelColor(disc(*window, 8, 1)->geometry().center()), QColor(Qt::white));
    // The window's corners stay the window's blue, the board in the middle.
    QCOMPARE(big.pixelColor(2, big.height() - 3), kNavy);
    QVERIFY(board.top() > 40 && window->height() - board.bottom() > 40);
    verifyNothingClipped(*window);
}

QTEST_MAIN(ScalingTest)
#include "tst_scaling.moc"
