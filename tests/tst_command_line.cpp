// The game's command line: what each option sets, and the usage errors that
// end the program before any window exists.
#include "app/command_line.h"

#include <QtTest>

namespace {
// Kept as text because the port in the parsed options is compared as a string; the help test also
// looks for it after the word "default".
const QString defaultPort = QStringLiteral("7531");

// Puts a program path in front, where argv[0] would be, so the rows list only what a user types.
// The path has a directory, while the error tests expect messages to begin with the bare name.
CommandLine parse(const QStringList &options)
{
    return parseCommandLine(QStringList{QStringLiteral("/usr/games/tumblegrid")} + options);
}
} // namespace

// Parsing gives back a result instead of printing or exiting, so the tests can read the run flag,
// the exit code and both output texts directly. The data slots hold the command lines, and the
// slots after them do the checking.
class TestCommandLine : public QObject {
    Q_OBJECT
private slots:
    void theOptionsSetPortHostAndRole_data();
    void theOptionsSetPortHostAndRole();
    void computerPlaysTheComputerAtTheLevelAsked_data();
    void computerPlaysTheComputerAtTheLevelAsked();
    void aUsageErrorExitsWithCodeTwoAndSaysWhy_data();
    void aUsageErrorExitsWithCodeTwoAndSaysWhy();
    void helpAndVersionPrintOnStandardOutputAndExitZero_data();
    void helpAndVersionPrintOnStandardOutputAndExitZero();
};

void TestCommandLine::theOptionsSetPortHostAndRole_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("port");
    QTest::addColumn<QString>("host");
    QTest::addColumn<bool>("listen");

    // An absent host is an empty string. Neither listening nor connecting is a valid state, not an
    // error.
    QTest::newRow("none: the default port, no host, not listening") << QStringList{} << defaultPort << QString() << false;
    QTest::newRow("--port N") << QStringList{"--port", "9000"} << "9000" << QString() << false;
    // Both ways of giving a value, as the next argument or after an equals sign, must end in the
    // same result.
    QTest::newRow("--port=N") << QStringList{"--port=9000"} << "9000" << QString() << false;
    QTest::newRow("lowest port") << QStringList{"--port", "1"} << "1" << QString() << false;
    // 65535 is the largest number a 16-bit port can hold; together with 1 it marks the accepted
    // ends of the range.
    QTest::newRow("highest port") << QStringList{"--port", "65535"} << "65535" << QString() << false;
    // The port is stored as the number's own digits, not as typed. The leading zero must not mean
    // octal either, where the digit 8 would be invalid.
    QTest::newRow("leading zeros are read as the number") << QStringList{"--port", "08080"} << "8080" << QString() << false;
    // A repeated option is no error, so a user can append a port to a command that already has
    // one.
    QTest::newRow("the last --port wins") << QStringList{"--port", "9000", "--port", "9001"} << "9001" << QString() << false;
    QTest::newRow("--connect keeps the default port") << QStringList{"--connect", "192.168.1.20"} << defaultPort
                                                      << "192.168.1.20" << false;
    QTest::newRow("--connect with --port") << QStringList{"--port", "9000", "--connect", "game.example.org"} << "9000"
                                           << "game.example.org" << false;
    // The colons belong to the address; splitting host and port at a colon would damage it.
    QTest::newRow("--connect an IPv6 literal") << QStringList{"--connect", "::1"} << defaultPort << "::1" << false;
    QTest::newRow("--listen") << QStringList{"--listen"} << defaultPort << QString() << true;
    QTest::newRow("--listen on a port") << QStringList{"--listen", "--port", "9000"} << "9000" << QString() << true;
    // The toolkit takes its own options out of argv once the application exists.
    QTest::newRow("-platform is the toolkit's") << QStringList{"-platform", "offscreen", "--port", "9000"} << "9000"
                                                << QString() << false;
    // The value has to go along with -session: left behind, "1a2b3c" would be refused as an
    // unexpected argument.
    QTest::newRow("-session from a session manager") << QStringList{"-session", "1a2b3c", "--listen"} << defaultPort
                                                     << QString() << true;
}

