/*
 * Gives the window its help: a Help button, three shortcuts, and two dialogs with the rules of
 * play and the list of keys. installHelpAndKeys makes the button and shortcuts at start-up, while
 * each dialog is built when first asked for and is then shown again by showKept. The words come
 * from helpText and keyUses, which are plain text: changing a key there does not change what the
 * key does. The window's LookChooser must exist by the time the help first opens; the window's
 * constructor makes it before calling installHelpAndKeys.
 */
#include "app/help_and_keys.h"

#include "app/game_window.h"
#include "app/look.h"

#include <QAction>
#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeySequence>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QTableWidget>
#include <QVBoxLayout>

#include <functional>

namespace {

// Declared ahead of its body because a button in the help, defined first, opens it.
void showShortcuts(GameWindow &window);

// A window of the game's own, made by `build` the first time and kept for the
// next; it does not stand in the way of play.
void showKept(GameWindow &window, const QString &name, const QString &title, const std::function<void(QDialog *)> &build)
{
    // The object name is the key to the kept dialog, so two dialogs need different names: with a
    // shared one, the second request would bring up the first dialog. Only direct children of the
    // window are searched.
    auto *dialog = window.findChild<QDialog *>(name, Qt::FindDirectChildrenOnly);
    if (!dialog) {
        // The window owns the dialog. Closing it merely hides it, as delete-on-close is not set,
        // so the next call finds it again with its scroll position and size. The title and build
        // count only on this first call; text that changes later would not reach a dialog already
        // built.
        dialog = new QDialog(&window);
        dialog->setObjectName(name);
        dialog->setWindowTitle(title);
        build(dialog);
    }
    // For a dialog that is already open show does nothing; raising and activating it bring it out
    // from behind the game. show, unlike exec, returns at once, and the dialog is not modal.
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
}

// The help, with the look's choice and the way to the keys.
void showHelp(GameWindow &window)
{
    showKept(window, QStringLiteral("HelpWindow"), QStringLiteral("How to play Tumblegrid"), [&window](QDialog *help) {
        auto *text = new QPlainTextEdit(help);
        text->setObjectName(QStringLiteral("HelpText"));
        // Read-only, since the dialog is kept: anything typed into it would still be there at the
        // next opening.
        text->setReadOnly(true);
        text->setPlainText(helpText());
        // The looks are chosen here (and with Ctrl+L), beside the keys.
        auto *highContrast = new QCheckBox(QStringLiteral("High-contrast look"), help);
        highContrast->setObjectName(QStringLiteral("HighContrastBox"));
        // The box is a second face of the action Ctrl+L uses. The action comes from the
        // LookChooser found beneath the window, and the lookup's result is used unchecked, so that
        // object has to be there.
        QAction *lookAction = window.findChild<LookChooser *>()->highContrastAction();
        // Takes over the present state before the connections are made, so opening the help does
        // not switch the look.
        highContrast->setChecked(lookAction->isChecked());
        // The two connections keep box and action equal whichever one is changed. They do not
        // chase each other: toggled comes only on a real change, so when the box turns the action
        // on, the action's setChecked(true) back on the box finds it ticked and stops there.
        QObject::connect(highContrast, &QCheckBox::toggled, lookAction, &QAction::setChecked);
        QObject::connect(lookAction, &QAction::toggled, highContrast, &QCheckBox::setChecked);
        auto *keys = new QPushButton(QStringLiteral("Keyboard shortcuts"), help);
        keys->setObjectName(QStringLiteral("ShortcutsButton"));
        QObject::connect(keys, &QPushButton::clicked, &window, [&window] { showShortcuts(window); });
        auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, help);
        // A Close button has the reject role, so the button box reports its click as rejected, not
        // accepted.
        QObject::connect(buttons, &QDialogButtonBox::rejected, help, &QDialog::close);
        // Made without a parent; addLayout below hands it to the dialog's layout, which then owns
        // it.
        auto *choices = new QHBoxLayout;
        choices->addWidget(highContrast);
        choices->addStretch();
        choices->addWidget(keys);
        auto *layout = new QVBoxLayout(help);
        layout->addWidget(text);
        layout->addLayout(choices);
        layout->addWidget(buttons);
        // Set while building, so a size the player has given the dialog holds for later openings.
        help->resize(520, 460);
    });
}

