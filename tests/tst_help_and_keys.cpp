// The short help, the keys that quit and that close the options panel, and
// what the game remembers between starts.
#include "app/computer_play.h"
#include "app/help_and_keys.h"
#include "app/remembered_settings.h"
#include "support/controls_of.h"
#include "support/copies.h"
#include "support/recorders.h"
#include "support/views.h"

#include <QAction>
#include <QDialog>
#include <QShortcut>
#include <QTableWidget>
#include <QPlainTextEdit>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Searches the main window's children by object name, so it gives null until something has made
// the help window. The tests lean on that null to tell "never opened" from "opened and closed".
QDialog *helpWindow(GameWindow &window)
{
    return window.findChild<QDialog *>("HelpWindow");
}

} // namespace

// Qt Test runs each test once per row of its _data partner, with init before and cleanup after
// every run. So each row starts from a freshly built, active window, and no row sees the fields or
// dialogs another one changed.
class HelpAndKeysTest : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        window = makeCopy();
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        // Activation is only a request to the window system, hence the wait on the next line.
        // Without an active window neither the shortcuts nor QApplication::focusWidget() would
        // answer as the tests expect.
        window->activateWindow();
        QTRY_VERIFY(window->isActiveWindow());
    }
    // Destroys the window before the next init builds its own. Left to the assignment in init, the
    // new window would be made while the old one still lived.
    void cleanup() { window.reset(); }

    void theHelpOpensFromF1AndFromItsButton_data();
    void theHelpOpensFromF1AndFromItsButton();
    void theHelpTellsEachPartOfTheGame_data();
    void theHelpTellsEachPartOfTheGame();
    void theShortcutsWindowListsEveryKeyOfTheWindow_data();
    void theShortcutsWindowListsEveryKeyOfTheWindow();
    void ctrlQClosesTheWindowFromAnyField_data();
    void ctrlQClosesTheWindowFromAnyField();
    void enterInTheNicknameFieldPressesOk_data();
    void enterInTheNicknameFieldPressesOk();
    void theNicknameAndLevelComeBackOnTheNextStart_data();
    void theNicknameAndLevelComeBackOnTheNextStart();

private:
    std::unique_ptr<GameWindow> window;
    // One object for the whole run: unlike the window it is not made anew for each row.
    SeamRecorders recorders;
};

void HelpAndKeysTest::theHelpOpensFromF1AndFromItsButton_data()
{
    QTest::addColumn<bool>("byKey");
    QTest::newRow("F1") << true;
    QTest::newRow("the Help button") << false;
}

// Opens the help, closes it and opens it again by the same route, to show that the second request
// brings back the first window instead of building another.
void HelpAndKeysTest::theHelpOpensFromF1AndFromItsButton()
{
    QFETCH(bool, byKey);
    QVERIFY(!helpWindow(*window));
    // A QVERIFY that fails in here leaves only the lambda, not the test. The checks after each
    // call, on the pointer and on its visibility, are what end the test.
    const auto open = [&] {
        if (byKey)
            QTest::keyClick(window.get(), Qt::Key_F1);
        else
            QVERIFY(press(window->findChild<QPushButton *>("HelpButton")));
    };
    open();
    QDialog *help = helpWindow(*window);
    QVERIFY(help);
    QTRY_VERIFY(help->isVisible());
    QVERIFY(!help->isModal()); // the game goes on beside it
    // The window must show helpText() whole and unchanged. That lets the next test look for its
    // words in the string alone, without opening the window.
    QCOMPARE(help->findChild<QPlainTextEdit *>("HelpText")->toPlainText(), helpText());
    // Closed and asked for again: the same window comes back.
    help->close();
    // F1 and the button belong to the main window, so it has to be active again before the second
    // open().
    window->activateWindow();
    QTRY_VERIFY(window->isActiveWindow());
    open();
    QTRY_VERIFY(help->isVisible());
    // findChildren counts hidden windows too, so a second help window built on reopening would
    // give 2 here.
    QCOMPARE(window->findChildren<QDialog *>("HelpWindow").size(), 1);
    QVERIFY(recorders.boxes.boxes.empty());
}

