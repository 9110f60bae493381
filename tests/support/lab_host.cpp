/*
 * Uses the lab script in three ways: to replace this process with one inside a new lab, to run a
 * single command to its end, and to keep a program running in one host. A Program gathers its
 * output through read, called both from the process's signal and from the query methods, so a
 * query also sees output that no event loop has delivered yet. All Programs share one clock, so
 * times taken from different hosts can be compared.
 */
#include "support/lab_host.h"

#include "support/wait.h"

#include <QCoreApplication>

#include <csignal>
#include <cstdlib>
#include <unistd.h>
#include <vector>

namespace lab {

namespace {
QElapsedTimer &testClock()
{
    static QElapsedTimer clock = [] {
        QElapsedTimer c;
        c.start();
        return c;
    }();
    return clock;
}

QString labScript()
{
    return QStringLiteral(TUMBLEGRID_LAB_SCRIPT);
}
} // namespace

int runInLab(int argc, char **argv, const QStringList &hosts)
{
    // LAB_DIR counts as being inside a lab already; without this test the program started there
    // would try to start a lab again.
    if (std::getenv("LAB_DIR") || ::geteuid() != 0)
        return -1;
    // args only points into these two byte arrays, so they must live until execv.
    const QByteArray script = labScript().toLocal8Bit();
    const QByteArray names = hosts.join(QLatin1Char(',')).toLocal8Bit();
    // For hosts a and b and a test started as "t -v", the command becomes: script run --hosts a,b
    // -- t -v.
    std::vector<char *> args{const_cast<char *>(script.constData()), const_cast<char *>("run"),
                             const_cast<char *>("--hosts"), const_cast<char *>(names.constData()),
                             const_cast<char *>("--")};
    for (int i = 0; i < argc; ++i)
        args.push_back(argv[i]);
    // execv finds the end of the list by this null pointer. It returns only on failure, so the
    // line after it is reached only then.
    args.push_back(nullptr);
    ::execv(script.constData(), args.data());
    return 127; // the lab could not be started
}

QString missing()
{
    if (std::getenv("LAB_DIR"))
        return QString();
    return QStringLiteral("the namespace lab needs root");
}

bool script(const QStringList &args, QString *output, int ms)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(labScript(), args);
    // A timeout, a crash and a nonzero exit code all count as failure, and output is then left
    // untouched.
    if (!process.waitForFinished(ms) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        process.kill();
        process.waitForFinished(1000);
        return false;
    }
    if (output)
        *output = QString::fromLocal8Bit(process.readAllStandardOutput()).trimmed();
    return true;
}

QString address(const QString &host)
{
    // Stays empty when the script fails, so an empty result means no address was found.
    QString text;
    script({QStringLiteral("addr"), host}, &text);
    return text;
}

Program::Program(const QString &host, const QString &program, const QStringList &args)
{
    // Starts the shared clock before the first program does, so that program's start-up time shows
    // in its timestamps.
    testClock();
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QObject::connect(&m_process, &QProcess::readyReadStandardOutput, [this] { read(); });
    m_process.start(labScript(), QStringList{QStringLiteral("exec"), host, program} + args);
}

Program::~Program()
{
    // Asks the program to end first and kills it only after three seconds, so it gets a chance to
    // shut down by itself.
    if (running()) {
        m_process.terminate();
        if (!m_process.waitForFinished(3000)) {
            m_process.kill();
            m_process.waitForFinished(3000);
        }
    }
}

qint64 Program::clock()
{
    return testClock().elapsed();
}

void Program::read()
{
    // Output arrives in arbitrary pieces. After "ab\ncd", the line "ab" is stored and "cd" waits
    // in m_partial for its newline. The time kept is when the line was read, not when it was
    // written.
    m_partial += m_process.readAllStandardOutput();
    qsizetype end;
    while ((end = m_partial.indexOf('\n')) >= 0) {
        m_lines.append({clock(), m_partial.left(end)});
        m_partial.remove(0, end + 1);
    }
}

qint64 Program::waitFor(const QByteArray &prefix, int ms, qsizetype from)
{
    qint64 at = -1;
    // Every poll scans again from `from`, so a line that came before the call is found as well.
    // Passing an earlier lineCount() limits the search to later lines.
    waitUntil([&] {
        read();
        for (qsizetype i = from; i < m_lines.size(); ++i)
            if (m_lines[i].second.startsWith(prefix)) {
                at = m_lines[i].first;
                return true;
            }
        return false;
    }, ms);
    return at;
}

qsizetype Program::lineCount()
{
    read();
    return m_lines.size();
}

QList<std::pair<qint64, QByteArray>> Program::lines()
{
    read();
    return m_lines;
}

QList<QByteArray> Program::linesStartingWith(const QByteArray &prefix)
{
    read();
    QList<QByteArray> found;
    for (const auto &line : m_lines)
        if (line.second.startsWith(prefix))
            found << line.second.mid(prefix.size());
    return found;
}

QString Program::tail(int count)
{
    read();
    QStringList last;
    // With 3 lines and a count of 15 the difference is negative, so the start is held at 0.
    for (qsizetype i = qMax<qsizetype>(0, m_lines.size() - count); i < m_lines.size(); ++i)
        last << QString::fromUtf8(m_lines[i].second);
    return last.join(QStringLiteral(" | "));
}

void Program::write(const QByteArray &line)
{
    m_process.write(line + '\n');
}

bool Program::waitEnded(int ms)
{
    const bool ended = m_process.waitForFinished(ms);
    read();
    return ended;
}

QString portOf(Program &listener, int ms)
{
    if (listener.waitFor("listening ", ms) < 0)
        return QString();
    // waitFor has found such a line, so the list is not empty. "listening on port 5000 at level 2"
    // is cut to "on port 5000 at level 2", then to "5000 at level 2", and its first word is the
    // port; "listening 5000" needs only the first cut.
    QByteArray said = listener.linesStartingWith("listening ").constFirst();
    if (said.startsWith("on port "))
        said = said.mid(8);
    return QString::fromLatin1(said.split(' ').constFirst());
}

} // namespace lab