// Every key and what it does.
void showShortcuts(GameWindow &window)
{
    showKept(window, QStringLiteral("ShortcutsWindow"), QStringLiteral("Tumblegrid keyboard shortcuts"), [](QDialog *shortcuts) {
        const QList<KeyUse> keys = keyUses();
        // The row count is fixed here from the list, so an entry added to keyUses gets its row
        // without a change in this function. The table takes ownership of the items set into it.
        auto *table = new QTableWidget(int(keys.size()), 2, shortcuts);
        table->setObjectName(QStringLiteral("ShortcutsTable"));
        table->setAccessibleName(QStringLiteral("Keyboard shortcuts"));
        table->setHorizontalHeaderLabels({QStringLiteral("Key"), QStringLiteral("What it does")});
        table->verticalHeader()->hide();
        table->setEditTriggers(QAbstractItemView::NoEditTriggers);
        table->setSelectionBehavior(QAbstractItemView::SelectRows);
        for (int i = 0; i < keys.size(); ++i) {
            table->setItem(i, 0, new QTableWidgetItem(keys[i].keys));
            table->setItem(i, 1, new QTableWidgetItem(keys[i].use));
        }
        // The key column is as wide as its longest entry and the description takes the rest, also
        // when the dialog is resized.
        table->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
        table->horizontalHeader()->setStretchLastSection(true);
        auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, shortcuts);
        QObject::connect(buttons, &QDialogButtonBox::rejected, shortcuts, &QDialog::close);
        auto *layout = new QVBoxLayout(shortcuts);
        layout->addWidget(table);
        layout->addWidget(buttons);
        shortcuts->resize(560, 460);
    });
}

} // namespace

// The rows of the shortcuts window, in the order shown. Of these keys only F1, Ctrl+? and Ctrl+Q
// are bound in installHelpAndKeys, so a changed binding has to be carried over here and into
// helpText by hand.
QList<KeyUse> keyUses()
{
    return {
        {QStringLiteral("F1"), QStringLiteral("How to play (this help)")},
        {QStringLiteral("Ctrl+?"), QStringLiteral("This list of keys")},
        {QStringLiteral("Ctrl+Q"), QStringLiteral("Quit")},
        {QStringLiteral("Alt+1 ... Alt+8"), QStringLiteral("Drop a disc into column 1 ... 8 (or fire the armed bomb there)")},
        {QStringLiteral("Alt+P"), QStringLiteral("Play Again, once a game is over")},
        {QStringLiteral("Alt+C"), QStringLiteral("Connect to the host typed into Host:")},
        {QStringLiteral("Alt+H, Ctrl+H"), QStringLiteral("Hint: mark the column the computer would play for you")},
        {QStringLiteral("Ctrl+L"), QStringLiteral("The high-contrast look on or off")},
        {QStringLiteral("Tab, Shift+Tab"), QStringLiteral("The next or the previous control: the column buttons, the bomb discs, OK and Cancel, ...")},
        {QStringLiteral("Space"), QStringLiteral("On a bomb disc: choose that bomb; on a button: press it")},
        {QStringLiteral("Enter"), QStringLiteral("In the nickname field: OK; in the chat line: send the line")},
        {QStringLiteral("Esc"), QStringLiteral("Close the help, this list or the statistics")},
    };
}

