#pragma once
// A network for a game core without sockets: it records what the core sends
// and does, and hands the core what a test puts in as received. Two of them
// joined (CorePair) carry each message from one core to the other as one
// receive, when the test says so, so whole games run in microseconds.
#include "core/connection.h"
#include "core/game_core.h"

#include <QStringList>
#include <functional>
#include <memory>

class FakeConnection : public core::Connection {
public:
    QStringList sent;    // every message sent, in order
    QStringList actions; // "listen 0", "listen 0 on this machine", "connect host:0", "accept", "turn away", "close", "stop listening"
    QString incoming;    // what the next received() returns
    int open = -1;       // the open connection's handle
    bool replacesCharacters = false;
    QString listenError; // a failure the listen reports (through the core's failure handler)
    bool connectMakesSocket = true; // false: an attempt that got no socket and reported nothing
    GameCore *core = nullptr;
    // Runs for each message sent while the connection is open, after it is recorded.
    std::function<void(const QString &)> onSend;

    void send(const QString &text) override;
    QString received() override;
    void close() override;
    int openConnection() const override { return open; }
    bool lastSendReplacedCharacters() const override { return replacesCharacters; }
    void listen(const QString &port, core::Reach reach) override;
    void stopListening() override;
    quint16 listeningPort() const override { return m_listening ? 40000 : 0; }
    void connectTo(const QString &host, const QString &port) override;
    int accept() override;
    void turnAway() override { actions << QStringLiteral("turn away"); }

    // The peer's chunk, handed to the core as one receive.
    void receive(const QString &chunk);

private:
    bool m_listening = false;
    int m_nextHandle = 10;
};

// One game core with its fake network, and the status and chat lines it wrote.
// Its port is 0, any free one, as every copy in a test has: nothing binds it here,
// and a core that ever reached a real socket would not take the game's own.
struct CoreCopy {
    CoreCopy();
    std::unique_ptr<GameCore> core;
    FakeConnection net;
    QStringList log;
    QStringList chat;
    GameCore *operator->() { return core.get(); }
    const RulesState &rules() const { return core->rules(); }
    const ViewState &view() const { return core->view(); }
};

// Two cores on one connection: the listener (player 1) and the joiner.
struct CorePair {
    CoreCopy listener;
    CoreCopy joiner;
    // Starts the session: the listener accepts, the joiner is connected, and
    // the version query and its answer are carried over.
    void connect();
    // Carries what each side has sent so far to the other, one message per
    // receive, until nothing is left to carry.
    void deliver();
    // The joiner (player 2) moves first: it plays `own`, the listener
    // `other`, one disc each in turn, each carried over at once, until the
    // joiner's list is used up.
    void play(const QList<int> &own, const QList<int> &other);

private:
    int m_carriedToJoiner = 0;
    int m_carriedToListener = 0;
};
