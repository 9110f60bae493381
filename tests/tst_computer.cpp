// Playing the computer: the computer's process on its own (found, started in
// its role, watched until ready, stopped), and a whole game against it
// chosen from the window, with the failures a player must be told about.
#include "app/command_line.h"
#include "app/computer_opponent.h"
#include "support/controls_of.h"
#include "support/copies.h"
#include "support/recorders.h"
#include "support/views.h"

#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QMessageBox>
#include <QFile>
#include <QProcess>
#include <QRadioButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <csignal>

#ifndef TUMBLEGRID_PROGRAM
#error "the build passes the game's path as TUMBLEGRID_PROGRAM"
#endif
#ifndef TUMBLEGRID_BOT_PROGRAM
#error "the build passes the computer's path as TUMBLEGRID_BOT_PROGRAM"
#endif

namespace {

// The path is fixed when the test is built, so the tests run the computer from this build and not
// one installed on the machine.
const QString kBot = QStringLiteral(TUMBLEGRID_BOT_PROGRAM);

// The command lines of a process's children, from /proc.
QList<QStringList> childrenOf(qint64 pid)
{
    QList<QStringList> children;
    for (const QString &entry : QDir("/proc").entryList(QDir::Dirs)) {
        // A process may end between the listing and this open, and some directories in /proc are
        // no processes at all; both are passed over.
        QFile status("/proc/" + entry + "/status");
        if (!status.open(QIODevice::ReadOnly))
            continue;
        const QByteArray text = status.readAll();
        const int at = text.indexOf("\nPPid:\t");
        // The search text is 7 characters long, so the number begins at at + 7 and runs to the
        // next line end. With at = 100 and that line end at 111, the length is 111 - 100 - 7 = 4
        // digits. The leading line feed ties the match to the start of a line.
        if (at < 0 || text.mid(at + 7, text.indexOf('\n', at + 1) - at - 7).trimmed().toLongLong() != pid)
            continue;
        QFile cmdline("/proc/" + entry + "/cmdline");
        if (!cmdline.open(QIODevice::ReadOnly))
            continue;
        QStringList arguments;
        // The kernel ends each argument with a zero byte, so the split leaves an empty piece at
        // the end. Skipping empty pieces also drops an argument that is itself empty.
        for (const QByteArray &argument : cmdline.readAll().split('\0'))
            if (!argument.isEmpty())
                arguments << QString::fromLocal8Bit(argument);
        // After this, index 0 is the pid, index 1 the program and index 2 its first argument;
        // callers rely on those positions.
        arguments.prepend(entry); // its pid first
        children << arguments;
    }
    return children;
}

bool processGone(qint64 pid)
{
    // Signal 0 delivers nothing and only asks whether the process exists. One that has ended but
    // was not yet waited for still exists, so true means it was also reaped. A pid of 0 or less
    // would address a group of processes and gives false here.
    return pid > 0 && ::kill(pid_t(pid), 0) != 0 && errno == ESRCH;
}

// A stand-in for the computer: a shell script of that name in dir.
QString writeScript(const QTemporaryDir &dir, const QString &body, const QString &name = "tumblegrid-bot")
{
    const QString path = dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return QString();
    // The first line lets the system start the file as a program of its own, just as it starts the
    // real computer.
    file.write("#!/bin/sh\n" + body.toUtf8() + "\n");
    file.close();
    // The execute bit is what makes the file count as a program; one test takes it away again for
    // that reason.
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

// PATH for the length of one test.
class ScopedPath {
public:
    // The old value is saved in the initialiser, before the body replaces it. Tests create this
    // ahead of their windows, because a window looks for the computer on PATH.
    explicit ScopedPath(const QString &path) : m_saved(qgetenv("PATH")) { qputenv("PATH", path.toLocal8Bit()); }
    // Runs on early returns too, so a failed check in one test does not leave its PATH to the
    // next.
    ~ScopedPath() { qputenv("PATH", m_saved); }

private:
    // Kept as raw bytes, so the value goes back without any text conversion.
    QByteArray m_saved;
};

QString botDirectory()
{
    // Tests put this directory at the front of PATH so that the window finds the computer as it
    // would an installed one.
    return QFileInfo(kBot).absolutePath();
}

int cellsOf(const GameWindow &window, char player)
{
    int n = 0;
    // Columns and rows count from 1 to 8 here, and each comparison adds 1 when the cell belongs to
    // the player and 0 otherwise.
    for (int c = 1; c <= 8; ++c)
        for (int r = 1; r <= 8; ++r)
            n += window.core().rules().cell(c, r) == cellOf(player);
    return n;
}

// Opens the dialog with the window's own button and plays as chosen there.
bool chooseGame(GameWindow &window, const QString &levelName, bool computerFirst)
{
    // Every step returns false when a control is missing or does not react, so callers can wrap
    // the whole call in one QVERIFY.
    auto *button = window.findChild<QPushButton *>("ComputerButton");
    if (!button || !press(button))
        return false;
    auto *dialog = window.findChild<QDialog *>("ComputerDialog");
    // The dialog is looked up after the press and must be visible before its controls are used.
    if (!dialog || !waitUntil([&] { return dialog->isVisible(); }))
        return false;
    auto *level = dialog->findChild<QComboBox *>("ComputerLevel");
    auto *first = dialog->findChild<QRadioButton *>(computerFirst ? "ComputerMovesFirst" : "PlayerMovesFirst");
    auto *play = dialog->findChild<QPushButton *>("PlayComputer");
    // findText gives -1 for a name that is not in the list, so a misspelt level fails here and
    // does not reach setCurrentIndex.
    if (!level || !first || !play || level->findText(levelName) < 0)
        return false;
    level->setCurrentIndex(level->findText(levelName));
    first->click();
    // Returning true means only that Play was pressed. The computer's process still has to start
    // and connect, so callers wait for the effect they need.
    play->click();
    return true;
}

// Whether a connect to address:port is taken (refused: nothing listens
// there); 127.0.0.2 is another address of this machine, on loopback.
bool reachable(const char *address, quint16 port)
{
    QTcpSocket probe;
    probe.connectToHost(QHostAddress(QString::fromLatin1(address)), port);
    // A refused connection ends the wait early; the three seconds are only the upper limit.
    const bool connected = probe.waitForConnected(3000);
    // Drops the connection at once, so the probe does not stay on as somebody's peer.
    probe.abort();
    return connected;
}

} // namespace

// The early tests drive ComputerOpponent directly, with the built computer or a shell script in
// its place, and read its listening and failed signals through spies. The later ones go through
// the window: ScopedPath first, then the recorders, then the window, so that PATH is set before
// the computer is looked for and restored after the window is gone. Most waits are on another
// process and therefore carry long limits, while a stopped computer is expected to be gone at
// once.
class ComputerTest : public QObject {
    Q_OBJECT

private slots:
    void theComputerIsFoundBesideThisProgramFirstThenOnPath_data();
    void theComputerIsFoundBesideThisProgramFirstThenOnPath();
    void aListeningComputerSaysItsFreePortAndIsGoneWhenStopped();
    void aComputerStoppedSaysNothingMoreWhatItPrintsAsItGoes();
    void aComputerThatEndsOnItsOwnIsReported_data();
    void aComputerThatEndsOnItsOwnIsReported();
    void theComputerMovesFirstAtTheChosenLevelFromTheWindowAlone();
    void theComputerJoinsOnAFreePortWhateverHoldsTheGamesPort_data();
    void theComputerJoinsOnAFreePortWhateverHoldsTheGamesPort();
    void thePlayerMovesFirstAgainstTheComputer();
    void choosingAnotherGameEndsTheLastComputerQuietly();
    void choosingTheComputerClosesTheOptionsPanelAsOkDoes();
    void aWinOfTheComputersIsSaidAsTheComputers();
    void choosingTheComputerDuringAGameWithAPersonAsksAndSaysQuit_data();
    void choosingTheComputerDuringAGameWithAPersonAsksAndSaysQuit();
    void theStartUpGameJoinsTheComputerOnceOkIsPressed();
    void theDesktopEntrysCommandPlaysTheComputerAndEndsItWithTheWindow();
    void failuresToStartAreShownToThePlayer_data();
    void failuresToStartAreShownToThePlayer();
};

void ComputerTest::theComputerIsFoundBesideThisProgramFirstThenOnPath_data()
{
    QTest::addColumn<bool>("beside");
    QTest::addColumn<bool>("besideRunnable");
    QTest::addColumn<bool>("onPath");
    QTest::addColumn<QString>("found"); // "beside", "path" or ""
    QTest::newRow("beside and on PATH: the one beside") << true << true << true << "beside";
    QTest::newRow("only on PATH") << false << false << true << "path";
    // The file is there but lacks the execute bit, so the search has to go on to PATH and not
    // settle for the name.
    QTest::newRow("beside but not runnable: the one on PATH") << true << false << true << "path";
    QTest::newRow("nowhere") << false << false << false << "";
}

void ComputerTest::theComputerIsFoundBesideThisProgramFirstThenOnPath()
{
    QFETCH(bool, beside);
    QFETCH(bool, besideRunnable);
    QFETCH(bool, onPath);
    QFETCH(QString, found);
    QTemporaryDir programDir, pathDir;
    QString besidePath, pathPath;
    if (beside) {
        besidePath = writeScript(programDir, "exit 0");
        if (!besideRunnable)
            QFile::setPermissions(besidePath, QFile::ReadOwner | QFile::WriteOwner);
    }
    if (onPath)
        pathPath = writeScript(pathDir, "exit 0");
    // PATH holds nothing but the temporary directory and one that does not exist, so a computer
    // installed on this machine cannot be found by accident.
    const ScopedPath path(pathDir.path() + ":/nonexistent");
    const QString result = ComputerOpponent::findProgram(programDir.path());
    // For the row "nowhere" the expected result is an empty string.
    QCOMPARE(result, found == "beside" ? besidePath : found == "path" ? pathPath : QString());
}

void ComputerTest::aComputerStoppedSaysNothingMoreWhatItPrintsAsItGoes()
{
    // A computer whose listening line comes only as it is stopped, as a
    // slow one's may: the window that stops it (closing, say) must not be
    // told to join it.
    QTemporaryDir dir;
    // The script creates this file only after its trap is in place. Stopping it any sooner would
    // end the shell before it could print, and the test would prove nothing.
    const QString ready = dir.filePath("trap-set");
    // The listening line is printed by the handler for TERM. A shell runs its trap only between
    // commands, so the loop sleeps in steps of 0.05 seconds to answer quickly.
    const QString program = writeScript(dir, "trap 'echo \"listening on port 5000 at level 2\"; exit 0' TERM\ntouch '" + ready +
                                                 "'\nwhile :; do sleep 0.05; done");
    ComputerOpponent computer;
    QSignalSpy listening(&computer, &ComputerOpponent::listening);
    QSignalSpy failed(&computer, &ComputerOpponent::failed);
    computer.listen(program, 2);
    QVERIFY(waitUntil([&] { return QFile::exists(ready); }));
    // The script prints its line while this call is under way, which is the moment the test is
    // about.
    computer.stop();
    QVERIFY(!computer.running());
    // Gives anything still queued the chance to arrive, so that the counts of zero below mean
    // something.
    QCoreApplication::processEvents();
    QCOMPARE(listening.count(), 0);
    QCOMPARE(failed.count(), 0);
}

void ComputerTest::aListeningComputerSaysItsFreePortAndIsGoneWhenStopped()
{
    ComputerOpponent computer;
    // Both spies are attached before the start, so no signal can be missed.
    QSignalSpy listening(&computer, &ComputerOpponent::listening);
    QSignalSpy failed(&computer, &ComputerOpponent::failed);
    computer.listen(kBot, 2);
    QVERIFY(listening.wait(15000));
    const quint16 port = listening.first().first().value<quint16>();
    // The computer was given no port, so the number it reports must be the real one that the
    // system picked.
    QVERIFY(port != 0);
    // It really listens there, and speaks first as a listener does.
    QTcpSocket peer;
    peer.connectToHost(QHostAddress::LocalHost, port);
    QVERIFY(peer.waitForConnected(5000));
    QVERIFY(peer.waitForReadyRead(5000));
    // The version query arrives before this side has written a byte.
    QCOMPARE(peer.readAll(), QByteArray("VER\r"));
    // Taken while the process runs, since it is needed after stop() to ask the system about it.
    const qint64 pid = computer.processId();
    QVERIFY(pid > 0);
    computer.stop();
    // Checked without waiting: stop() returns only when the process has ended and been reaped.
    QVERIFY(processGone(pid));
    QVERIFY(!computer.running());
    QCOMPARE(failed.count(), 0); // asked to stop: no complaint
}

void ComputerTest::aComputerThatEndsOnItsOwnIsReported_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<bool>("saidListening");
    QTest::addColumn<QString>("why");
    // The reason shown is the line from stderr without its "tumblegrid-bot: " prefix, with a full
    // stop added.
    QTest::newRow("cannot listen, says why on stderr")
        << "echo 'tumblegrid-bot: cannot listen: Address already in use' >&2; exit 1" << false
        << "The computer opponent stopped before the game began: cannot listen: Address already in use.";
    // What a computer prints on standard output is not used as a reason, so the exit code is given
    // in its place.
    QTest::newRow("ends without a word before it listens")
        << "echo 'something else'; exit 3" << false << "The computer opponent stopped before the game began (exit code 3).";
    // Port 0 is no port to join, so no listening signal comes, and even an exit code of 0 is
    // reported as an end before the game.
    QTest::newRow("a listening line with no port is not taken")
        << "echo 'listening on port 0 at level 2'; exit 0" << false
        << "The computer opponent stopped before the game began (exit code 0).";
    // "$$" is the shell's own pid, so the script ends itself by a signal. The short sleep lets the
    // listening line be read first, which is why the message no longer says "before the game
    // began".
    QTest::newRow("crashes after it listens")
        << "echo 'listening on port 45678 at level 2'; sleep 0.2; kill -SEGV $$" << true
        << "The computer opponent stopped (it crashed).";
}

