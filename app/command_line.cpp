/*
 * Turns the program's arguments into a CommandLine, and later carries the start options over to a
 * window. Parsing returns early with run false for help, version or a usage error, so the caller
 * does the printing and exiting. Help and version are answered before the values and combinations
 * of the other options are checked. The second step needs a built window and sets the port before
 * anything that may start listening.
 */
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
    // Tells the parser whether the next argument belongs to the option. Without it, the "xcb" of
    // "-platform xcb" would count as a positional argument and be refused.
    bool takesValue;
};
// These are declared only so that the parser doesn't reject them as unknown; their values are
// never read here.
const ToolkitOption kToolkitOptions[] = {
    {"platform", true}, {"platformpluginpath", true}, {"platformtheme", true}, {"plugin", true},
    {"display", true},  {"geometry", true},           {"qwindowgeometry", true}, {"qwindowtitle", true},
    {"qwindowicon", true}, {"style", true},           {"stylesheet", true},      {"session", true},
    {"reverse", false}, {"widgetcount", false},       {"nograb", false},         {"dograb", false},
    {"sync", false},
};

// Builds the whole result for a refused command line: no window, exit code 2, and the message
// followed by a hint at --help. The program name starts the first line, as in "tumblegrid: invalid
// port '0'...".
CommandLine usageError(const QString &program, const QString &message)
{
    CommandLine result;
    result.run = false;
    result.exitCode = 2;
    result.standardError = program + QStringLiteral(": ") + message + QStringLiteral("\nTry '") + program +
                           QStringLiteral(" --help' for more information.\n");
    return result;
}

} // namespace

