#pragma once
// The computer's network for its game core: what the core sends waits in a
// bounded outbox and leaves with gaps between sends, so that no two messages
// reach the peer as one chunk (a receiver reads whatever one receive returns
// as its input, and a chat line, which has no terminator, swallows whatever
// follows it). The chunk being handed in is what the core receives.
#include "core/connection.h"
#include "seams/clock.h"

#include <QString>

#include <deque>
#include <functional>

namespace bot {

class PacedConnection : public core::HandedConnection {
public:
    // The one connection's handle as the core sees it: the session owns the
    // real socket, so any fixed number tells it apart from none.
    static constexpr int kHandle = 1;
    // Far more than a game ever has waiting (a move, a draw or win line, a chat
    // line, a rematch): only a peer that makes it owe answers without end gets here.
    static constexpr std::size_t kOutboxLimit = 64;

    struct Hooks {
        std::function<void(const QString &)> send; // one message, one send
        std::function<void()> overflowed;          // the outbox reached its limit
        std::function<int()> retransmitTimeoutMs;  // the real connection's path
    };
    explicit PacedConnection(Hooks hooks);
    PacedConnection(const PacedConnection &) = delete;
    PacedConnection &operator=(const PacedConnection &) = delete;

    // The chunk the next GameCore::dataArrived reads.
    void hand(const QString &chunk) { m_chunk = chunk; }
    // A new game: what was queued for the finished one must not reach it.
    void dropGameMessages();
    // Nothing more leaves, queued or not.
    void stop();
    bool stopped() const { return m_stopped; }
    std::size_t waiting() const { return m_outbox.size(); }

    void send(const QString &text) override;
    QString received() override { return m_chunk; }
    void close() override { stop(); }
    int openConnection() const override { return m_stopped ? -1 : kHandle; }
    bool lastSendReplacedCharacters() const override { return false; }
    int retransmitTimeoutMs() const override { return m_hooks.retransmitTimeoutMs ? m_hooks.retransmitTimeoutMs() : 0; }

private:
    // Answer: the handshake answer and "BOMBLESS", not repeated while one waits.
    // Game: the own moves, bombs and draw line of the game being played.
    enum class Kind { Game, Chat, Answer, Other };
    void pump();

    Hooks m_hooks;
    QString m_chunk;
    struct Outgoing {
        QString text;
        Kind kind;
    };
    std::deque<Outgoing> m_outbox;
    seams::OneShot m_pace; // the program's clock, so a test moves the gaps by hand
    qint64 m_lastSendAt = -1;
    bool m_lastWasChat = false;
    bool m_stopped = false;
};

} // namespace bot
