/*
 * Turns a socket component's callbacks into a list of events that tests can count and filter, and
 * sets up loopback connections on ports the kernel picks. The helpers that listen attach their log
 * first, so no early event is missed; a reaction then accepts the joiner from inside the event.
 * The rest asks the system about unread bytes and open descriptors.
 */
#include "support/socket_fixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>

#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace sockettest {

void EventLog::attach(sockets::SocketComponent &sockets)
{
    // Captures the log by pointer, so the log must outlive the handlers it installs.
    auto record = [this](const QString &kind, int socket, int error = 0, const QString &msg = QString()) {
        // A local copy goes to react: a reaction may raise more events, and appending those could
        // move the list's storage.
        const SocketEvent event{kind, socket, error, msg};
        events << event;
        if (react)
            react(event);
    };
    sockets.onDataAvailable = [record](int s) { record(QStringLiteral("DataAvailable"), s); };
    sockets.onReadyToSend = [record](int s) { record(QStringLiteral("DataNeeded"), s); };
    sockets.onPeerClosed = [record](int s) { record(QStringLiteral("SessionClosed"), s); };
    sockets.onJoinerWaiting = [record](int s) { record(QStringLiteral("SessionAvailable"), s); };
    sockets.onConnected = [record](int s) { record(QStringLiteral("SessionConnected"), s); };
    sockets.onError = [record](int s, int error, const QString &msg) {
        record(QStringLiteral("Error"), s, error, msg);
    };
}

int EventLog::count(const QString &kind) const
{
    return int(ofKind(kind).size());
}

QList<SocketEvent> EventLog::ofKind(const QString &kind) const
{
    QList<SocketEvent> found;
    for (const SocketEvent &e : events)
        if (e.kind == kind)
            found << e;
    return found;
}

QStringList EventLog::kinds() const
{
    QStringList list;
    for (const SocketEvent &e : events)
        list << e.kind;
    return list;
}

QList<int> EventLog::errors() const
{
    QList<int> list;
    for (const SocketEvent &e : ofKind(QStringLiteral("Error")))
        list << e.error;
    return list;
}

void settle()
{
    // Several rounds, since handling one event can post or trigger another; the fixed number keeps
    // a busy source from holding the test for ever.
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        QCoreApplication::sendPostedEvents();
    }
}

int pendingBytes(int fd)
{
    int n = 0;
    // -1 marks a failed query, which keeps it apart from an empty queue's 0.
    return ::ioctl(fd, FIONREAD, &n) == 0 ? n : -1;
}

quint16 listenAccepting(EventLog &log, sockets::SocketComponent &sockets)
{
    log.attach(sockets);
    log.react = [&sockets](const SocketEvent &e) {
        if (e.kind == QLatin1String("SessionAvailable"))
            sockets.accept();
    };
    sockets.port = QStringLiteral("0");
    sockets.listen();
    return boundPort(sockets.listeningSocket());
}

bool Pair::connect()
{
    serverLog.attach(server);
    clientLog.attach(client);
    serverLog.react = [this](const SocketEvent &e) {
        if (e.kind == QLatin1String("SessionAvailable"))
            accepted = server.accept();
    };
    server.port = QStringLiteral("0");
    server.listen();
    port = boundPort(server.listeningSocket());
    client.host = QStringLiteral("127.0.0.1");
    client.port = QString::number(port);
    client.connectToHost();
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 5000
           && (serverLog.count(QStringLiteral("DataNeeded")) == 0 || clientLog.count(QStringLiteral("DataNeeded")) == 0))
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    // A side that reported ready twice fails here as well as one that never did.
    return accepted >= 0 && serverLog.count(QStringLiteral("DataNeeded")) == 1
           && clientLog.count(QStringLiteral("DataNeeded")) == 1;
}

int openDescriptors()
{
    // Sockets and pipes count as system entries, so QDir::System is needed to see them. Reading
    // the directory takes a descriptor too: compare two counts, not one with a fixed number.
    return int(QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::System).size());
}

} // namespace sockettest
