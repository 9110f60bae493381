#pragma once
// The game's command line: the port it plays on, a host to join once the
// player presses OK, or listening from the start. Parsed before any window
// exists, so --help and --version work without a display.
#include "command_line/option_table.h"

#include <QString>
#include <QStringList>

struct StartOptions {
    QString port = QStringLiteral("7531"); // the default game port
    QString connectHost;                   // empty: no pending connect
    bool listen = false;                   // tick "Server Mode" at start-up
    bool computer = false;                 // play the computer, joining it once OK is pressed
    int level = 0;                         // the computer's level; 0: the one chosen last time
};

// Whether to run (a window opens only then), and with what.
struct CommandLine : command_line::Outcome {
    StartOptions options;
};

// `arguments` includes the program name first, as argv does.
CommandLine parseCommandLine(const QStringList &arguments);

class GameWindow;
// Points the window at the settings: its port, the host in "Host:",
// "Server Mode" ticked for --listen, and the computer started for --computer.
void applyStartOptions(GameWindow &window, const StartOptions &options);
