#pragma once
// The receive dispatcher: each chunk the network hands over, cut into
// messages (a message split over receives joined first, within the peer's
// budget), each handed to the core by kind in the order it came, as long as
// the session it came in lasts. An accepted peer's game messages wait for
// its version answer. The boxes the peer's faults cause are shown after the
// chunk, through the one-box gate, which the session's connection boxes
// share. GameCore owns one and handles the messages.
#include "game/rules_state.h"
#include "net/message_budget.h"
#include "net/message_joiner.h"
#include "net/wire.h"
#include "seams/peer_boxes.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace core {

// What the dispatcher hands on: the messages, and what becomes of a peer
// that sends too much.
class PeerMessageHandler {
public:
    // Each message as it comes, held or not, and then (once the peer may
    // send it) the message to handle by kind.
    virtual void messageCame(const QString &message) = 0;
    virtual void handlePeerMessage(wire::Message kind, const QString &message) = 0;
    // Past the budget: a flood no copy sends.
    virtual void peerFlooded() = 0;
    // More game messages before the version answer than a copy sends.
    virtual void peerHeldTooMany() = 0;
    // After the messages of one notification (or of a piece whose rest never came).
    virtual void afterPeerData() = 0;
    // The connection the messages came on, or -1.
    virtual int openConnection() const = 0;
    virtual void log(const QString &line) = 0;

protected:
    ~PeerMessageHandler() = default;
};

class ReceiveDispatcher {
public:
    static constexpr qsizetype kMostHeldForAnswer = 8;

    ReceiveDispatcher(PeerMessageHandler &handler, const RulesState &rules);

    // A chunk as received on the open connection.
    void chunkArrived(const QString &chunk);
    // A session begins (a new peer's budget) or ends: what the last one sent goes.
    void sessionBegins();
    void sessionEnds();
    // The accepted peer answered: what it played meanwhile, in the order it came.
    void replayHeld();
    // A piece of a message waits for its rest.
    bool holdingPiece() const { return m_joiner.holding(); }

    // The peer sent something no copy sends, or that changes nothing: its box
    // comes after the chunk in hand, through the gate.
    void peerFault(std::function<void()> showBox);
    // A box about the connection, through the same gate: instead of a box on
    // top of another, or more than the peer's few a minute, notShown runs.
    void connectionBox(const std::function<void()> &showBox, const std::function<void()> &notShown, bool fromPeer);

private:
    void dispatchMessages(const QStringList &messages);
    void dispatchMessage(const QString &message);
    void pieceTimedOut(const QString &piece);
    void reportPeerFault(const std::function<void()> &showBox);
    void sessionChanges();

    PeerMessageHandler &m_handler;
    const RulesState &m_rules;
    // A message split over receives is joined; its start belongs to the session it came in.
    wire::MessageJoiner m_joiner{[this](const QString &piece) { pieceTimedOut(piece); }};
    wire::MessageBudget m_budget; // the session's peer, message by message
    seams::PeerBoxGate m_boxes;
    std::vector<std::function<void()>> *m_faults = nullptr; // boxes the chunk in hand has caused
    QStringList m_heldForAnswer; // the accepted peer's game messages that came before its answer
    quint64 m_sessionSerial = 0; // goes up as each session begins and ends
};

} // namespace core