void ComputerTest::aComputerThatEndsOnItsOwnIsReported()
{
    QFETCH(QString, script);
    QFETCH(bool, saidListening);
    QFETCH(QString, why);
    // Declared before the computer, so the script's directory is still there for as long as the
    // computer exists.
    QTemporaryDir dir;
    ComputerOpponent computer;
    QSignalSpy listening(&computer, &ComputerOpponent::listening);
    QSignalSpy failed(&computer, &ComputerOpponent::failed);
    computer.listen(writeScript(dir, script), 2);
    QVERIFY(failed.wait(10000));
    // An output line, an error line and an exit all come from one failure, and together they must
    // make a single report.
    QCOMPARE(failed.count(), 1);
    QCOMPARE(failed.first().first().toString(), why);
    QCOMPARE(listening.count(), saidListening ? 1 : 0);
}

void ComputerTest::theComputerMovesFirstAtTheChosenLevelFromTheWindowAlone()
{
    const ScopedPath path(botDirectory() + ":" + qEnvironmentVariable("PATH"));
    SeamRecorders rec;
    auto window = makeCopy();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    QVERIFY(chooseGame(*window, "Beginner", true));

    // This copy listens, on a free port, as player 1; the computer joins and moves.
    QVERIFY(window->core().rules().listening);
    QCOMPARE(control<QLabel>(*window, "PlayerNumberLabel")->text(), QStringLiteral("You are player number: 1"));
    QVERIFY(listeningPort(*window) != 0);
    // The listening copy is player 1, so the computer's discs are those of '2'. One disc there
    // shows that it joined, was accepted and made the opening move.
    QVERIFY(waitUntil([&] { return cellsOf(*window, '2') == 1; }, 20000));
    // The column buttons appear when the move is the player's, so the turn has passed over.
    QCOMPARE(columnButtons(*window), QStringLiteral("shown"));
    auto *computer = window->findChild<ComputerOpponent *>();
    QVERIFY(computer);
    const QStringList arguments = computer->arguments();
    // Takes the option and the value after it as a pair; "Beginner" in the dialog is level 1 for
    // the computer.
    QCOMPARE(arguments.mid(arguments.indexOf("--level"), 2), (QStringList{"--level", "1"}));
    QVERIFY(arguments.contains("--connect"));
    QCOMPARE(arguments.at(arguments.indexOf("--port") + 1), QString::number(listeningPort(*window)));
    // The listener for the computer is out of reach of every other address.
    QVERIFY(!reachable("127.0.0.2", listeningPort(*window)));

    // A reply, and the computer's answer to it.
    QVERIFY(press(control<GlyphButton>(*window, "ColumnButton4")));
    QCOMPARE(cellsOf(*window, '1'), 1);
    // The count goes from 1 to 2 only if the player's move reached the computer and its reply came
    // back.
    QVERIFY(waitUntil([&] { return cellsOf(*window, '2') == 2; }, 20000));

    const qint64 pid = computer->processId();
    QVERIFY(pid > 0);
    window->close();
    // Closing hides the window; destroying it here ends the computer's process before the next
    // check, which does not wait.
    window.reset();
    QVERIFY(processGone(pid));
    QVERIFY2(rec.boxes.boxes.empty(), qPrintable(rec.boxes.shown().join('\n')));
}

