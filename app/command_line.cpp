/*
 * Turns the program's arguments into StartOptions and later carries them over to the window.
 * parseCommandLine() lets the toolkit's options through, then has the reader work through
 * gameOptions(), whose handlers check a value and store it in the options. A handler answers with
 * an empty string when content and with a complaint otherwise. applyStartOptions() runs separately
 * and needs a window that is already built, with its ComputerPlay in place.
 */
#include "app/command_line.h"
#include "app/computer_opponent.h"
#include "app/computer_play.h"
#include "app/game_window.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QRegularExpression>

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

// A number of at most `digits` decimal digits within [lowest, highest], or 0.
int numberIn(const QString &text, int digits, int lowest, int highest)
{
    // The digit limit keeps toInt() from overflowing, and the pattern refuses signs and spaces. As
    // 0 stands for a refusal, lowest must be above 0. With 5 digits and the range 1 to 65535,
    // "70000" matches but is out of range and gives 0.
    const QRegularExpression number(QStringLiteral("^[0-9]{1,%1}$").arg(digits));
    const int value = number.match(text).hasMatch() ? text.toInt() : 0;
    return value >= lowest && value <= highest ? value : 0;
}

using GameOption = command_line::Option<StartOptions>;

// Built on the first call and kept, so the returned reference stays valid. Handlers see what
// earlier ones have stored in options, and some checks rest on that.
const std::vector<GameOption> &gameOptions()
{
    static const std::vector<GameOption> options = {
        {"help", "h", nullptr, QStringLiteral("Show this help and exit."), nullptr},
        {"version", "v", nullptr, QStringLiteral("Show the version and exit."), nullptr},
        {"port", nullptr, "N", QStringLiteral("The TCP port to listen on and to connect to (default 7531)."),
         [](const QString &value, StartOptions &options) {
             const int port = numberIn(value, 5, 1, 65535);
             if (port == 0)
                 return QStringLiteral("invalid port '") + value + QStringLiteral("': give a number from 1 to 65535");
             // Stored from the number rather than the text, so "07531" becomes "7531".
             options.port = QString::number(port);
             return QString();
         }},
        {"connect", nullptr, "HOST",
         QStringLiteral("Open with HOST in \"Host:\" and connect to it once OK is pressed on the options panel."),
         [](const QString &value, StartOptions &options) {
             // Trimmed before the test, so a host of blanks counts as none.
             options.connectHost = value.trimmed();
             return options.connectHost.isEmpty() ? QStringLiteral("--connect needs a host name or address") : QString();
         }},
        {"listen", nullptr, nullptr, QStringLiteral("Tick \"Server Mode\" at start-up: listen on the port as player 1."),
         [](const QString &, StartOptions &options) {
             options.listen = true;
             return options.connectHost.isEmpty()
                        ? QString()
                        : QStringLiteral("--listen and --connect exclude each other: a copy either listens or connects");
         }},
        {"computer", nullptr, nullptr,
         QStringLiteral("Play the computer on this machine (it listens on a free port) and join it once OK is pressed "
                        "on the options panel."),
         [](const QString &, StartOptions &options) {
             options.computer = true;
             return options.listen || !options.connectHost.isEmpty()
                        ? QStringLiteral("--computer plays the computer on this machine: leave out --listen and --connect")
                        : QString();
         }},
        {"level", nullptr, "L",
         QStringLiteral("With --computer: how strong it plays, 1 (weakest) to 6 (strongest); by default the level "
                        "chosen last time."),
         [](const QString &value, StartOptions &options) {
             // Needs the handler of --computer to have run already, as that sets the flag tested
             // here.
             if (!options.computer)
                 return QStringLiteral("--level is the computer's: give it with --computer");
             // Two digits are let in, but the range decides: "10" matches the pattern, lies above
             // 6 and gives 0, which is refused. A level of 0 is thus left to mean that none was
             // given.
             options.level = numberIn(value, 2, ComputerOpponent::kWeakest, ComputerOpponent::kStrongest);
             return options.level == 0
                        ? QStringLiteral("invalid level '") + value + QStringLiteral("': give a number from 1 to 6")
                        : QString();
         }},
    };
    return options;
}

} // namespace

CommandLine parseCommandLine(const QStringList &arguments)
{
    const QString program =
        arguments.isEmpty() ? QStringLiteral("tumblegrid") : QFileInfo(arguments.first()).fileName();
    command_line::Reader reader(
        program, QStringLiteral("Four in a row for two players, each on a copy of the game, over one TCP connection."));
    for (const ToolkitOption &toolkit : kToolkitOptions)
        reader.letThrough(toolkit.name, toolkit.takesValue);
    CommandLine line;
    // A reference to the base part of line: the assignment below fills in only the outcome, while
    // the same call writes the settings straight into line.options.
    command_line::Outcome &outcome = line;
    outcome = command_line::readOptions(reader, gameOptions(), arguments, line.options);
    return line;
}

void applyStartOptions(GameWindow &window, const StartOptions &options)
{
    // The port comes first, because ticking "Server Mode" below starts listening on it at once.
    window.core().setPort(options.port);
    if (!options.connectHost.isEmpty()) {
        window.HostField->setText(options.connectHost);
        window.ConnectOnStart = options.connectHost;
    }
    if (options.listen)
        window.ServerModeBox->setChecked(true); // the core listens on its port
    if (options.computer) {
        auto *computer = window.findChild<ComputerPlay *>();
        // Level 0 means no --level was given, so ComputerPlay's current level is used.
        computer->playOnStart(options.level != 0 ? options.level : computer->level());
    }
}
