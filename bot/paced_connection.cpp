/*
 * Queues outgoing messages and lets them leave one at a time. send() sorts a text into a kind and
 * queues it, then pump() sends what is due and sets m_pace to call it again for the rest. Closing
 * lines skip the queue, and after stop() later sends are ignored.
 */
#include "bot/paced_connection.h"

#include "net/wire.h"

#include <algorithm>

namespace bot {

namespace {
constexpr int kGapMs = 60;
constexpr int kGapAfterChatMs = 400;
} // namespace

PacedConnection::PacedConnection(Hooks hooks) : m_hooks(std::move(hooks)), m_pace([this] { pump(); }) {}

void PacedConnection::send(const QString &text)
{
    if (m_stopped)
        return;
    // The refusal, the parting line and "QUIT" are the last words: the
    // connection closes right after them, so they leave at once and alone.
    if (text == wire::refusalLine() || text == wire::partingLine() || text == wire::quitLine()) {
        m_outbox.clear();
        m_pace.stop();
        m_hooks.send(text);
        return;
    }
    Kind kind = Kind::Other;
    switch (wire::classify(text)) {
    case wire::Message::Chat:
        kind = Kind::Chat;
        break;
    case wire::Message::HandshakeAnswer:
    case wire::Message::Bombless:
        kind = Kind::Answer;
        break;
    case wire::Message::Move:
    case wire::Message::Bomb:
    case wire::Message::Draw:
        kind = Kind::Game;
        break;
    default:
        break;
    }
    // A query that comes before the last answer left would only repeat it.
    if (kind == Kind::Answer
        && std::any_of(m_outbox.begin(), m_outbox.end(), [](const Outgoing &o) { return o.kind == Kind::Answer; }))
        return;
    if (m_outbox.size() >= kOutboxLimit) {
        // Stopped before the hook is told, so whatever the hook does, it finds an empty outbox and
        // a closed connection.
        stop();
        if (m_hooks.overflowed)
            m_hooks.overflowed();
        return;
    }
    m_outbox.push_back({text, kind});
    pump();
}

void PacedConnection::dropGameMessages()
{
    m_outbox.erase(std::remove_if(m_outbox.begin(), m_outbox.end(), [](const Outgoing &o) { return o.kind == Kind::Game; }),
                   m_outbox.end());
}

void PacedConnection::stop()
{
    m_stopped = true;
    m_outbox.clear();
    m_pace.stop();
}

void PacedConnection::pump()
{
    while (!m_outbox.empty() && !m_stopped) {
        const int gap = m_lastWasChat ? kGapAfterChatMs : kGapMs;
        const qint64 since = seams::nowMs() - m_lastSendAt;
        // -1 means nothing was sent yet, so the first message leaves at once. If a chat line left
        // at 1000 ms and pump() runs at 1100, 300 of the 400 ms remain for the timer.
        if (m_lastSendAt >= 0 && since < gap) {
            if (!m_pace.isActive()) {
                m_pace.setInterval(int(gap - since));
                m_pace.start();
            }
            return;
        }
        // Copied, removed and timed before the hook runs: should the hook call send() again, that
        // inner pump() finds the gap running and can't send this message twice.
        const Outgoing next = m_outbox.front();
        m_outbox.pop_front();
        m_lastSendAt = seams::nowMs();
        m_lastWasChat = next.kind == Kind::Chat;
        m_hooks.send(next.text);
    }
}

} // namespace bot