void ComputerTest::theComputerJoinsOnAFreePortWhateverHoldsTheGamesPort_data()
{
    QTest::addColumn<bool>("listeningAlready");
    QTest::newRow("another program holds the game's port") << false;
    QTest::newRow("this copy listens on the game's port") << true;
}

void ComputerTest::theComputerJoinsOnAFreePortWhateverHoldsTheGamesPort()
{
    QFETCH(bool, listeningAlready);
    const ScopedPath path(botDirectory() + ":" + qEnvironmentVariable("PATH"));
    SeamRecorders rec;
    auto window = makeCopy();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    // The game's port, as the command line would set it, is held by another program.
    QTcpServer holder;
    // Port 0 asks the system for any free port, which then stands in for the game's own and is
    // truly taken, on every address.
    QVERIFY(holder.listen(QHostAddress::Any, 0));
    const quint16 gamePort = holder.serverPort();
    window->core().setPort(QString::number(gamePort));
    if (listeningAlready) {
        // The port must be free again before the box is ticked, because this row wants the window
        // itself to listen on it.
        holder.close();
        control<QCheckBox>(*window, "ServerModeBox")->setChecked(true);
        QCOMPARE(listeningPort(*window), gamePort);
    }
    QVERIFY(chooseGame(*window, "Beginner", true));
    QVERIFY(waitUntil([&] { return cellsOf(*window, '2') == 1; }, 20000));
    // The game against the computer listens elsewhere, while the port set for games with people
    // stays as it was, as the next check shows.
    QVERIFY(listeningPort(*window) != gamePort);
    QCOMPARE(window->core().port(), QString::number(gamePort));
    QVERIFY2(rec.boxes.boxes.empty(), qPrintable(rec.boxes.shown().join('\n')));
    QVERIFY(!lines(control<TextBox>(*window, "StatusLogView")).join('\n').contains("Could not listen"));
    // "Server Mode" ticked by the player afterwards listens on every address again.
    auto *serverMode = control<QCheckBox>(*window, "ServerModeBox");
    // In the row where the holder was closed already this does nothing; in the other it frees the
    // port for the window.
    holder.close();
    // A box reports only a change of state, so it is cleared first to make the next tick a real
    // one.
    serverMode->setChecked(false);
    serverMode->setChecked(true);
    QCOMPARE(listeningPort(*window), gamePort);
    QVERIFY(reachable("127.0.0.2", gamePort));
}

