// Figures that share a look share one drawing; each must still show its own
// colour and size after every change.
#include "app/shape.h"

#include <QImage>
#include <QtTest>

namespace {
// The colour at the middle of a figure as it paints itself now.
QColor centreOf(ShapeWidget &shape)
{
    const QImage image = shape.grab().toImage();
    return image.pixelColor(image.width() / 2, image.height() / 2);
}
} // namespace

class ShapeTest : public QObject {
    Q_OBJECT
private slots:
    void aDiscShowsEachNewColourAtOnce_data();
    void aDiscShowsEachNewColourAtOnce();
    void discsOfOneColourButOtherSizesDrawTheirOwnSize();
    void aHatchedBombDiscKeepsItsHatch();
};

void ShapeTest::aDiscShowsEachNewColourAtOnce_data()
{
    QTest::addColumn<QList<int>>("colours");
    QTest::newRow("white, then red, then white again") << QList<int>{clWhite, clRed, clWhite};
    QTest::newRow("black after red") << QList<int>{clRed, clBlack};
    QTest::newRow("a colour no disc had before") << QList<int>{clWhite, 0x00FF00};
}

void ShapeTest::aDiscShowsEachNewColourAtOnce()
{
    QFETCH(QList<int>, colours);
    QWidget board;
    auto *disc = new ShapeWidget(&board, ShapeWidget::Kind::Circle);
    disc->setGeometry(0, 0, 65, 41);
    auto *twin = new ShapeWidget(&board, ShapeWidget::Kind::Circle); // the same look, drawn from the same copy
    twin->setGeometry(56, 0, 65, 41);
    for (const int colour : colours) {
        disc->setBrushColor(colour);
        twin->setBrushColor(colour);
        QCOMPARE(centreOf(*disc), toQColor(colour));
        QCOMPARE(centreOf(*twin), toQColor(colour));
    }
    twin->setBrushColor(clBlack);
    QCOMPARE(centreOf(*twin), toQColor(clBlack));
    QCOMPARE(centreOf(*disc), toQColor(colours.last())); // a twin's change is not its own
}

void ShapeTest::discsOfOneColourButOtherSizesDrawTheirOwnSize()
{
    QWidget panel;
    auto *large = new ShapeWidget(&panel, ShapeWidget::Kind::Circle);
    large->setGeometry(0, 0, 65, 41);
    auto *small = new ShapeWidget(&panel, ShapeWidget::Kind::Circle);
    small->setGeometry(100, 0, 25, 17);
    for (ShapeWidget *disc : {large, small})
        disc->setBrushColor(clRed);
    QCOMPARE(centreOf(*large), toQColor(clRed));
    QCOMPARE(centreOf(*small), toQColor(clRed));
    // Outside the small circle, beside it: nothing of a larger one drawn there.
    const QImage image = small->grab().toImage();
    QCOMPARE(image.pixelColor(0, 0), small->palette().color(QPalette::Window));
}

void ShapeTest::aHatchedBombDiscKeepsItsHatch()
{
    QWidget group;
    auto *bomb = new ShapeWidget(&group, ShapeWidget::Kind::Ellipse);
    bomb->setGeometry(0, 0, 65, 41);
    bomb->setBrushColor(clRed);
    bomb->setBrushStyle(ShapeWidget::BrushStyle::BDiagonal);
    const QImage image = bomb->grab().toImage();
    int red = 0, clear = 0;
    for (int x = 20; x < 45; ++x) {
        const QColor c = image.pixelColor(x, 20);
        red += c == toQColor(clRed) ? 1 : 0;
        clear += c == bomb->palette().color(QPalette::Window) ? 1 : 0;
    }
    QVERIFY2(red > 0 && clear > 0, "a hatch has lines and gaps across the middle");
}

QTEST_MAIN(ShapeTest)
#include "tst_shape.moc"
