/*
 * Turns the argument list into Settings by way of one table of options. An entry that changes a
 * setting carries a take, a function that checks the value and writes it into the Settings, or
 * returns an error text; an empty text means accepted. parseCommandLine lays down the defaults,
 * has the table read over them, and then tests combinations that no single take can judge. The
 * nickname test stands apart from the table, so that other code can ask it too.
 */
#include "bot/options.h"

#include "bot/engine/search.h"
#include "net/wire.h"

#include <algorithm>
#include <optional>
#include <sched.h>
#include <thread>

namespace bot {

namespace {
constexpr int kDefaultThreadsCap = 8;
// The ceiling for an explicit --threads, apart from the cap on the default: with 32 usable cores
// the default is 8 threads, yet the option still takes up to 64.
constexpr int kMaxThreads = 64;
constexpr int kDefaultHashMb = 64;
constexpr int kMaxHashMb = 16384;
// Each player holds a connection, a conversation and a search table.
constexpr int kMostPlayers = 1000;
// One day.
constexpr int kMostIdleSeconds = 86400;

// The cores this process may run on, which a taskset or a container may
// make fewer than the machine's.
int usableCores()
{
    // The mask has a fixed size, and the call fails when the kernel's own mask is larger; the
    // count below then comes from the standard library instead.
    cpu_set_t mask;
    CPU_ZERO(&mask);
    if (sched_getaffinity(0, sizeof mask, &mask) == 0)
        return std::max(1, CPU_COUNT(&mask));
    // hardware_concurrency() may return 0 when it can't tell, so at least one core is reported
    // either way.
    return std::max(1, int(std::thread::hardware_concurrency()));
}

// The number `text` says, when it lies within [low, high].
std::optional<int> number(const QString &text, int low, int high)
{
    // toInt() gives 0 for text that is empty, not a number or too large for an int. Without the
    // test of ok, such text would pass as 0 wherever the range starts at 0, as the port's does.
    bool ok = false;
    const int n = text.toInt(&ok, 10);
    if (!ok || n < low || n > high)
        return std::nullopt;
    return n;
}

// Settings before any option: those that depend on the machine, and the
// thinking on the opponent's time, which Settings made in code leave off.
Settings defaults()
{
    Settings s;
    s.level = tg::kTopLevel;
    s.threads = std::clamp(usableCores(), 1, kDefaultThreadsCap);
    // The table's size is kept in the unit that bitsForMegabytes() returns, not in megabytes, so
    // the default and --hash must both go through this conversion.
    s.tableBits = tg::Table::bitsForMegabytes(kDefaultHashMb);
    s.ponder = true;
    return s;
}

using BotOption = command_line::Option<Settings>;

// A number option's take: the value, when within [low, high], into the settings' field; `error` when not.
BotOption::Take numberInto(int Settings::*field, int low, int high, const QString &error)
{
    // The captures are copies because the function lives on in the static table long after this
    // call has returned; a captured reference to `error` would dangle. On a refused value the
    // field keeps what it held before.
    return [field, low, high, error](const QString &value, Settings &s) {
        const std::optional<int> n = number(value, low, high);
        if (!n)
            return error;
        s.*field = *n;
        return QString();
    };
}

// A switch's take: the settings' flag set to `value`.
BotOption::Take flagTo(bool Settings::*flag, bool value)
{
    // A switch has no value of its own to read, so the first parameter stays unnamed. Passing
    // false makes a switch that turns something off, as --no-book does with useBook.
    return [flag, value](const QString &, Settings &s) {
        s.*flag = value;
        return QString();
    };
}

const std::vector<BotOption> &botOptions()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid. The entries for help and version have a null take, since they change no setting.
    static const std::vector<BotOption> options = {
        {"help", "h", nullptr, QStringLiteral("Show this help and exit."), nullptr},
        {"version", nullptr, nullptr, QStringLiteral("Show the version and exit."), nullptr},
        {"listen", nullptr, nullptr,
         QStringLiteral("Be the listening copy (player 1, moves second) and play everyone who joins, each in a game of "
                        "their own."),
         flagTo(&Settings::listen, true)},
        {"loopback", nullptr, nullptr,
         QStringLiteral("Listen on 127.0.0.1 only: only players on this machine can join."),
         flagTo(&Settings::loopback, true)},
        {"connect", nullptr, "HOST", QStringLiteral("Join the copy listening on HOST (player 2, moves first)."),
         [](const QString &value, Settings &s) {
             // Sees the conflict only once the take of --listen has set the flag, so this entry
             // relies on that one having been handled first. --book relies on --no-book in the
             // same way.
             if (s.listen)
                 return QStringLiteral("give either --listen or --connect HOST");
             // Trimming comes before the test for empty, so a host made only of blanks is refused
             // as well.
             s.host = value.trimmed();
             return s.host.isEmpty() ? QStringLiteral("--connect needs a host name or address") : QString();
         }},
        {"port", nullptr, "N", QStringLiteral("The TCP port (default 7531)."),
         [](const QString &value, Settings &s) {
             const std::optional<int> port = number(value, 0, 65535);
             if (!port)
                 return QStringLiteral("invalid port '") + value + QLatin1Char('\'');
             // The port is kept as text but written anew from the number, so "07531" is stored as
             // "7531".
             s.port = QString::number(*port);
             return QString();
         }},
        {"level", nullptr, "L",
         QStringLiteral("Playing strength, 1 (beginner) to %1 (strongest, the default).").arg(tg::kTopLevel),
         numberInto(&Settings::level, 1, tg::kTopLevel, QStringLiteral("the level is 1 to %1").arg(tg::kTopLevel))},
        {"think", nullptr, "MS",
         QStringLiteral("Milliseconds per move at the top level (default 1000); levels 1 and 2 take an eighth of it, "
                        "3 a quarter, 4 and 5 half."),
         numberInto(&Settings::thinkMs, 1, 600000, QStringLiteral("--think takes 1 to 600000 milliseconds"))},
        {"threads", nullptr, "N",
         QStringLiteral("Search threads at the top level (default: the cores this process may use, up to %1). "
                        "A listening computer shares them out among the players present.")
             .arg(kDefaultThreadsCap),
         numberInto(&Settings::threads, 1, kMaxThreads, QStringLiteral("--threads takes 1 to %1 threads").arg(kMaxThreads))},
        {"hash", nullptr, "MB",
         QStringLiteral("Megabytes of the search's table (default %1). A listening computer shares out "
                        "128 MB, or MB when more, among the players present.")
             .arg(kDefaultHashMb),
         [](const QString &value, Settings &s) {
             const std::optional<int> megabytes = number(value, 1, kMaxHashMb);
             if (!megabytes)
                 return QStringLiteral("--hash takes 1 to %1 megabytes").arg(kMaxHashMb);
             // Reached only with 1 to 16384 megabytes, so the conversion never gets zero or a
             // negative size.
             s.tableBits = tg::Table::bitsForMegabytes(*megabytes);
             return QString();
         }},
        {"bombless", nullptr, nullptr, QStringLiteral("Ask for games without bombs."),
         flagTo(&Settings::bombless, true)},
        {"nick", nullptr, "NAME", QStringLiteral("Name in the chat (default Computer)."),
         [](const QString &value, Settings &s) {
             s.nick = value;
             return nicknameIsSafe(s.nick)
                        ? QString()
                        : QStringLiteral("the nickname must be printable, at most 40 characters of one byte each, "
                                         "without \"VER\", \"points\", \"BOMBLESS\" or \"Bomb:\"");
         }},
        {"rematch", nullptr, nullptr,
         QStringLiteral("Start the next game after each one (give it to one of two computers playing each other)."),
         flagTo(&Settings::rematch, true)},
        {"quiet", nullptr, nullptr, QStringLiteral("Print nothing but errors."),
         flagTo(&Settings::quiet, true)},
        {"seed", nullptr, "N",
         QStringLiteral("Seed of the random choices (default: from the clock). A game plays again move for move "
                        "at levels 1 to 4, whose shallow searches end within their time; at 5 and 6 the clock, "
                        "and with more threads their race, decides how deep each search gets."),
         [](const QString &value, Settings &s) {
             // Parsed here and not through number(), which works in int: a seed may use the full
             // unsigned 64-bit range.
             bool ok = false;
             s.seed = value.toULongLong(&ok);
             return ok ? QString() : QStringLiteral("invalid seed '") + value + QLatin1Char('\'');
         }},
        {"players", nullptr, "N",
         QStringLiteral("Games a listening computer plays at once; a joiner beyond them is turned away (default 16)."),
         numberInto(&Settings::players, 1, kMostPlayers, QStringLiteral("--players takes 1 to %1").arg(kMostPlayers))},
        {"idle", nullptr, "SECONDS",
         QStringLiteral("Let a player go after this many seconds without a message (default 600)."),
         numberInto(&Settings::idleSeconds, 1, kMostIdleSeconds,
                    QStringLiteral("--idle takes 1 to %1 seconds").arg(kMostIdleSeconds))},
        {"no-book", nullptr, nullptr, QStringLiteral("Search every move, also where the opening book has one."),
         flagTo(&Settings::useBook, false)},
        {"book", nullptr, "FILE", QStringLiteral("Read the opening book from FILE instead of the installed one."),
         [](const QString &value, Settings &s) {
             if (!s.useBook)
                 return QStringLiteral("--no-book and --book exclude each other");
             // Only an empty name is refused here. The file itself is first needed when main asks
             // for the opening book, right after parsing.
             s.bookFile = value;
             return s.bookFile.isEmpty() ? QStringLiteral("--book needs a file name") : QString();
         }},
    };
    return options;
}

} // namespace