void ComputerTest::thePlayerMovesFirstAgainstTheComputer()
{
    const ScopedPath path(botDirectory() + ":" + qEnvironmentVariable("PATH"));
    SeamRecorders rec;
    auto window = makeCopy();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    const QString gamePort = window->core().port();
    // The window holds its ComputerOpponent from the start, so the spy can be attached before a
    // game is chosen and catches the port the computer reports.
    QSignalSpy listening(window->findChild<ComputerOpponent *>(), &ComputerOpponent::listening);
    QVERIFY(chooseGame(*window, "Medium", false));

    // This line in the log is the sign that the window has joined the computer, which listens when
    // the player moves first.
    QVERIFY(waitUntil([&] { return lines(control<TextBox>(*window, "StatusLogView")).contains("Online with host."); }, 15000));
    QVERIFY(!window->core().rules().listening);
    QCOMPARE(window->core().port(), gamePort); // the game's own port is left as it was
    auto *computer = window->findChild<ComputerOpponent *>();
    const QStringList arguments = computer->arguments();
    QCOMPARE(arguments.mid(arguments.indexOf("--level"), 2), (QStringList{"--level", "4"}));
    // Port 0 leaves the choice to the system; the port really used is the one the listening signal
    // carried.
    QCOMPARE(arguments.mid(arguments.indexOf("--port"), 2), (QStringList{"--port", "0"}));
    // The computer serves this player alone: no other address reaches it.
    QCOMPARE(listening.count(), 1);
    QVERIFY(!reachable("127.0.0.2", listening.first().first().value<quint16>()));
    QVERIFY(waitUntil([&] { return window->core().rules().peerVerified || columnButtons(*window) == "shown"; }, 15000));
    QVERIFY(press(control<GlyphButton>(*window, "ColumnButton4")));
    // The copy that connects is player 2, so the players' numbers are the other way round from the
    // game where the computer moves first.
    QCOMPARE(cellsOf(*window, '2'), 1);
    QVERIFY(waitUntil([&] { return cellsOf(*window, '1') == 1; }, 20000));
    const qint64 pid = computer->processId();
    window.reset();
    QVERIFY(processGone(pid));
    QVERIFY2(rec.boxes.boxes.empty(), qPrintable(rec.boxes.shown().join('\n')));
}

