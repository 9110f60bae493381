#include "core/receive_dispatcher.h"

#include "seams/clock.h"

#include <utility>

namespace core {

namespace {
// What only a verified peer may send: everything that plays the game.
bool isGameMessage(wire::Message kind)
{
    switch (kind) {
    case wire::Message::VersionQuery:
    case wire::Message::HandshakeAnswer:
    case wire::Message::Bombless:
    case wire::Message::Quit:
    case wire::Message::Chat:
        return false;
    default:
        return true;
    }
}
} // namespace

ReceiveDispatcher::ReceiveDispatcher(PeerMessageHandler &handler, const RulesState &rules)
    : m_handler(handler), m_rules(rules)
{
}

void ReceiveDispatcher::chunkArrived(const QString &chunk)
{
    dispatchMessages(m_joiner.take(chunk));
}

void ReceiveDispatcher::pieceTimedOut(const QString &piece)
{
    // The rest never came: the piece is a message of its own.
    dispatchMessages({piece});
    m_handler.afterPeerData();
}

void ReceiveDispatcher::sessionChanges()
{
    ++m_sessionSerial;
    m_joiner.drop();
    m_heldForAnswer.clear();
}

void ReceiveDispatcher::sessionBegins()
{
    sessionChanges();
    m_budget.refill();
}

void ReceiveDispatcher::sessionEnds()
{
    sessionChanges();
}

void ReceiveDispatcher::dispatchMessages(const QStringList &messages)
{
    // A box a message causes waits until the whole chunk is handled: the box
    // runs its own event loop, and later chunks must not overtake this one.
    std::vector<std::function<void()>> faults;
    std::vector<std::function<void()>> *const outer = std::exchange(m_faults, &faults);
    // The messages are their connection's: once it is closed or its session
    // over (a box may have let the next peer in meanwhile), the rest goes.
    const quint64 session = m_sessionSerial;
    const int connection = m_handler.openConnection();
    for (const QString &message : messages) {
        if (m_sessionSerial != session || m_handler.openConnection() != connection)
            break;
        if (!m_budget.take(seams::nowMs())) {
            m_handler.peerFlooded();
            break;
        }
        dispatchMessage(message);
    }
    m_faults = outer;
    for (const auto &showBox : faults)
        reportPeerFault(showBox);
}

void ReceiveDispatcher::dispatchMessage(const QString &message)
{
    m_handler.messageCame(message);
    const wire::Message kind = wire::classify(message);
    // The accepted peer plays only once it has answered the version query.
    // Player 2 may drop its first disc before the query reached it, so what
    // it plays meanwhile waits for the answer, a few messages at most; a peer
    // that never answers goes with them untouched.
    if (m_rules.link == SessionLink::Accepted && !m_rules.peerVerified && isGameMessage(kind)) {
        if (m_heldForAnswer.size() >= kMostHeldForAnswer)
            return m_handler.peerHeldTooMany();
        m_heldForAnswer << message;
        return;
    }
    m_handler.handlePeerMessage(kind, message);
}

void ReceiveDispatcher::replayHeld()
{
    const quint64 session = m_sessionSerial;
    for (const QString &held : std::exchange(m_heldForAnswer, {})) {
        if (m_sessionSerial != session)
            break;
        dispatchMessage(held);
    }
}

void ReceiveDispatcher::peerFault(std::function<void()> showBox)
{
    if (m_faults)
        m_faults->push_back(std::move(showBox));
    else
        reportPeerFault(showBox);
}

void ReceiveDispatcher::reportPeerFault(const std::function<void()> &showBox)
{
    m_boxes.report(showBox, [this](qint64 ignored) {
        m_handler.log(QStringLiteral("Unreadable messages from the opponent ignored: ") + QString::number(ignored));
    });
}

void ReceiveDispatcher::connectionBox(const std::function<void()> &showBox, const std::function<void()> &notShown,
                                      bool fromPeer)
{
    m_boxes.reportConnection(showBox, notShown, fromPeer);
}

} // namespace core