// The words are looked for anywhere in the name and with their case, so "SILVER" is refused for
// its "VER" while "Silver" passes. An empty name passes every test.
bool nicknameIsSafe(const QString &nick)
{
    for (const char *word : {"VER", "points", "BOMBLESS", "Bomb:"})
        if (nick.contains(QLatin1String(word)))
            return false;
    if (nick.contains(wire::kHandshakeAnswer))
        return false;
    // The limit is the Latin-1 range: "é" is 233 and passes, "€" is 8364 and does not. A character
    // beyond 16 bits shows up as two surrogates, both above 255, and is refused too.
    for (const QChar c : nick)
        if (c.unicode() < 32 || c.unicode() == 127 || c.unicode() > 255)
            return false; // one byte a character on the wire, and no control bytes
    // After the loop each QChar stands for one byte, so size() is also the length in bytes.
    return nick.size() <= 40;
}

CommandLine parseCommandLine(const QStringList &arguments)
{
    command_line::Reader reader(
        QStringLiteral("tumblegrid-bot"),
        QStringLiteral("A computer opponent for Tumblegrid: it plays four in a row with bombs over the game's TCP "
                       "connection, against any copy of the game. At levels %1 and %2 it plays its first moves from an "
                       "opening book, made by long searches, where the book has the position; a missing book only "
                       "means it searches those moves too.")
            .arg(tg::kBookLevel)
            .arg(tg::kTopLevel));
    CommandLine line;
    // Refers to the base part of `line`. Assigning through it replaces what to print, the exit
    // code and whether to run, and leaves line.settings alone.
    command_line::Outcome &outcome = line;
    Settings &s = line.settings;
    s = defaults();
    outcome = command_line::readOptions(reader, botOptions(), arguments, s);
    // What the options say together.
    QString error;
    // An outcome that already says not to run keeps its own text, so asking for help without a
    // host doesn't end in this error. With --loopback alone the first branch wins, and the user is
    // told to choose a side.
    if (line.run && !s.listen && s.host.isEmpty())
        error = QStringLiteral("give either --listen or --connect HOST");
    else if (line.run && s.loopback && !s.listen)
        error = QStringLiteral("--loopback is for --listen");
    if (!error.isEmpty()) {
        // usageError() replaces the whole outcome, and the settings go back to a plain Settings,
        // so a refused line hands no half-accepted values to its caller.
        outcome = reader.usageError(error);
        s = Settings();
    }
    return line;
}

} // namespace bot