// Each row is one topic with words that must all appear. The match is exact and minds upper and
// lower case: "Four" is not met by "four".
void HelpAndKeysTest::theHelpTellsEachPartOfTheGame_data()
{
    QTest::addColumn<QStringList>("words");
    QTest::newRow("how to drop") << QStringList{"column buttons", "Alt+1", "lowest free cell", "Four"};
    QTest::newRow("bombs") << QStringList{"three bombs", "Bombless game", "bomb disc", "OK", "Cancel"};
    QTest::newRow("points") << QStringList{"10000", "5000", "Stats"};
    QTest::newRow("chat") << QStringList{"nickname", "Enter"};
    QTest::newRow("the two roles") << QStringList{"Server Mode", "player 1", "black", "Host:", "Connect", "player 2",
                                                  "red", "moves first"};
    QTest::newRow("the computer") << QStringList{"Computer...", "who moves first"};
    QTest::newRow("keys") << QStringList{"F1", "Ctrl+Q", "Ctrl+?"};
    QTest::newRow("clicks on the board") << QStringList{"click anywhere in that column of the board"};
    QTest::newRow("the marks") << QStringList{"white dot", "gold ring", "winning line"};
    QTest::newRow("the keyboard") << QStringList{"Alt+P", "Tab to a bomb disc", "Space"};
    QTest::newRow("the hint") << QStringList{"Hint", "Alt+H", "Ctrl+H", "no hint against a person"};
    QTest::newRow("the looks") << QStringList{"high-contrast", "Ctrl+L", "square", "cross", "remembered"};
    QTest::newRow("the record") << QStringList{"statistics window", "won, drawn, lost and left"};
}

// Stops at the first word the text lacks and prints it as the failure message.
void HelpAndKeysTest::theHelpTellsEachPartOfTheGame()
{
    QFETCH(QStringList, words);
    for (const QString &word : words)
        QVERIFY2(helpText().contains(word), qPrintable(word));
}

void HelpAndKeysTest::theShortcutsWindowListsEveryKeyOfTheWindow_data()
{
    QTest::addColumn<bool>("byKey");
    QTest::newRow("Ctrl+?") << true;
    QTest::newRow("the help window's button") << false;
}

