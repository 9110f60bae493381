/*
 * Stands in for the network beneath a game core, with no socket involved. A core's calls are
 * recorded as text, while a test or CorePair calls receive, which parks one chunk and tells the
 * core that data is there. CoreCopy wires one core to one such network, and CorePair joins two of
 * them, so a message crosses only while deliver runs.
 */
#include "support/fake_connection.h"

#include <utility>

void FakeConnection::send(const QString &text)
{
    sent << text;
    // The message is recorded even with no connection open, but onSend then stays silent.
    if (onSend && open >= 0)
        onSend(text);
}

QString FakeConnection::received()
{
    // Reading empties incoming, so a chunk is handed out once and a second call gets an empty
    // string.
    return std::exchange(incoming, QString());
}

void FakeConnection::close()
{
    actions << QStringLiteral("close");
    open = -1;
}

void FakeConnection::listen(const QString &port, core::Reach reach)
{
    actions << QStringLiteral("listen ") + port + (reach == core::Reach::ThisMachine ? QStringLiteral(" on this machine") : QString());
    // A refused listen returns before m_listening is set, so it does not make listeningPort()
    // report a port.
    if (!listenError.isEmpty() && core) {
        core->connectionFailed(-1, {core::FailureKind::Other, listenError});
        return;
    }
    m_listening = true;
}

void FakeConnection::stopListening()
{
    actions << QStringLiteral("stop listening");
    m_listening = false;
}

void FakeConnection::connectTo(const QString &host, const QString &port)
{
    actions << QStringLiteral("connect ") + host + QLatin1Char(':') + port;
    if (connectMakesSocket)
        open = m_nextHandle++;
}

int FakeConnection::accept()
{
    actions << QStringLiteral("accept");
    open = m_nextHandle++;
    return open;
}

void FakeConnection::receive(const QString &chunk)
{
    // The chunk has to be in place before dataArrived, because the core can call received() inside
    // that call.
    incoming = chunk;
    core->dataArrived(open);
}

CoreCopy::CoreCopy() : core(std::make_unique<GameCore>())
{
    // net.core and the lambdas below hold addresses into this object, so it must stay where it was
    // built.
    net.core = core.get();
    core->setConnection(&net);
    core->setPort(QStringLiteral("0"));
    QObject::connect(core.get(), &GameCore::statusLine, [this](const QString &line) { log << line; });
    QObject::connect(core.get(), &GameCore::statusCleared, [this] { log.clear(); });
    QObject::connect(core.get(), &GameCore::chatLine, [this](const QString &line) { chat << line; });
}

void CorePair::connect()
{
    listener->setListening(true);
    joiner->connectTo(QStringLiteral("192.0.2.1"));
    listener->joinerWaiting(0);
    // connectTo has just put the joiner's new handle in net.open, so this call must come after it.
    joiner->connectedToHost(joiner.net.open);
    deliver();
}

void CorePair::deliver()
{
    // The counters outlive the call, so each message is carried once. Replies that a receive
    // provokes are appended to sent and picked up by the same loop; messages for a side with no
    // open connection stay uncarried.
    for (;;) {
        if (m_carriedToJoiner < listener.net.sent.size() && joiner.net.open >= 0) {
            joiner.net.receive(listener.net.sent.at(m_carriedToJoiner++));
        } else if (m_carriedToListener < joiner.net.sent.size() && listener.net.open >= 0) {
            listener.net.receive(joiner.net.sent.at(m_carriedToListener++));
        } else {
            return;
        }
    }
}

void CorePair::play(const QList<int> &own, const QList<int> &other)
{
    // With own {4, 5} and other {4}, the joiner plays 4, the listener 4, the joiner 5. Entries of
    // other beyond own's length are not played.
    for (int i = 0; i < own.size(); ++i) {
        joiner->pressColumn(own.at(i));
        deliver();
        if (i < other.size()) {
            listener->pressColumn(other.at(i));
            deliver();
        }
    }
}