void TestCommandLine::theOptionsSetPortHostAndRole()
{
    QFETCH(QStringList, options);
    const CommandLine line = parse(options);
    // Checked first, with the error text as the message, so a refused command line says why
    // instead of failing on some field below.
    QVERIFY2(line.run, qPrintable(line.standardError));
    QCOMPARE(line.standardOut, QString());
    QCOMPARE(line.standardError, QString());
    // QTEST compares the value with the column of that name in the current row, which is why these
    // columns are not fetched above.
    QTEST(line.options.port, "port");
    QTEST(line.options.connectHost, "host");
    QTEST(line.options.listen, "listen");
}

void TestCommandLine::computerPlaysTheComputerAtTheLevelAsked_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<bool>("computer");
    QTest::addColumn<int>("level"); // 0: the one chosen last time
    QTest::newRow("none: no computer") << QStringList{} << false << 0;
    // Level 0 in the result means that none was given. It cannot be asked for: typing 0 is an
    // error.
    QTest::newRow("--computer: the level chosen last time") << QStringList{"--computer"} << true << 0;
    QTest::newRow("--computer --level 1") << QStringList{"--computer", "--level", "1"} << true << 1;
    // The level comes before the option it depends on, so whether the two belong together can only
    // be judged after the whole line is read.
    QTest::newRow("--level=6 before --computer") << QStringList{"--level=6", "--computer"} << true << 6;
    // Unlike --listen and --connect, a port may go with --computer.
    QTest::newRow("--computer with a port for later listening") << QStringList{"--computer", "--port", "9000"} << true
                                                                << 0;
}

void TestCommandLine::computerPlaysTheComputerAtTheLevelAsked()
{
    QFETCH(QStringList, options);
    const CommandLine line = parse(options);
    QVERIFY2(line.run, qPrintable(line.standardError));
    QTEST(line.options.computer, "computer");
    QTEST(line.options.level, "level");
    // Playing the computer leaves both network roles unset, in the rows with a port or a level
    // too.
    QVERIFY(!line.options.listen);
    QCOMPARE(line.options.connectHost, QString());
}

void TestCommandLine::aUsageErrorExitsWithCodeTwoAndSaysWhy_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("why");

    QTest::newRow("port 0") << QStringList{"--port", "0"} << "invalid port '0'";
    // 0 and 65536 are the nearest values outside the accepted 1 to 65535.
    QTest::newRow("port 65536") << QStringList{"--port", "65536"} << "invalid port '65536'";
    QTest::newRow("port 70000") << QStringList{"--port", "70000"} << "invalid port '70000'";
    QTest::newRow("a negative port") << QStringList{"--port=-1"} << "invalid port '-1'";
    // Qt's own number conversion accepts a plus sign and leading spaces, so "+80" and " 80" are
    // refused only if the characters are checked as well.
    QTest::newRow("a signed port") << QStringList{"--port", "+80"} << "invalid port '+80'";
    QTest::newRow("a port with a space") << QStringList{"--port", " 80"} << "invalid port ' 80'";
    QTest::newRow("a port with trailing letters") << QStringList{"--port", "80x"} << "invalid port '80x'";
    QTest::newRow("a hexadecimal port") << QStringList{"--port", "0x50"} << "invalid port '0x50'";
    // Twenty nines do not fit in 64 bits. The conversion has to fail cleanly, and the message
    // still quotes the text as typed.
    QTest::newRow("a port too long to be a number") << QStringList{"--port", "99999999999999999999"}
                                                    << "invalid port '99999999999999999999'";
    QTest::newRow("an empty port") << QStringList{"--port="} << "invalid port ''";
    // Only the option's name is looked for here, which leaves the rest of the wording open.
    QTest::newRow("--port without its value") << QStringList{"--port"} << "--port";
    QTest::newRow("an empty host") << QStringList{"--connect="} << "--connect needs a host";
    // A host of spaces counts as missing, so testing for an empty string is not enough.
    QTest::newRow("a blank host") << QStringList{"--connect", "  "} << "--connect needs a host";
    QTest::newRow("--connect without its value") << QStringList{"--connect"} << "--connect";
    QTest::newRow("--listen with --connect") << QStringList{"--listen", "--connect", "127.0.0.1"}
                                             << "--listen and --connect exclude each other";
    QTest::newRow("--computer with --listen") << QStringList{"--computer", "--listen"} << "leave out --listen and --connect";
    // The two conflict rows put --computer first in one and last in the other, so the order cannot
    // decide the outcome.
    QTest::newRow("--computer with --connect") << QStringList{"--connect", "::1", "--computer"}
                                               << "leave out --listen and --connect";
    QTest::newRow("--level without --computer") << QStringList{"--level", "3"} << "give it with --computer";
    QTest::newRow("level 0") << QStringList{"--computer", "--level", "0"} << "invalid level '0'";
    // Levels run from 1 to 6, and this row and the one above try the neighbours on both sides.
    QTest::newRow("level 7") << QStringList{"--computer", "--level", "7"} << "invalid level '7'";
    QTest::newRow("a level in words") << QStringList{"--computer", "--level", "hard"} << "invalid level 'hard'";
    QTest::newRow("--level without its value") << QStringList{"--computer", "--level"} << "--level";
    QTest::newRow("an unknown option") << QStringList{"--colour", "red"} << "colour";
    QTest::newRow("a stray argument") << QStringList{"127.0.0.1"} << "unexpected argument '127.0.0.1'";
}

