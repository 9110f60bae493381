#include "app/computer_opponent.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>

#include <csignal>
#include <sys/prctl.h>

const char *const ComputerOpponent::kProgramName = "tumblegrid-bot";

namespace {
// The computer's stderr is kept only for the box that says why it ended.
constexpr int kErrorsKept = 2000;
// A computer asked to stop that is still there after this is killed.
constexpr int kStopWaitMs = 3000;
} // namespace

ComputerOpponent::ComputerOpponent(QObject *parent) : QObject(parent)
{
    m_process.setProcessChannelMode(QProcess::SeparateChannels);
    m_process.setStandardInputFile(QProcess::nullDevice());
    // However this program ends, even killed, the computer goes with it.
    m_process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    connect(&m_process, &QProcess::readyReadStandardOutput, this, &ComputerOpponent::readOutput);
    connect(&m_process, &QProcess::readyReadStandardError, this, [this] {
        m_errors += m_process.readAllStandardError();
        if (m_errors.size() > kErrorsKept)
            m_errors = m_errors.right(kErrorsKept);
    });
    connect(&m_process, &QProcess::finished, this, &ComputerOpponent::ended);
    connect(&m_process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart && !m_stopping)
            emit failed(QStringLiteral("The computer opponent could not be started: ") + m_process.errorString());
    });
}

ComputerOpponent::~ComputerOpponent()
{
    stop();
}

QString ComputerOpponent::findProgram(const QString &besideDirectory)
{
    const QString name = QString::fromLatin1(kProgramName);
    const QFileInfo beside(QDir(besideDirectory).filePath(name));
    if (!besideDirectory.isEmpty() && beside.isFile() && beside.isExecutable())
        return beside.absoluteFilePath();
    return QStandardPaths::findExecutable(name);
}

void ComputerOpponent::listen(const QString &program, int level)
{
    // Port 0: the system picks a free port, so the game's own port may be taken.
    // One player: the computer gives this game all its threads. It serves
    // this copy alone, so nobody else on the network may reach it.
    start(program, {QStringLiteral("--listen"), QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--players"),
                    QStringLiteral("1"), QStringLiteral("--loopback"), QStringLiteral("--level"), QString::number(level)},
          true);
}

void ComputerOpponent::join(const QString &program, int level, quint16 port)
{
    start(program, {QStringLiteral("--connect"), QStringLiteral("127.0.0.1"), QStringLiteral("--port"),
                    QString::number(port), QStringLiteral("--level"), QString::number(level)},
          false);
}

void ComputerOpponent::start(const QString &program, const QStringList &arguments, bool listens)
{
    stop();
    m_listens = listens;
    m_ready = false;
    m_stopping = false;
    m_output.clear();
    m_errors.clear();
    m_process.start(program, arguments);
}

void ComputerOpponent::stop()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_stopping = true;
    m_process.terminate(); // it takes leave of its player and ends
    if (!m_process.waitForFinished(kStopWaitMs)) {
        m_process.kill();
        m_process.waitForFinished(kStopWaitMs);
    }
}

void ComputerOpponent::readOutput()
{
    m_output += m_process.readAllStandardOutput();
    if (m_stopping)
        return; // what it prints as it goes is no news: it has been let go
    // It goes on printing a line per player and game; only the first lines matter.
    int end;
    while ((end = m_output.indexOf('\n')) >= 0) {
        const QString line = QString::fromLocal8Bit(m_output.left(end)).trimmed();
        m_output.remove(0, end + 1);
        if (m_ready)
            continue;
        static const QRegularExpression listeningLine(QStringLiteral("^listening on port (\\d+) at level \\d+$"));
        const QRegularExpressionMatch match = listeningLine.match(line);
        if (m_listens && match.hasMatch()) {
            const uint port = match.captured(1).toUInt();
            if (port == 0 || port > 65535)
                continue;
            m_ready = true;
            emit listening(quint16(port));
        } else if (!m_listens && line.startsWith(QLatin1String("joined: "))) {
            m_ready = true;
        }
    }
    if (m_output.size() > kErrorsKept)
        m_output.clear(); // no line of interest is that long
}

QString ComputerOpponent::lastComplaint() const
{
    const QList<QByteArray> lines = m_errors.trimmed().split('\n');
    QString last = QString::fromLocal8Bit(lines.isEmpty() ? QByteArray() : lines.last()).trimmed();
    const QString prefix = QString::fromLatin1(kProgramName) + QStringLiteral(": ");
    if (last.startsWith(prefix))
        last = last.mid(prefix.size());
    return last;
}

void ComputerOpponent::ended(int exitCode, QProcess::ExitStatus status)
{
    if (m_stopping)
        return;
    m_errors += m_process.readAllStandardError();
    readOutput(); // its last lines may say it had joined
    // A joining computer ends by itself when its game is over; that is no failure.
    if (!m_listens && m_ready && status == QProcess::NormalExit && exitCode == 0)
        return;
    QString why = m_ready ? QStringLiteral("The computer opponent stopped") : QStringLiteral("The computer opponent stopped before the game began");
    const QString complaint = lastComplaint();
    if (!complaint.isEmpty())
        why += QStringLiteral(": ") + complaint;
    else if (status == QProcess::CrashExit)
        why += QStringLiteral(" (it crashed)");
    else
        why += QStringLiteral(" (exit code %1)").arg(exitCode);
    emit failed(why + QLatin1Char('.'));
}