void ComputerTest::choosingAnotherGameEndsTheLastComputerQuietly()
{
    const ScopedPath path(botDirectory() + ":" + qEnvironmentVariable("PATH"));
    SeamRecorders rec;
    auto window = makeCopy();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    // One ComputerOpponent serves all the games of a window, so this pointer stays good while the
    // processes behind it change.
    auto *computer = window->findChild<ComputerOpponent *>();

    QVERIFY(chooseGame(*window, "Easy", false));
    QVERIFY(waitUntil([&] { return lines(control<TextBox>(*window, "StatusLogView")).contains("Online with host."); }, 15000));
    // Kept for later, as processId() will give the next computer's pid once another game is
    // chosen.
    const qint64 first = computer->processId();

    // Mid-game, the other way round: the first computer goes, without a box
    // about the connection it held.
    QVERIFY(chooseGame(*window, "Beginner", true));
    // No wait is needed: the old process is gone by the time the choice has been made.
    QVERIFY(processGone(first));
    QVERIFY(waitUntil([&] { return cellsOf(*window, '2') == 1; }, 20000));
    const qint64 second = computer->processId();
    // Shows that a new process was started for the new level and role, and the old one not kept.
    QVERIFY(second > 0 && second != first);

    // And back again: the listening copy returns to connecting.
    QVERIFY(chooseGame(*window, "Beginner", false));
    QVERIFY(processGone(second));
    // The log is kept from game to game, so the line from the first game still counts and the
    // third one makes it two.
    QVERIFY(waitUntil([&] { return lines(control<TextBox>(*window, "StatusLogView")).count("Online with host.") == 2; }, 15000));
    QVERIFY(!window->core().rules().listening);
    // The last game is the player's to open, so an empty board shows that the computer's disc from
    // the game before was cleared.
    QCOMPARE(cellsOf(*window, '2') + cellsOf(*window, '1'), 0);
    QVERIFY2(rec.boxes.boxes.empty(), qPrintable(rec.boxes.shown().join('\n')));
}

