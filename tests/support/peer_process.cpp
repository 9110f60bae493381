#include "support/peer_process.h"

#include "support/wait.h"

#include <QCoreApplication>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace peerprocess {

std::optional<Role> roleFrom(int argc, char **argv)
{
    if (argc < 3 || std::strcmp(argv[1], "--copy") != 0)
        return std::nullopt;
    Role role;
    role.listen = std::strcmp(argv[2], "listen") == 0;
    if (!role.listen && argc >= 4)
        role.port = quint16(std::atoi(argv[3]));
    return role;
}

void say(const QByteArray &line)
{
    std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

void sayListening(quint16 port)
{
    say("listening " + QByteArray::number(port));
}

} // namespace peerprocess

PeerProcess::PeerProcess(quint16 connectTo)
{
    m_process.setProgram(QCoreApplication::applicationFilePath());
    m_process.setArguments(connectTo == 0 ? QStringList{QStringLiteral("--copy"), QStringLiteral("listen")}
                                          : QStringList{QStringLiteral("--copy"), QStringLiteral("connect"),
                                                        QString::number(connectTo)});
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start();
}

PeerProcess::~PeerProcess()
{
    kill();
}

QList<QByteArray> PeerProcess::lines()
{
    m_output += m_process.readAllStandardOutput();
    QList<QByteArray> complete = m_output.split('\n');
    complete.removeLast(); // a line still being written counts once it ends
    return complete;
}

bool PeerProcess::waitForLine(const QByteArray &line, int ms)
{
    return waitUntil([&] { return lines().contains(line); }, ms);
}

quint16 PeerProcess::waitListening(int ms)
{
    quint16 port = 0;
    waitUntil([&] {
        for (const QByteArray &line : lines())
            if (line.startsWith("listening "))
                port = quint16(line.mid(10).toUInt());
        return port != 0;
    }, ms);
    return port;
}

void PeerProcess::stop()
{
    if (m_process.state() != QProcess::NotRunning)
        ::kill(pid_t(pid()), SIGSTOP);
}

void PeerProcess::kill()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    ::kill(pid_t(pid()), SIGKILL);
    m_process.waitForFinished(5000);
}
