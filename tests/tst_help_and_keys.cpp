// The short help, the keys that quit and that close the options panel, and
// what the game remembers between starts.
#include "app/computer_play.h"
#include "app/help_and_keys.h"
#include "app/remembered_settings.h"
#include "support/controls_of.h"
#include "support/copies.h"
#include "support/recorders.h"
#include "support/views.h"

#include <QDialog>
#include <QPlainTextEdit>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

namespace {

QDialog *helpWindow(GameWindow &form)
{
    return form.findChild<QDialog *>("HelpWindow");
}

} // namespace

class HelpAndKeysTest : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        form = makeCopy();
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        form->activateWindow();
        QTRY_VERIFY(form->isActiveWindow());
    }
    void cleanup() { form.reset(); }

    void theHelpOpensFromF1AndFromItsButton_data();
    void theHelpOpensFromF1AndFromItsButton();
    void theHelpTellsEachPartOfTheGame_data();
    void theHelpTellsEachPartOfTheGame();
    void ctrlQClosesTheWindowFromAnyField_data();
    void ctrlQClosesTheWindowFromAnyField();
    void enterInTheNicknameFieldPressesOk_data();
    void enterInTheNicknameFieldPressesOk();
    void theNicknameAndLevelComeBackOnTheNextStart_data();
    void theNicknameAndLevelComeBackOnTheNextStart();

private:
    std::unique_ptr<GameWindow> form;
    SeamRecorders recorders;
};

void HelpAndKeysTest::theHelpOpensFromF1AndFromItsButton_data()
{
    QTest::addColumn<bool>("byKey");
    QTest::newRow("F1") << true;
    QTest::newRow("the Help button") << false;
}

void HelpAndKeysTest::theHelpOpensFromF1AndFromItsButton()
{
    QFETCH(bool, byKey);
    QVERIFY(!helpWindow(*form));
    const auto open = [&] {
        if (byKey)
            QTest::keyClick(form.get(), Qt::Key_F1);
        else
            QVERIFY(press(form->findChild<QPushButton *>("HelpButton")));
    };
    open();
    QDialog *help = helpWindow(*form);
    QVERIFY(help);
    QTRY_VERIFY(help->isVisible());
    QVERIFY(!help->isModal()); // the game goes on beside it
    QCOMPARE(help->findChild<QPlainTextEdit *>("HelpText")->toPlainText(), helpText());
    // Closed and asked for again: the same window comes back.
    help->close();
    form->activateWindow();
    QTRY_VERIFY(form->isActiveWindow());
    open();
    QTRY_VERIFY(help->isVisible());
    QCOMPARE(form->findChildren<QDialog *>("HelpWindow").size(), 1);
    QVERIFY(recorders.boxes.boxes.empty());
}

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
    QTest::newRow("keys") << QStringList{"F1", "Ctrl+Q"};
}

void HelpAndKeysTest::theHelpTellsEachPartOfTheGame()
{
    QFETCH(QStringList, words);
    for (const QString &word : words)
        QVERIFY2(helpText().contains(word), qPrintable(word));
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

void HelpAndKeysTest::ctrlQClosesTheWindowFromAnyField()
{
    QFETCH(QString, focus);
    QWidget *target = form.get();
    if (focus == "help") {
        QTest::keyClick(form.get(), Qt::Key_F1);
        target = helpWindow(*form);
        QVERIFY(target);
        QVERIFY(QTest::qWaitForWindowExposed(target));
        target->activateWindow();
        QTRY_VERIFY(target->isActiveWindow());
    } else if (focus != "mainWindow") {
        target = form->findChild<QWidget *>(focus);
        target->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), target);
    }
    const QString before = qobject_cast<QLineEdit *>(target) ? qobject_cast<QLineEdit *>(target)->text() : QString();
    QTest::keyClick(target, Qt::Key_Q, Qt::ControlModifier);
    QTRY_VERIFY(!form->isVisible());
    if (auto *edit = qobject_cast<QLineEdit *>(target))
        QCOMPARE(edit->text(), before); // no letter typed on the way
}

void HelpAndKeysTest::enterInTheNicknameFieldPressesOk_data()
{
    QTest::addColumn<int>("key");
    QTest::newRow("Return") << int(Qt::Key_Return);
    QTest::newRow("keypad Enter") << int(Qt::Key_Enter);
}

void HelpAndKeysTest::enterInTheNicknameFieldPressesOk()
{
    QFETCH(int, key);
    auto *const nicknameField = control<QLineEdit>(*form, "NicknameField");
    nicknameField->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(nicknameField));
    QTest::keyClicks(nicknameField, "Zed");
    QTest::keyClick(nicknameField, Qt::Key(key));
    QVERIFY(!shown(*form, control<TPanel>(*form, "OptionsPanel")));
    QVERIFY(!control<QTimer>(*form, "LogoBlinkTimer")->isActive());
    QCOMPARE(nicknameField->text(), QStringLiteral("Zed"));
}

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

void HelpAndKeysTest::theNicknameAndLevelComeBackOnTheNextStart()
{
    QFETCH(QString, nickname);
    QFETCH(int, level);
    QFETCH(QStringList, written);
    QTemporaryDir dir;
    const QString file = dir.filePath("tumblegrid.conf");
    const int startLevel = form->findChild<ComputerPlay *>()->level();
    {
        QSettings settings(file, QSettings::IniFormat);
        RememberedSettings remembered;
        remembered.restore(*form, settings);
        control<QLineEdit>(*form, "NicknameField")->setText(nickname);
        if (level != 0)
            form->findChild<ComputerPlay *>()->setLevel(level);
        remembered.save(*form, settings);
    }
    QSettings settings(file, QSettings::IniFormat);
    QCOMPARE(settings.allKeys(), written);

    // The next start.
    auto next = makeCopy();
    RememberedSettings remembered;
    remembered.restore(*next, settings);
    QCOMPARE(control<QLineEdit>(*next, "NicknameField")->text(), nickname);
    QCOMPARE(next->findChild<ComputerPlay *>()->level(), level != 0 ? level : startLevel);
}

QTEST_MAIN(HelpAndKeysTest)
#include "tst_help_and_keys.moc"