void ComputerTest::aWinOfTheComputersIsSaidAsTheComputers()
{
    const ScopedPath path(botDirectory() + ":" + qEnvironmentVariable("PATH"));
    SeamRecorders rec;
    auto window = makeCopy();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    QVERIFY(chooseGame(*window, "Medium", false));
    // The player stacks three discs in a column and moves on, never four: the computer wins.
    const QString columns = QStringLiteral("111888222777333666444555");
    int next = 0;
    while (window->core().rules().phase != TurnPhase::GameOver) {
        // The wait ends on either outcome, the player's turn or the end of the game. The enabled
        // button is asked for as well, since visible buttons alone do not mean a press would
        // count.
        QVERIFY(waitUntil([&] { return (columnButtons(*window) == "shown" && columnButton(*window, 1)->isEnabled())
                                       || window->core().rules().phase == TurnPhase::GameOver; },
                          20000));
        // The loop's condition was tested before the wait, and the computer may have won during
        // it, so it is asked again before a move.
        if (window->core().rules().phase == TurnPhase::GameOver)
            break;
        // Passes over entries whose column already has a disc in row 1, because such a column
        // takes no more. The computer's discs fill columns too, so the fixed order cannot be
        // played blindly.
        while (next < columns.size() && window->core().view().painted(columns[next].digitValue(), 1) != DiscColour::White)
            ++next;
        // Guards the index on the next line, and fails the test if the moves run out before the
        // computer has won.
        QVERIFY(next < columns.size());
        QVERIFY(press(columnButton(*window, columns[next++].digitValue())));
    }
    QVERIFY(!window->core().rules().ownWin());
    QCOMPARE(control<QLabel>(*window, "TurnLabel")->text(), QStringLiteral("The computer won"));
    QVERIFY(window->windowTitle().startsWith(QStringLiteral("The computer won \u2014 ")));
}

void ComputerTest::choosingTheComputerDuringAGameWithAPersonAsksAndSaysQuit_data()
{
    QTest::addColumn<bool>("listenerLeaves");
    QTest::newRow("the connector leaves the listener") << false;
    QTest::newRow("the listener leaves the connector") << true;
}

