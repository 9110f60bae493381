#pragma once
// A short help (F1 or the Help button), where the look is chosen too; a
// window listing every key (Ctrl+?); Ctrl+Q to quit; and Enter in the
// nickname field pressing the options panel's OK.
#include <QList>
#include <QString>

class GameWindow;

void installHelpAndKeys(GameWindow &window);

// The text the help window shows.
QString helpText();

// Every key of the game and what it does, as the shortcuts window lists them.
struct KeyUse {
    QString keys;
    QString use;
};
QList<KeyUse> keyUses();
