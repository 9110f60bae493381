#include "app/help_and_keys.h"

#include "app/game_window.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QKeySequence>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

namespace {

// One help window, kept for the next time; it does not stand in the way of play.
void showHelp(GameWindow &form)
{
    auto *help = form.findChild<QDialog *>(QStringLiteral("HelpWindow"), Qt::FindDirectChildrenOnly);
    if (!help) {
        help = new QDialog(&form);
        help->setObjectName(QStringLiteral("HelpWindow"));
        help->setWindowTitle(QStringLiteral("How to play Tumblegrid"));
        auto *text = new QPlainTextEdit(help);
        text->setObjectName(QStringLiteral("HelpText"));
        text->setReadOnly(true);
        text->setPlainText(helpText());
        auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, help);
        QObject::connect(buttons, &QDialogButtonBox::rejected, help, &QDialog::close);
        auto *layout = new QVBoxLayout(help);
        layout->addWidget(text);
        layout->addWidget(buttons);
        help->resize(520, 460);
    }
    help->show();
    help->raise();
    help->activateWindow();
}

} // namespace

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
        "Dropping a disc\n"
        "When it is your turn the column buttons 1 to 8 show above the board. Press one (or Alt+1 ... Alt+8) "
        "and your disc drops to the lowest free cell of that column. Four of your discs in a line, "
        "down, across or diagonally, win. Press Play Again for the next game.\n"
        "\n"
        "Bombs\n"
        "You have three bombs a game (none if \"Bombless game\" was ticked). Click a bomb disc, press OK, "
        "then press the column to clear: every disc of that column goes, yours and your opponent's, and "
        "the bomb takes your turn. Cancel puts the bomb back.\n"
        "\n"
        "Points\n"
        "The line at the top counts points: a won game earns its winner 10000, each bomb costs 5000. "
        "They keep score and decide nothing. Stats writes the wins so far into the status log.\n"
        "\n"
        "Chat\n"
        "Set your nickname on the options panel before you press OK. During a game, type into the line "
        "under the chat and press Enter to send it.\n"
        "\n"
        "Keys\n"
        "F1 this help, Ctrl+Q quit, Enter in the nickname field presses OK, Alt+1 ... Alt+8 the columns.");
}

void installHelpAndKeys(GameWindow &form)
{
    auto *button = new QPushButton(QStringLiteral("Help"), &form);
    button->setObjectName(QStringLiteral("HelpButton"));
    button->setGeometry(590, 0, 43, 16);
    QObject::connect(button, &QPushButton::clicked, &form, [&form] { showHelp(form); });

    auto *help = new QShortcut(QKeySequence(Qt::Key_F1), &form);
    help->setObjectName(QStringLiteral("HelpKey"));
    QObject::connect(help, &QShortcut::activated, &form, [&form] { showHelp(form); });

    auto *quit = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q), &form);
    quit->setObjectName(QStringLiteral("QuitKey"));
    quit->setContext(Qt::ApplicationShortcut); // from the help window too
    QObject::connect(quit, &QShortcut::activated, &form, &QWidget::close);
}