// Collects the keys in the table and the keys the window answers, then demands that each answered
// key is among the listed ones.
void HelpAndKeysTest::theShortcutsWindowListsEveryKeyOfTheWindow()
{
    QFETCH(bool, byKey);
    if (byKey) {
        QTest::keyClick(window.get(), Qt::Key_Question, Qt::ControlModifier);
    } else {
        // The Shortcuts button sits inside the help window, so that window has to exist and be
        // visible before the button can be pressed.
        QTest::keyClick(window.get(), Qt::Key_F1);
        QVERIFY(helpWindow(*window));
        QTRY_VERIFY(helpWindow(*window)->isVisible());
        QVERIFY(press(helpWindow(*window)->findChild<QPushButton *>("ShortcutsButton")));
    }
    auto *shortcuts = window->findChild<QDialog *>("ShortcutsWindow");
    QVERIFY(shortcuts);
    QTRY_VERIFY(shortcuts->isVisible());
    auto *table = shortcuts->findChild<QTableWidget *>("ShortcutsTable");

    // What the table lists, "Alt+1 ... Alt+8" as the eight keys it stands for.
    QSet<QString> listed;
    // Column 0 holds the keys, column 1 their meaning, which may not be blank. A cell can name
    // several keys parted by ", ", and each becomes its own entry. The range "Alt+1 ... Alt+8" has
    // no comma, so it comes through the split whole and is then spread into Alt+1, Alt+2 and so on
    // up to Alt+8.
    for (int row = 0; row < table->rowCount(); ++row) {
        QVERIFY(!table->item(row, 1)->text().isEmpty());
        for (const QString &key : table->item(row, 0)->text().split(", "))
            if (key == "Alt+1 ... Alt+8")
                for (int c = 1; c <= 8; ++c)
                    listed << "Alt+" + QString::number(c);
            else
                listed << key;
    }
    // Every key the window answers: its shortcuts, its actions' keys and the
    // underlined letters of the buttons a player sees (the hidden move
    // machinery is never shown).
    QStringList keys;
    // PortableText spells a key the same on every platform, as in "Ctrl+Q". The native form can
    // differ by system and language and would not match the table's text.
    for (const QShortcut *shortcut : window->findChildren<QShortcut *>())
        keys << shortcut->key().toString(QKeySequence::PortableText);
    // Many actions may have no key. Their empty text would otherwise be looked up in the table and
    // fail the test.
    for (const QAction *action : window->findChildren<QAction *>())
        if (!action->shortcut().isEmpty())
            keys << action->shortcut().toString(QKeySequence::PortableText);
    // The letter after the ampersand is the one Qt underlines: "&Play" has it at 0, so mid(1, 1)
    // gives "P" and the key is "Alt+P". A text without one gives -1 and is passed over. Dialogs
    // that are children of the window have their buttons searched as well.
    for (const QAbstractButton *button : window->findChildren<QAbstractButton *>()) {
        const int amp = button->text().indexOf('&');
        if (amp >= 0 && button->objectName() != "MoveButton")
            keys << "Alt+" + button->text().mid(amp + 1, 1).toUpper();
    }
    // The loop below would pass on an empty list. These three known keys make sure that the
    // collecting found something.
    QVERIFY(keys.contains("Alt+P") && keys.contains("Ctrl+H") && keys.contains("Ctrl+L"));
    for (const QString &key : keys)
        QVERIFY2(listed.contains(key), qPrintable(key + " is not listed"));
}

void HelpAndKeysTest::ctrlQClosesTheWindowFromAnyField_data()
{
    QTest::addColumn<QString>("focus"); // an object name, or "help" for the help window
    QTest::newRow("the window") << "mainWindow";
    QTest::newRow("the nickname field") << "NicknameField";
    QTest::newRow("the points line") << "PointsLine";
    QTest::newRow("the host field") << "HostField";
    QTest::newRow("the help window") << "help";
}

// Puts the focus on the row's target, sends Ctrl+Q there and waits for the main window to vanish.
// Closing hides it while the test's pointer still holds it, so the field can be read afterwards.
void HelpAndKeysTest::ctrlQClosesTheWindowFromAnyField()
{
    QFETCH(QString, focus);
    QWidget *target = window.get();
    // The help is a window of its own. It must be exposed and active itself, or the key would not
    // be tried from there.
    if (focus == "help") {
        QTest::keyClick(window.get(), Qt::Key_F1);
        target = helpWindow(*window);
        QVERIFY(target);
        QVERIFY(QTest::qWaitForWindowExposed(target));
        target->activateWindow();
        QTRY_VERIFY(target->isActiveWindow());
    } else if (focus != "mainWindow") {
        target = window->findChild<QWidget *>(focus);
        target->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), target);
    }
    // Only line edits have a text to compare. For the other targets the cast gives null, this
    // stays empty, and the check at the end is skipped.
    const QString before = qobject_cast<QLineEdit *>(target) ? qobject_cast<QLineEdit *>(target)->text() : QString();
    // Sent to the target and not to the main window, so a field that kept the key for itself would
    // make the test fail.
    QTest::keyClick(target, Qt::Key_Q, Qt::ControlModifier);
    QTRY_VERIFY(!window->isVisible());
    if (auto *edit = qobject_cast<QLineEdit *>(target))
        QCOMPARE(edit->text(), before); // no letter typed on the way
}