CommandLine parseCommandLine(const QStringList &arguments)
{
    // Only the file name is kept, so "/usr/bin/tumblegrid" appears as "tumblegrid" in the
    // messages.
    const QString program =
        arguments.isEmpty() ? QStringLiteral("tumblegrid") : QFileInfo(arguments.first()).fileName();

    QCommandLineParser parser;
    // "-platform xcb" is one option with a value, as the toolkit reads it.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.setApplicationDescription(QStringLiteral(
        "Four in a row for two players, each on a copy of the game, over one TCP connection."));
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Show this help and exit."));
    const QCommandLineOption version(QStringList{QStringLiteral("v"), QStringLiteral("version")},
                                     QStringLiteral("Show the version and exit."));
    const QCommandLineOption port(QStringLiteral("port"),
                                  QStringLiteral("The TCP port to listen on and to connect to (default 7531)."),
                                  QStringLiteral("N"));
    const QCommandLineOption connect(
        QStringLiteral("connect"),
        QStringLiteral("Open with HOST in \"Host:\" and connect to it once OK is pressed on the options panel."),
        QStringLiteral("HOST"));
    const QCommandLineOption listen(
        QStringLiteral("listen"),
        QStringLiteral("Tick \"Server Mode\" at start-up: listen on the port as player 1."));
    const QCommandLineOption computer(
        QStringLiteral("computer"),
        QStringLiteral("Play the computer on this machine (it listens on a free port) and join it once OK is "
                       "pressed on the options panel."));
    const QCommandLineOption level(QStringLiteral("level"),
                                   QStringLiteral("With --computer: how strong it plays, 1 (weakest) to 6 (strongest); "
                                                  "by default the level chosen last time."),
                                   QStringLiteral("L"));
    parser.addOptions({help, version, port, connect, listen, computer, level});
    for (const ToolkitOption &toolkit : kToolkitOptions) {
        QCommandLineOption option(QString::fromLatin1(toolkit.name));
        if (toolkit.takesValue)
            option.setValueName(QStringLiteral("value"));
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }

    // parse() reports a failure through its result, whereas process() would print and exit by
    // itself and needs an application object.
    if (!parser.parse(arguments))
        return usageError(program, parser.errorText());

    CommandLine result;
    // Help wins over version, and both win over the checks below: "--help --port 0" still prints
    // the help with exit code 0. Only errors that parse() itself finds come first.
    if (parser.isSet(help)) {
        result.run = false;
        // Qt names the program only once an application object exists.
        const QString text = parser.helpText();
        // The first line of Qt's text is its own usage line. Taking the text from the first line
        // end on drops that line and keeps the break after the new one.
        result.standardOut = QStringLiteral("Usage: ") + program + QStringLiteral(" [options]") +
                             text.mid(text.indexOf(QLatin1Char('\n')));
        return result;
    }
    if (parser.isSet(version)) {
        result.run = false;
        // The macro must be a string literal, because it is joined to its neighbours at compile
        // time.
        result.standardOut = program + QStringLiteral(" " TUMBLEGRID_VERSION "\n");
        return result;
    }
    if (!parser.positionalArguments().isEmpty())
        return usageError(program, QStringLiteral("unexpected argument '") + parser.positionalArguments().first() +
                                       QStringLiteral("'"));

    if (parser.isSet(port)) {
        const QString text = parser.value(port);
        // At most five digits keep toInt() from overflowing, and signs, spaces and an empty value
        // don't match. Those become 0 and fail the range check, as does "70000", which matches but
        // is too large.
        static const QRegularExpression digits(QStringLiteral("^[0-9]{1,5}$"));
        const int number = digits.match(text).hasMatch() ? text.toInt() : 0;
        if (number < 1 || number > 65535)
            return usageError(program, QStringLiteral("invalid port '") + text +
                                           QStringLiteral("': give a number from 1 to 65535"));
        // Converting back from the number drops leading zeros, so "07531" is stored as "7531".
        result.options.port = QString::number(number);
    }
    if (parser.isSet(connect)) {
        // A value of blanks alone is refused after trimming, since an empty connectHost means that
        // no connection is pending.
        result.options.connectHost = parser.value(connect).trimmed();
        if (result.options.connectHost.isEmpty())
            return usageError(program, QStringLiteral("--connect needs a host name or address"));
    }
    result.options.listen = parser.isSet(listen);
    if (result.options.listen && parser.isSet(connect))
        return usageError(program, QStringLiteral("--listen and --connect exclude each other: a copy either "
                                                  "listens or connects"));
    result.options.computer = parser.isSet(computer);
    // Together with the check above, this leaves at most one of the three ways to start.
    if (result.options.computer && (parser.isSet(listen) || parser.isSet(connect)))
        return usageError(program, QStringLiteral("--computer plays the computer on this machine: leave out "
                                                  "--listen and --connect"));
    if (parser.isSet(level)) {
        // A level without --computer is refused rather than ignored, so the player learns that it
        // would have no effect.
        if (!result.options.computer)
            return usageError(program, QStringLiteral("--level is the computer's: give it with --computer"));
        const QString text = parser.value(level);
        static const QRegularExpression digit(QStringLiteral("^[0-9]{1,2}$"));
        const int number = digit.match(text).hasMatch() ? text.toInt() : 0;
        // The limits come from ComputerOpponent, but the message here and the help text spell out
        // 1 to 6, so a change of range has to reach them too. "06" is accepted as 6; "12" matches
        // the pattern but is refused.
        if (number < ComputerOpponent::kWeakest || number > ComputerOpponent::kStrongest)
            return usageError(program, QStringLiteral("invalid level '") + text +
                                           QStringLiteral("': give a number from 1 to 6"));
        result.options.level = number;
    }
    return result;
}

void applyStartOptions(GameWindow &form, const StartOptions &options)
{
    // The port goes first because ticking Server Mode below makes the core listen at once, on
    // whatever port it has then.
    form.core().setPort(options.port);
    if (!options.connectHost.isEmpty()) {
        form.HostField->setText(options.connectHost);
        // The field shows the host, while ConnectOnStart holds the pending connection;
        // ComputerPlay clears the latter when a computer game takes its place.
        form.ConnectOnStart = options.connectHost;
    }
    if (options.listen)
        form.ServerModeBox->setChecked(true); // the core listens on its port
    if (options.computer) {
        // The window's ComputerPlay must exist by now, as the pointer is used without a test.
        auto *computer = form.findChild<ComputerPlay *>();
        // "--level 0" is refused while parsing, so a 0 here can only mean that no level was given.
        computer->playOnStart(options.level != 0 ? options.level : computer->level());
    }
}