void TestCommandLine::aUsageErrorExitsWithCodeTwoAndSaysWhy()
{
    QFETCH(QStringList, options);
    QFETCH(QString, why);
    const CommandLine line = parse(options);
    QVERIFY(!line.run);
    QCOMPARE(line.exitCode, 2);
    QCOMPARE(line.standardOut, QString());
    // The three checks fix the shape of the message: the program's name first, the reason
    // somewhere within, and the pointer to --help as the last line, with its line feed.
    QVERIFY2(line.standardError.startsWith(QStringLiteral("tumblegrid: ")), qPrintable(line.standardError));
    QVERIFY2(line.standardError.contains(why), qPrintable(line.standardError));
    QVERIFY2(line.standardError.endsWith(QStringLiteral("Try 'tumblegrid --help' for more information.\n")),
             qPrintable(line.standardError));
}

void TestCommandLine::helpAndVersionPrintOnStandardOutputAndExitZero_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QStringList>("printed");

    // These are fragments to look for, not the full text, so descriptions and layout can change
    // without breaking the test. The default port has to be named in the help.
    const QStringList help{"Usage: tumblegrid [options]", "--port <N>", "default " + defaultPort, "--connect <HOST>",
                           "--listen", "--computer", "--level <L>", "--help", "--version"};
    // The macro is a string literal joined to its neighbours at compile time, so the expected text
    // follows the version the build defines.
    const QStringList version{"tumblegrid " TUMBLEGRID_VERSION "\n"};
    QTest::newRow("--help") << QStringList{"--help"} << help;
    QTest::newRow("-h") << QStringList{"-h"} << help;
    QTest::newRow("--help before a bad port") << QStringList{"--help", "--port", "70000"} << help;
    // Help wins on either side of an invalid port. Stopping at the first bad value would pass the
    // row above in a left-to-right reading but fail this one.
    QTest::newRow("--help after a bad port") << QStringList{"--port", "70000", "--help"} << help;
    QTest::newRow("--version") << QStringList{"--version"} << version;
    QTest::newRow("-v") << QStringList{"-v"} << version;
}

void TestCommandLine::helpAndVersionPrintOnStandardOutputAndExitZero()
{
    QFETCH(QStringList, options);
    QFETCH(QStringList, printed);
    const CommandLine line = parse(options);
    QVERIFY(!line.run);
    // Help and version do not start the game, yet they are successes: run is false as for a usage
    // error, and the exit code tells the two apart.
    QCOMPARE(line.exitCode, 0);
    QCOMPARE(line.standardError, QString());
    for (const QString &text : printed)
        QVERIFY2(line.standardOut.contains(text), qPrintable(text + QStringLiteral(" not in:\n") + line.standardOut));
    // The toolkit's own options stay out of the help.
    QVERIFY(!line.standardOut.contains(QStringLiteral("platform")));
    QVERIFY(!line.standardOut.contains(QStringLiteral("session")));
}

// Creates only a core application without a GUI, which is enough because parsing must work before
// any window exists. The tests therefore need no display.
QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_command_line.moc"
