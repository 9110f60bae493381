#include "bot/options.h"

#include "bot/engine/search.h"
#include "net/wire.h"

#include <QCommandLineParser>

#include <algorithm>
#include <sched.h>
#include <thread>

namespace bot {

namespace {
constexpr int kDefaultThreadsCap = 8;
constexpr int kMaxThreads = 64;
constexpr int kDefaultHashMb = 64;
constexpr int kMaxHashMb = 16384;

CommandLine usageError(const QString &program, const QString &text)
{
    CommandLine result;
    result.run = false;
    result.exitCode = 2;
    result.standardError = program + QStringLiteral(": ") + text + QStringLiteral("\nTry '") + program
                           + QStringLiteral(" --help'.\n");
    return result;
}

// Each player holds a connection, a conversation and a search table.
constexpr int kMostPlayers = 1000;
constexpr int kMostIdleSeconds = 86400;

// The cores this process may run on, which a taskset or a container may
// make fewer than the machine's.
int usableCores()
{
    cpu_set_t mask;
    CPU_ZERO(&mask);
    if (sched_getaffinity(0, sizeof mask, &mask) == 0)
        return std::max(1, CPU_COUNT(&mask));
    return std::max(1, int(std::thread::hardware_concurrency()));
}

bool number(const QString &text, int low, int high, int *value)
{
    bool ok = false;
    const int n = text.toInt(&ok, 10);
    if (!ok || n < low || n > high)
        return false;
    *value = n;
    return true;
}
} // namespace

bool nicknameIsSafe(const QString &nick)
{
    for (const char *word : {"VER", "points", "BOMBLESS", "Bomb:"})
        if (nick.contains(QLatin1String(word)))
            return false;
    if (nick.contains(wire::kHandshakeAnswer))
        return false;
    for (const QChar c : nick)
        if (c.unicode() < 32 || c.unicode() == 127 || c.unicode() > 255)
            return false; // one byte a character on the wire, and no control bytes
    return nick.size() <= 40;
}

CommandLine parseCommandLine(const QStringList &arguments)
{
    const QString program = QStringLiteral("tumblegrid-bot");
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "A computer opponent for Tumblegrid: it plays four in a row with bombs over the game's TCP connection, "
        "against any copy of the game. At levels %1 and %2 it plays its first moves from an opening book, "
        "made by long searches, where the book has the position; a missing book only means it searches those moves too.")
        .arg(tg::kBookLevel).arg(tg::kTopLevel));
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("Show this help and exit."));
    const QCommandLineOption version(QStringLiteral("version"), QStringLiteral("Show the version and exit."));
    const QCommandLineOption listen(QStringLiteral("listen"),
                                    QStringLiteral("Be the listening copy (player 1, moves second) and play everyone who joins, each in a game of their own."));
    const QCommandLineOption loopback(QStringLiteral("loopback"),
                                      QStringLiteral("Listen on 127.0.0.1 only: only players on this machine can join."));
    const QCommandLineOption connect(QStringLiteral("connect"),
                                     QStringLiteral("Join the copy listening on HOST (player 2, moves first)."), QStringLiteral("HOST"));
    const QCommandLineOption port(QStringLiteral("port"), QStringLiteral("The TCP port (default 7531)."), QStringLiteral("N"));
    const QCommandLineOption level(QStringLiteral("level"),
                                   QStringLiteral("Playing strength, 1 (beginner) to %1 (strongest, the default).").arg(tg::kTopLevel),
                                   QStringLiteral("L"));
    const QCommandLineOption think(QStringLiteral("think"),
                                   QStringLiteral("Milliseconds per move at the top level (default 1000); levels 1 and 2 take an eighth of it, "
                                                  "3 a quarter, 4 and 5 half."),
                                   QStringLiteral("MS"));
    const QCommandLineOption bombless(QStringLiteral("bombless"), QStringLiteral("Ask for games without bombs."));
    const QCommandLineOption nick(QStringLiteral("nick"), QStringLiteral("Name in the chat (default Computer)."), QStringLiteral("NAME"));
    const QCommandLineOption rematch(QStringLiteral("rematch"),
                                     QStringLiteral("Start the next game after each one (give it to one of two computers playing each other)."));
    const QCommandLineOption quiet(QStringLiteral("quiet"), QStringLiteral("Print nothing but errors."));
    const QCommandLineOption seed(QStringLiteral("seed"), QStringLiteral("Seed of the random choices (default: from the clock). A game plays again move for move "
                                                 "at levels 1 to 4, whose shallow searches end within their time; at 5 and 6 the clock, "
                                                 "and with more threads their race, decides how deep each search gets."),
                                  QStringLiteral("N"));
    const QCommandLineOption players(QStringLiteral("players"),
                                     QStringLiteral("Games a listening computer plays at once; a joiner beyond them is turned away (default 16)."),
                                     QStringLiteral("N"));
    const QCommandLineOption idle(QStringLiteral("idle"),
                                  QStringLiteral("Let a player go after this many seconds without a message (default 600)."),
                                  QStringLiteral("SECONDS"));
    const QCommandLineOption noBook(QStringLiteral("no-book"),
                                    QStringLiteral("Search every move, also where the opening book has one."));
    const QCommandLineOption book(QStringLiteral("book"),
                                  QStringLiteral("Read the opening book from FILE instead of the installed one."),
                                  QStringLiteral("FILE"));
    const QCommandLineOption threads(QStringLiteral("threads"),
                                     QStringLiteral("Search threads at the top level (default: the cores this process may use, up to %1). "
                                                    "A listening computer shares them out among the players present.")
                                         .arg(kDefaultThreadsCap),
                                     QStringLiteral("N"));
    const QCommandLineOption hash(QStringLiteral("hash"),
                                  QStringLiteral("Megabytes of the search's table (default %1). A listening computer shares out "
                                                 "128 MB, or MB when more, among the players present.")
                                      .arg(kDefaultHashMb),
                                  QStringLiteral("MB"));
    parser.addOptions({help, version, listen, loopback, connect, port, level, think, threads, hash, bombless, nick, rematch, quiet,
                       seed, players, idle, noBook, book});

    CommandLine result;
    if (!parser.parse(arguments))
        return usageError(program, parser.errorText());
    if (!parser.positionalArguments().isEmpty())
        return usageError(program, QStringLiteral("unexpected argument '") + parser.positionalArguments().first() + QLatin1Char('\''));
    if (parser.isSet(help)) {
        result.run = false;
        result.standardOut = parser.helpText();
        return result;
    }
    if (parser.isSet(version)) {
        result.run = false;
        result.standardOut = program + QStringLiteral(" ") + QStringLiteral(TUMBLEGRID_VERSION) + QLatin1Char('\n');
        return result;
    }
    Settings &s = result.settings;
    s.listen = parser.isSet(listen);
    if (s.listen == parser.isSet(connect))
        return usageError(program, QStringLiteral("give either --listen or --connect HOST"));
    s.loopback = parser.isSet(loopback);
    if (s.loopback && !s.listen)
        return usageError(program, QStringLiteral("--loopback is for --listen"));
    if (parser.isSet(connect)) {
        s.host = parser.value(connect).trimmed();
        if (s.host.isEmpty())
            return usageError(program, QStringLiteral("--connect needs a host name or address"));
    }
    int n = 0;
    if (parser.isSet(port)) {
        if (!number(parser.value(port), 0, 65535, &n))
            return usageError(program, QStringLiteral("invalid port '") + parser.value(port) + QLatin1Char('\''));
        s.port = QString::number(n);
    }
    if (parser.isSet(level)) {
        if (!number(parser.value(level), 1, tg::kTopLevel, &n))
            return usageError(program, QStringLiteral("the level is 1 to %1").arg(tg::kTopLevel));
        s.level = n;
    } else {
        s.level = tg::kTopLevel;
    }
    if (parser.isSet(think)) {
        if (!number(parser.value(think), 1, 600000, &n))
            return usageError(program, QStringLiteral("--think takes 1 to 600000 milliseconds"));
        s.thinkMs = n;
    }
    s.threads = std::clamp(usableCores(), 1, kDefaultThreadsCap);
    if (parser.isSet(threads)) {
        if (!number(parser.value(threads), 1, kMaxThreads, &n))
            return usageError(program, QStringLiteral("--threads takes 1 to %1 threads").arg(kMaxThreads));
        s.threads = n;
    }
    n = kDefaultHashMb;
    if (parser.isSet(hash) && !number(parser.value(hash), 1, kMaxHashMb, &n))
        return usageError(program, QStringLiteral("--hash takes 1 to %1 megabytes").arg(kMaxHashMb));
    s.tableBits = tg::Table::bitsForMegabytes(n);
    // The program thinks on the opponent's time; Settings made in code do not.
    s.ponder = true;
    if (parser.isSet(nick)) {
        s.nick = parser.value(nick);
        if (!nicknameIsSafe(s.nick))
            return usageError(program, QStringLiteral("the nickname must be printable, at most 40 characters of one "
                                                      "byte each, without \"VER\", \"points\", \"BOMBLESS\" or \"Bomb:\""));
    }
    if (parser.isSet(seed)) {
        bool ok = false;
        s.seed = parser.value(seed).toULongLong(&ok);
        if (!ok)
            return usageError(program, QStringLiteral("invalid seed '") + parser.value(seed) + QLatin1Char('\''));
    }
    if (parser.isSet(players)) {
        if (!number(parser.value(players), 1, kMostPlayers, &n))
            return usageError(program, QStringLiteral("--players takes 1 to %1").arg(kMostPlayers));
        s.players = n;
    }
    if (parser.isSet(idle)) {
        if (!number(parser.value(idle), 1, kMostIdleSeconds, &n))
            return usageError(program, QStringLiteral("--idle takes 1 to %1 seconds").arg(kMostIdleSeconds));
        s.idleSeconds = n;
    }
    if (parser.isSet(noBook) && parser.isSet(book))
        return usageError(program, QStringLiteral("--no-book and --book exclude each other"));
    s.useBook = !parser.isSet(noBook);
    if (parser.isSet(book)) {
        s.bookFile = parser.value(book);
        if (s.bookFile.isEmpty())
            return usageError(program, QStringLiteral("--book needs a file name"));
    }
    s.bombless = parser.isSet(bombless);
    s.rematch = parser.isSet(rematch);
    s.quiet = parser.isSet(quiet);
    return result;
}

} // namespace bot
