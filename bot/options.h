#pragma once
// The computer opponent's command line.
#include "bot/settings.h"
#include "command_line/option_table.h"

#include <QString>
#include <QStringList>

namespace bot {

// Whether to run, and with what.
struct CommandLine : command_line::Outcome {
    Settings settings;
};

// `arguments` starts with the program name, as argv does.
CommandLine parseCommandLine(const QStringList &arguments);

// Whether a nickname can stand in a chat line: a peer's copy tests every
// chunk for these words before it sees "Chat", and would act on them.
bool nicknameIsSafe(const QString &nick);

} // namespace bot