void ComputerTest::choosingTheComputerDuringAGameWithAPersonAsksAndSaysQuit()
{
    QFETCH(bool, listenerLeaves);
    const ScopedPath path(botDirectory() + ":" + qEnvironmentVariable("PATH"));
    SeamRecorders rec;
    TwoCopies game;
    QVERIFY(game.start());
    // The same steps run from either side; the one who leaves and the one left behind simply
    // change places.
    GameWindow &leaver = listenerLeaves ? *game.listener : *game.connector;
    GameWindow &person = listenerLeaves ? *game.connector : *game.listener;
    leaver.show();
    QVERIFY(QTest::qWaitForWindowExposed(&leaver));
    auto *const button = leaver.findChild<QPushButton *>("ComputerButton");
    // Looks the box up anew at every call, because it goes away once answered and a kept pointer
    // would then dangle. Its result is therefore tested for null before use.
    const auto question = [&] { return leaver.findChild<QMessageBox *>("LeaveGameQuestion"); };

    // Asked, and the player keeps playing: nothing changes.
    QVERIFY(press(button));
    QVERIFY(question() && waitUntil([&] { return question()->isVisible(); }));
    question()->findChild<QPushButton *>("KeepPlaying")->click();
    // The box must be gone before it is asked for again, or the second press could find the old
    // one.
    QVERIFY(waitUntil([&] { return !question(); }));
    // Staying in the game must not lead on to the choice of a computer opponent.
    QVERIFY(!leaver.findChild<QDialog *>("ComputerDialog"));
    QVERIFY(person.core().rules().sessionLive() && leaver.core().rules().sessionLive());

    // Asked again, and the player leaves: the person reads that this copy left.
    QVERIFY(press(button));
    QVERIFY(question() && waitUntil([&] { return question()->isVisible(); }));
    question()->findChild<QPushButton *>("LeaveGame")->click();
    auto *dialog = leaver.findChild<QDialog *>("ComputerDialog");
    QVERIFY(dialog && waitUntil([&] { return dialog->isVisible(); }));
    dialog->findChild<QPushButton *>("PlayComputer")->click();
    // Waits on the person's side for the session to end; only then is that copy's log complete
    // enough to read.
    QVERIFY(waitUntil([&] { return !person.core().rules().sessionLive(); }));
    const QStringList personLog = lines(control<TextBox>(person, "StatusLogView"));
    QVERIFY2(personLog.contains("The opponent has left the game."), qPrintable(personLog.join('\n')));
    // The person should read a plain departure. The word "reset" would mean that the connection
    // broke off without a goodbye.
    QVERIFY2(!personLog.join('\n').contains("reset"), qPrintable(personLog.join('\n')));
    // The leaver has a live session again, this time with the computer, so leaving one game did
    // not stand in the way of the next.
    QVERIFY(waitUntil([&] { return leaver.core().rules().sessionLive(); }, 15000)); // the computer's game
    QVERIFY2(rec.boxes.boxes.empty(), qPrintable(rec.boxes.shown().join('\n')));
}

void ComputerTest::choosingTheComputerClosesTheOptionsPanelAsOkDoes()
{
    const ScopedPath path(botDirectory() + ":" + qEnvironmentVariable("PATH"));
    SeamRecorders rec;
    auto window = makeCopy();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    control<QLineEdit>(*window, "NicknameField")->setText("Ada");
    // Checked beforehand, so that the panel being hidden below is the work of the choice and not
    // how the window began.
    QVERIFY(shown(*window, control<CaptionPanel>(*window, "OptionsPanel")));
    QVERIFY(chooseGame(*window, "Beginner", false));
    QVERIFY(!shown(*window, control<CaptionPanel>(*window, "OptionsPanel")));
    // The timer that blinks the logo belongs to the time before OK, so it must have stopped as
    // well.
    QVERIFY(!control<QTimer>(*window, "LogoBlinkTimer")->isActive());
    QCOMPARE(control<QLineEdit>(*window, "NicknameField")->text(), QStringLiteral("Ada"));
}

void ComputerTest::theStartUpGameJoinsTheComputerOnceOkIsPressed()
{
    const ScopedPath path(botDirectory() + ":" + qEnvironmentVariable("PATH"));
    SeamRecorders rec;
    auto window = makeCopy();
    StartOptions options;
    // Sets the options as the parsed command line would give them, without starting another
    // program.
    options.computer = true;
    options.level = 3;
    applyStartOptions(*window, options);
    window->show();
    auto *computer = window->findChild<ComputerOpponent *>();
    QSignalSpy listening(computer, &ComputerOpponent::listening);
    QVERIFY(listening.wait(15000));
    // Lets the window react to the ready signal, so the two checks below see its answer and not
    // merely a delay.
    QCoreApplication::processEvents();
    // Ready, but the player has not pressed OK yet.
    QVERIFY(!lines(control<TextBox>(*window, "StatusLogView")).join('\n').contains("Attempting to connect"));
    QCOMPARE(window->core().rules().link, SessionLink::None);
    // The computer has been waiting since the start, so this press alone is enough to make the
    // window connect.
    QVERIFY(press(control<GlyphButton>(*window, "OptionsOkButton")));
    QVERIFY(waitUntil([&] { return lines(control<TextBox>(*window, "StatusLogView")).contains("Online with host."); }, 15000));
    const QStringList arguments = computer->arguments();
    QCOMPARE(arguments.mid(arguments.indexOf("--level"), 2), (QStringList{"--level", "3"}));
    QVERIFY2(rec.boxes.boxes.empty(), qPrintable(rec.boxes.shown().join('\n')));
}

