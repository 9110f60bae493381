#pragma once
// The computer opponent's command line.
#include "bot/settings.h"

#include <QString>
#include <QStringList>

namespace bot {

struct CommandLine {
    bool run = true;  // false: print and exit
    int exitCode = 0; // 0 for --help and --version, 2 for a usage error
    QString standardOut;
    QString standardError;
    Settings settings;
};

// `arguments` starts with the program name, as argv does.
CommandLine parseCommandLine(const QStringList &arguments);

// Whether a nickname can stand in a chat line: a peer's copy tests every
// chunk for these words before it sees "Chat", and would act on them.
bool nicknameIsSafe(const QString &nick);

} // namespace bot
