#include "app/command_line.h"
#include "app/computer_opponent.h"
#include "app/computer_play.h"
#include "app/game_window.h"

#include <QCheckBox>
#include <QCommandLineParser>
#include <QFileInfo>
#include <QLineEdit>
#include <QRegularExpression>

#ifndef TUMBLEGRID_VERSION
#error "the build passes the project version as TUMBLEGRID_VERSION"
#endif

namespace {

// The toolkit's own options (QApplication takes them out of argv later); a
// session manager restarts the program with -session, for one.
struct ToolkitOption {
    const char *name;
    bool takesValue;
};
const ToolkitOption kToolkitOptions[] = {
    {"platform", true}, {"platformpluginpath", true}, {"platformtheme", true}, {"plugin", true},
    {"display", true},  {"geometry", true},           {"qwindowgeometry", true}, {"qwindowtitle", true},
    {"qwindowicon", true}, {"style", true},           {"stylesheet", true},      {"session", true},
    {"reverse", false}, {"widgetcount", false},       {"nograb", false},         {"dograb", false},
    {"sync", false},
};

CommandLine usageError(const QString &program, const QString &message)
{
    CommandLine result;
    result.run = false;
    result.exitCode = 2;
    result.standardError = program + QStringLiteral(": ") + message + QStringLiteral("\nTry '") + program +
                           QStringLiteral(" --help' for more information.\n");
    return result;
}

// A number of at most `digits` decimal digits within [lowest, highest], or 0.
int numberIn(const QString &text, int digits, int lowest, int highest)
{
    const QRegularExpression number(QStringLiteral("^[0-9]{1,%1}$").arg(digits));
    const int value = number.match(text).hasMatch() ? text.toInt() : 0;
    return value >= lowest && value <= highest ? value : 0;
}

// Takes a set option's value into the options taken so far (those above it
// in the table); an error message when it cannot.
using Take = QString (*)(const QString &value, StartOptions &options);

struct GameOption {
    const char *name;
    const char *shortName; // nullptr: none
    const char *valueName; // nullptr: a switch
    const char *description;
    Take take;             // nullptr: handled before the others (help, version)
};

const GameOption kGameOptions[] = {
    {"help", "h", nullptr, "Show this help and exit.", nullptr},
    {"version", "v", nullptr, "Show the version and exit.", nullptr},
    {"port", nullptr, "N", "The TCP port to listen on and to connect to (default 7531).",
     [](const QString &value, StartOptions &options) {
         const int port = numberIn(value, 5, 1, 65535);
         if (port == 0)
             return QStringLiteral("invalid port '") + value + QStringLiteral("': give a number from 1 to 65535");
         options.port = QString::number(port);
         return QString();
     }},
    {"connect", nullptr, "HOST", "Open with HOST in \"Host:\" and connect to it once OK is pressed on the options panel.",
     [](const QString &value, StartOptions &options) {
         options.connectHost = value.trimmed();
         return options.connectHost.isEmpty() ? QStringLiteral("--connect needs a host name or address") : QString();
     }},
    {"listen", nullptr, nullptr, "Tick \"Server Mode\" at start-up: listen on the port as player 1.",
     [](const QString &, StartOptions &options) {
         options.listen = true;
         return options.connectHost.isEmpty()
                    ? QString()
                    : QStringLiteral("--listen and --connect exclude each other: a copy either listens or connects");
     }},
    {"computer", nullptr, nullptr,
     "Play the computer on this machine (it listens on a free port) and join it once OK is pressed on the options "
     "panel.",
     [](const QString &, StartOptions &options) {
         options.computer = true;
         return options.listen || !options.connectHost.isEmpty()
                    ? QStringLiteral("--computer plays the computer on this machine: leave out --listen and --connect")
                    : QString();
     }},
    {"level", nullptr, "L",
     "With --computer: how strong it plays, 1 (weakest) to 6 (strongest); by default the level chosen last time.",
     [](const QString &value, StartOptions &options) {
         if (!options.computer)
             return QStringLiteral("--level is the computer's: give it with --computer");
         options.level = numberIn(value, 2, ComputerOpponent::kWeakest, ComputerOpponent::kStrongest);
         return options.level == 0 ? QStringLiteral("invalid level '") + value + QStringLiteral("': give a number from 1 to 6")
                                   : QString();
     }},
};

QCommandLineOption optionOf(const GameOption &option)
{
    QStringList names;
    if (option.shortName)
        names << QString::fromLatin1(option.shortName);
    names << QString::fromLatin1(option.name);
    return QCommandLineOption(names, QString::fromUtf8(option.description),
                              option.valueName ? QString::fromLatin1(option.valueName) : QString());
}

} // namespace

CommandLine parseCommandLine(const QStringList &arguments)
{
    const QString program =
        arguments.isEmpty() ? QStringLiteral("tumblegrid") : QFileInfo(arguments.first()).fileName();

    QCommandLineParser parser;
    // "-platform xcb" is one option with a value, as the toolkit reads it.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.setApplicationDescription(QStringLiteral(
        "Four in a row for two players, each on a copy of the game, over one TCP connection."));
    for (const GameOption &option : kGameOptions)
        parser.addOption(optionOf(option));
    for (const ToolkitOption &toolkit : kToolkitOptions) {
        QCommandLineOption option(QString::fromLatin1(toolkit.name));
        if (toolkit.takesValue)
            option.setValueName(QStringLiteral("value"));
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }

    if (!parser.parse(arguments))
        return usageError(program, parser.errorText());

    CommandLine result;
    if (parser.isSet(QStringLiteral("help"))) {
        result.run = false;
        // Qt names the program only once an application object exists.
        const QString text = parser.helpText();
        result.standardOut = QStringLiteral("Usage: ") + program + QStringLiteral(" [options]") +
                             text.mid(text.indexOf(QLatin1Char('\n')));
        return result;
    }
    if (parser.isSet(QStringLiteral("version"))) {
        result.run = false;
        result.standardOut = program + QStringLiteral(" " TUMBLEGRID_VERSION "\n");
        return result;
    }
    if (!parser.positionalArguments().isEmpty())
        return usageError(program, QStringLiteral("unexpected argument '") + parser.positionalArguments().first() +
                                       QStringLiteral("'"));
    for (const GameOption &option : kGameOptions) {
        const QString name = QString::fromLatin1(option.name);
        if (!option.take || !parser.isSet(name))
            continue;
        const QString error = option.take(option.valueName ? parser.value(name) : QString(), result.options);
        if (!error.isEmpty())
            return usageError(program, error);
    }
    return result;
}

void applyStartOptions(GameWindow &window, const StartOptions &options)
{
    window.core().setPort(options.port);
    if (!options.connectHost.isEmpty()) {
        window.HostField->setText(options.connectHost);
        window.ConnectOnStart = options.connectHost;
    }
    if (options.listen)
        window.ServerModeBox->setChecked(true); // the core listens on its port
    if (options.computer) {
        auto *computer = window.findChild<ComputerPlay *>();
        computer->playOnStart(options.level != 0 ? options.level : computer->level());
    }
}