// Qt has separate key codes for the main Return key and the keypad's Enter, so handling one does
// not cover the other.
void HelpAndKeysTest::enterInTheNicknameFieldPressesOk_data()
{
    QTest::addColumn<int>("key");
    QTest::newRow("Return") << int(Qt::Key_Return);
    QTest::newRow("keypad Enter") << int(Qt::Key_Enter);
}

// Reads the effect of OK from outside: the options panel is gone and the logo has stopped
// blinking. The exact text at the end also shows that the typing replaced what the field held and
// that the key added nothing to it.
void HelpAndKeysTest::enterInTheNicknameFieldPressesOk()
{
    QFETCH(int, key);
    auto *const nicknameField = control<QLineEdit>(*window, "NicknameField");
    nicknameField->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(nicknameField));
    QTest::keyClicks(nicknameField, "Zed");
    QTest::keyClick(nicknameField, Qt::Key(key));
    QVERIFY(!shown(*window, control<CaptionPanel>(*window, "OptionsPanel")));
    QVERIFY(!control<QTimer>(*window, "LogoBlinkTimer")->isActive());
    QCOMPARE(nicknameField->text(), QStringLiteral("Zed"));
}

// The written keys are compared as a list, order included, which is why "both" names
// computer/level before nickname.
void HelpAndKeysTest::theNicknameAndLevelComeBackOnTheNextStart_data()
{
    QTest::addColumn<QString>("nickname"); // what the player leaves in the field
    QTest::addColumn<int>("level");        // the computer's level last chosen; 0: none chosen
    QTest::addColumn<QStringList>("written");
    QTest::newRow("nothing changed: nothing written") << "NickName" << 0 << QStringList{};
    QTest::newRow("a new nickname") << "Ada" << 0 << QStringList{"nickname"};
    QTest::newRow("an emptied nickname stays empty") << "" << 0 << QStringList{"nickname"};
    QTest::newRow("a level chosen") << "NickName" << 2 << QStringList{"computer/level"};
    QTest::newRow("both") << "Ada" << 6 << QStringList{"computer/level", "nickname"};
}

// Plays two starts over one settings file: the first window restores, is changed and saves, then a
// second window restores from the same file.
void HelpAndKeysTest::theNicknameAndLevelComeBackOnTheNextStart()
{
    QFETCH(QString, nickname);
    QFETCH(int, level);
    QFETCH(QStringList, written);
    QTemporaryDir dir;
    const QString file = dir.filePath("tumblegrid.conf");
    // Taken before anything is restored or chosen. Rows with level 0 expect the next start to have
    // this value; the row with 2 expects 2.
    const int startLevel = window->findChild<ComputerPlay *>()->level();
    {
        // The inner block matters: QSettings writes its pending changes to the file at the latest
        // when it is destroyed, before the file is opened again below.
        QSettings settings(file, QSettings::IniFormat);
        RememberedSettings remembered;
        // Restore comes before the change and save after it, on the same object. With nothing
        // changed between them, save must leave no key at all.
        remembered.restore(*window, settings);
        control<QLineEdit>(*window, "NicknameField")->setText(nickname);
        if (level != 0)
            window->findChild<ComputerPlay *>()->setLevel(level);
        remembered.save(*window, settings);
    }
    QSettings settings(file, QSettings::IniFormat);
    QCOMPARE(settings.allKeys(), written);

    // The next start.
    auto next = makeCopy();
    // A new object, so what the second window gets can have come only through the settings and not
    // from memory of the first start.
    RememberedSettings remembered;
    remembered.restore(*next, settings);
    QCOMPARE(control<QLineEdit>(*next, "NicknameField")->text(), nickname);
    QCOMPARE(next->findChild<ComputerPlay *>()->level(), level != 0 ? level : startLevel);
}

QTEST_MAIN(HelpAndKeysTest)
#include "tst_help_and_keys.moc"