void ComputerTest::theDesktopEntrysCommandPlaysTheComputerAndEndsItWithTheWindow()
{
    // The real program as the entry starts it: `tumblegrid --computer`.
    QTemporaryDir config;
    QProcess game;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Runs the program without a display, and the next line without a sound device.
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("SDL_AUDIODRIVER", "dummy");
    env.insert("XDG_CONFIG_HOME", config.path());
    env.insert("PATH", botDirectory() + ":" + env.value("PATH"));
    game.setProcessEnvironment(env);
    game.setProcessChannelMode(QProcess::MergedChannels);
    game.start(QStringLiteral(TUMBLEGRID_PROGRAM), {"--computer", "--level", "2"});
    QVERIFY(game.waitForStarted(10000));
    QStringList bot;
    QVERIFY(waitUntil([&] {
        const QList<QStringList> children = childrenOf(game.processId());
        // A process can have an empty command line, which leaves just its pid in the list, so the
        // size is checked before index 1 is read.
        for (const QStringList &child : children)
            if (child.size() > 1 && child.at(1).endsWith("tumblegrid-bot"))
                bot = child;
        return !bot.isEmpty();
    }, 15000));
    // Skips the pid and the program's path. The rest must match in full and in order: any free
    // port, one player, this machine only, and the level given to the game.
    QCOMPARE(bot.mid(2), (QStringList{"--listen", "--port", "0", "--players", "1", "--loopback", "--level", "2"}));
    const qint64 botPid = bot.first().toLongLong();

    game.terminate(); // as a desktop session ends it: the window closes
    QVERIFY(game.waitForFinished(15000));
    QCOMPARE(game.exitCode(), 0);
    // The computer is the game's child, not this test's, so some other process has to reap it and
    // a short wait is needed. Its missing /proc entry counts as well.
    QVERIFY(waitUntil([&] { return processGone(botPid) || !QFile::exists(QString("/proc/%1").arg(botPid)); }, 5000));
    // The level given on the command line is the one offered next time.
    QSettings settings(config.filePath("tumblegrid/tumblegrid.conf"), QSettings::NativeFormat);
    // Read only after the game has ended, when its settings have been written out.
    QCOMPARE(settings.value("computer/level").toInt(), 2);
}

void ComputerTest::failuresToStartAreShownToThePlayer_data()
{
    QTest::addColumn<QString>("script"); // empty: no computer anywhere
    QTest::addColumn<bool>("computerFirst");
    QTest::addColumn<QString>("box");
    // With no script written, PATH leads to an empty directory.
    QTest::newRow("no computer installed")
        << QString() << false
        << "Play the computer: The computer opponent (tumblegrid-bot) is not installed beside this program or on PATH.";
    QTest::newRow("the listening computer ends at once")
        << "echo 'tumblegrid-bot: cannot listen: Permission denied' >&2; exit 1" << false
        << "Play the computer: The computer opponent stopped before the game began: cannot listen: Permission denied.";
    // The only row where the computer moves first, so it is the one to connect, and its reason
    // names that step.
    QTest::newRow("the joining computer cannot connect")
        << "echo 'tumblegrid-bot: cannot connect: Connection refused' >&2; exit 1" << true
        << "Play the computer: The computer opponent stopped before the game began: cannot connect: Connection refused.";
}

void ComputerTest::failuresToStartAreShownToThePlayer()
{
    QFETCH(QString, script);
    QFETCH(bool, computerFirst);
    QFETCH(QString, box);
    QTemporaryDir dir;
    if (!script.isEmpty())
        writeScript(dir, script);
    // PATH is this directory alone, which keeps a real computer out of reach. The scripts still
    // work, as they use nothing but the shell's own echo and exit.
    const ScopedPath path(dir.path());
    SeamRecorders rec;
    auto window = makeCopy();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    QVERIFY(chooseGame(*window, "Beginner", computerFirst));
    QVERIFY(waitUntil([&] { return !rec.boxes.boxes.empty(); }, 10000));
    // The list must hold exactly this one box, so a failure told twice would not pass.
    QCOMPARE(rec.boxes.shown(), QStringList{box});
}

QTEST_MAIN(ComputerTest)
#include "tst_computer.moc"
