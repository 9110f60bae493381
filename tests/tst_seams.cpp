// The production paths of the message-box and conversion seams, and the
// toolkit-style integer conversion itself.
#include "app/widget_seams.h"
#include "seams/convert.h"
#include "seams/message_box.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

namespace {
// Closes the next modal box once it is up, noting what it showed.
struct BoxCloser {
    // Copies of what the box showed, still readable after the box itself is gone.
    QString text, title;
    int buttons = 0;
    bool modal = false;
    void arm()
    {
        // Arm before opening the box, because opening it blocks the caller. The timer then fires
        // inside the box's own event loop. It captures this, so the closer has to outlive the box.
        QTimer::singleShot(0, [this] { poll(); });
    }
    // Looks again every 10 ms until the active modal widget is a message box. The cast gives null
    // both when there is no modal widget and when it is of another kind.
    void poll()
    {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box) {
            QTimer::singleShot(10, [this] { poll(); });
            return;
        }
        // Everything is read before the click, since the click ends the box and lets the blocked
        // caller carry on.
        text = box->text();
        title = box->windowTitle();
        buttons = int(box->buttons().size());
        modal = box->isModal();
        box->button(QMessageBox::Ok)->click();
    }
};
} // namespace

// Runs the seams with real widgets instead of recorders. An armed BoxCloser notes and dismisses
// the box while the call under test is blocked, and the checks follow once that call returns. The
// conversion rows need no box.
class SeamsTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs this once before the other slots, which rely on the handlers installed here.
    void initTestCase() { installWidgetSeams(); }
    void theRealBoxIsModalWithItsTextTitleAndButtons_data();
    void theRealBoxIsModalWithItsTextTitleAndButtons();
    void aFailedConversionEndsTheHandlerWithTheStandardBox();
    void parseIntegerAcceptsWhatTheToolkitAccepts_data();
    void parseIntegerAcceptsWhatTheToolkitAccepts();
};

void SeamsTest::theRealBoxIsModalWithItsTextTitleAndButtons_data()
{
    // Holds a seams::Buttons value as an int, cast back when the box is shown.
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("buttons");
    QTest::newRow("game box, OK") << int(seams::Buttons::Ok) << 1;
    QTest::newRow("component box, OK and Cancel") << int(seams::Buttons::OkCancel) << 2;
}

void SeamsTest::theRealBoxIsModalWithItsTextTitleAndButtons()
{
    QFETCH(int, kind);
    QFETCH(int, buttons);
    BoxCloser closer;
    closer.arm();
    // Returns only after the closer has clicked OK, so its fields are filled by the next line.
    seams::showMessage(QStringLiteral("<b>not bold</b>"), QStringLiteral("Title"), seams::Buttons(kind));
    QCOMPARE(closer.text, QStringLiteral("<b>not bold</b>"));
    QCOMPARE(closer.title, QStringLiteral("Title"));
    QCOMPARE(closer.buttons, buttons);
    QVERIFY(closer.modal);
}

void SeamsTest::aFailedConversionEndsTheHandlerWithTheStandardBox()
{
    // The failure box takes its title from the application name, so a known one is set first.
    QApplication::setApplicationName(QStringLiteral("Tumblegrid"));
    BoxCloser closer;
    closer.arm();
    bool reachedTheEnd = false;
    // The throw leaves the lambda before its last line. guardHandler catches it, shows the text in
    // a box and returns normally, so the test can go on.
    seams::guardHandler([&] {
        if (!parseInteger(QStringLiteral("x")))
            throw ConversionError(notAnIntegerText(QStringLiteral("x")));
        reachedTheEnd = true;
    });
    QVERIFY(!reachedTheEnd);
    QCOMPARE(closer.text, QStringLiteral("'x' is not a valid integer value"));
    QCOMPARE(closer.title, QStringLiteral("Tumblegrid"));
}

void SeamsTest::parseIntegerAcceptsWhatTheToolkitAccepts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<int>("value");
    QTest::newRow("digit") << "7" << true << 7;
    QTest::newRow("zero") << "0" << true << 0;
    QTest::newRow("signed") << "-42" << true << -42;
    QTest::newRow("leading blanks") << "  12" << true << 12;
    // Hexadecimal digits count as 1 * 16 + 15 = 31, whichever prefix is used.
    QTest::newRow("hex") << "$1F" << true << 31;
    QTest::newRow("hex with 0x") << "0x1F" << true << 31;
    QTest::newRow("hex with 0X, lower-case digits") << "0X1f" << true << 31;
    QTest::newRow("signed hex with 0x") << "-0x10" << true << -16;
    QTest::newRow("0x without digits") << "0x" << false << 0;
    QTest::newRow("0x with a digit beyond f") << "0x1G" << false << 0;
    QTest::newRow("largest") << "2147483647" << true << 2147483647;
    // Written as a subtraction because 2147483648 does not fit an int literal.
    QTest::newRow("smallest") << "-2147483648" << true << int(-2147483647 - 1);
    QTest::newRow("empty") << "" << false << 0;
    QTest::newRow("blank") << " " << false << 0;
    QTest::newRow("letter") << "W" << false << 0;
    QTest::newRow("sign alone") << "+" << false << 0;
    // Blanks are accepted in front of the number but not behind it.
    QTest::newRow("trailing blank") << "3 " << false << 0;
    // One more than the largest int is refused, not wrapped.
    QTest::newRow("too large") << "2147483648" << false << 0;
    // An Arabic-Indic three: a digit to Unicode, but just 0 to 9 count here.
    QTest::newRow("unicode digit") << QString::fromUtf8("\u0663") << false << 0;
}

void SeamsTest::parseIntegerAcceptsWhatTheToolkitAccepts()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QFETCH(int, value);
    const std::optional<int> parsed = parseInteger(text);
    // Checked first, so the value is read only when there is one.
    QCOMPARE(parsed.has_value(), valid);
    if (valid) {
        QCOMPARE(*parsed, value);
        return;
    }
    // The refused text is quoted unchanged, so empty input gives two quotes with nothing between
    // them.
    QCOMPARE(notAnIntegerText(text), QStringLiteral("'%1' is not a valid integer value").arg(text));
}

QTEST_MAIN(SeamsTest)
#include "tst_seams.moc"
