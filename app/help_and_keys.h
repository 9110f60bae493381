#pragma once
// A short help (F1 or the Help button), Ctrl+Q to quit, and Enter in the
// nickname field pressing the options panel's OK.
#include <QString>

class GameWindow;

void installHelpAndKeys(GameWindow &form);

// The text the help window shows.
QString helpText();