// The compiler joins the pieces into one string. A line break stands only where a paragraph ends,
// and the text box wraps the rest to its width, so a piece that stops in mid-paragraph needs its
// closing space or two words run together. "The box below" and "Keyboard shortcuts below" mean the
// controls showHelp puts under the text; moving those makes the words wrong.
QString helpText()
{
    return QStringLiteral(
        "Four in a row for two players, each on a copy of the game, over the network.\n"
        "\n"
        "Two roles\n"
        "One copy ticks \"Server Mode\" and waits for the other: it is player 1, with black discs. "
        "The other types the first one's address into \"Host:\" and presses Connect: it is player 2, "
        "with red discs, and moves first.\n"
        "\n"
        "Playing the computer\n"
        "Press \"Computer...\" at the top right, pick how strong it plays and who moves first, and press Play. "
        "The game starts at once against the computer on this machine.\n"
        "\n"
        "Hint\n"
        "Against the computer, Hint at the top (Alt+H or Ctrl+H) asks the computer which move it would make "
        "for you: after a short think it rings that cell with a blue dashed ring (for a bomb, the column's top "
        "disc) and says so in the status log. The ring goes when you move. There is no hint against a person.\n"
        "\n"
        "Dropping a disc\n"
        "When it is your turn the column buttons 1 to 8 show above the board. Press one (or Alt+1 ... Alt+8), "
        "or click anywhere in that column of the board, and your disc drops to the lowest free cell of that "
        "column. Four of your discs in a line, down, across or diagonally, win. Press Play Again (Alt+P) "
        "for the next game.\n"
        "\n"
        "Marks on the board\n"
        "The opponent's last disc carries a white dot. When a game is won, the four discs of the winning line "
        "get a gold ring, on both copies, until Play Again.\n"
        "\n"
        "Bombs\n"
        "You have three bombs a game (none if \"Bombless game\" was ticked). Click a bomb disc, press OK, "
        "then press the column to clear: every disc of that column goes, yours and your opponent's, and "
        "the bomb takes your turn. Cancel puts the bomb back. From the keyboard: Tab to a bomb disc, Space "
        "chooses it, Tab on to OK and press Space, then Alt+1 ... Alt+8 for the column.\n"
        "\n"
        "Points\n"
        "The line at the top counts points: a won game earns its winner 10000, each bomb costs 5000. "
        "They keep score and decide nothing. Stats writes the wins so far into the status log and opens the "
        "statistics window: the same lines, and beside them your own record over every start, won, drawn, "
        "lost and left, against people and against the computer at each level.\n"
        "\n"
        "Looks\n"
        "Two looks: the standard one, and a high-contrast one (Ctrl+L, or the box below) with bright text on "
        "black and a symbol on each player's discs besides its colour, a square on black discs and a cross on "
        "red ones. The look is remembered for the next start.\n"
        "\n"
        "Chat\n"
        "Set your nickname on the options panel before you press OK. During a game, type into the line "
        "under the chat and press Enter to send it.\n"
        "\n"
        "Keys\n"
        "F1 this help, Ctrl+? every key (or Keyboard shortcuts below), Ctrl+Q quit, Enter in the nickname field "
        "presses OK, Alt+1 ... Alt+8 the columns, Alt+P Play Again, Tab and Space the bomb discs.");
}

void installHelpAndKeys(GameWindow &window)
{
    auto *button = new QPushButton(QStringLiteral("Help"), &window);
    button->setObjectName(QStringLiteral("HelpButton"));
    button->setGeometry(590, 0, 43, 16);
    QObject::connect(button, &QPushButton::clicked, &window, [&window] { showHelp(window); });

    // This shortcut and the next keep Qt's default window context: they answer while the game
    // window is active, not while one of the dialogs is.
    auto *help = new QShortcut(QKeySequence(Qt::Key_F1), &window);
    help->setObjectName(QStringLiteral("HelpKey"));
    QObject::connect(help, &QShortcut::activated, &window, [&window] { showHelp(window); });

    auto *keys = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Question), &window);
    keys->setObjectName(QStringLiteral("ShortcutsKey"));
    QObject::connect(keys, &QShortcut::activated, &window, [&window] { showShortcuts(window); });

    auto *quit = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q), &window);
    quit->setObjectName(QStringLiteral("QuitKey"));
    quit->setContext(Qt::ApplicationShortcut); // from the help window too
    // Quitting goes through the window's close, so it takes the same path as closing the window by
    // its frame.
    QObject::connect(quit, &QShortcut::activated, &window, &QWidget::close);
}
