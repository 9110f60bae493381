#include "core/peer_session.h"

#include <QtGlobal>

#include <utility>

namespace core {

namespace {
// The socket handle of an attempt while the connect is still being made.
constexpr int kAttemptStarting = -2;
// A path whose lost segments take this long to come again is a slow one.
constexpr int kSlowRetransmitMs = 1000;
} // namespace

PeerSession::PeerSession(RulesState &rules, ReceiveDispatcher &dispatcher, QObject *timerParent,
                         std::function<void()> answerOverdue)
    : m_rules(rules), m_dispatcher(dispatcher), m_answerCheck(std::move(answerOverdue), kHandshakeCheckMs)
{
    m_answerCheck.setObjectName(QStringLiteral("HandshakeTimer"));
    m_answerCheck.setParent(timerParent);
    m_answerCheck.setPrecise(); // the peer gets its full three seconds
}

void PeerSession::attemptStarts()
{
    m_rules.link = SessionLink::Connecting;
    m_rules.sessionSocket = kAttemptStarting;
}

void PeerSession::attemptGot(int socket)
{
    if (m_rules.link != SessionLink::Connecting)
        return; // the attempt has ended already
    m_rules.sessionSocket = socket;
    if (socket < 0)
        m_rules.link = SessionLink::None;
}

void PeerSession::attemptOn(int socket)
{
    m_rules.link = SessionLink::Connecting;
    m_rules.sessionSocket = socket;
}

bool PeerSession::isAttempt(int socket) const
{
    return m_rules.link == SessionLink::Connecting && socket == m_rules.sessionSocket;
}

bool PeerSession::attemptStarting(int socket, int openConnection) const
{
    return m_rules.sessionSocket == kAttemptStarting && socket == openConnection;
}

bool PeerSession::owns(int socket) const
{
    return m_rules.link != SessionLink::None && socket == m_rules.sessionSocket;
}

bool PeerSession::acceptsJoiner() const
{
    return m_rules.link == SessionLink::None && m_rules.peerCount == 0;
}

void PeerSession::begin(SessionLink link, int socket)
{
    RulesState &s = m_rules;
    m_dispatcher.sessionBegins();
    s.link = link;
    s.sessionSocket = socket;
    s.peerCount = link == SessionLink::Accepted ? 1 : 0;
    s.unsentCharactersLogged = false;
    s.peerMayAskBombless = true;
    s.peerNickname.clear();
}

PeerSession::Ended PeerSession::end()
{
    RulesState &s = m_rules;
    const Ended ended{s.link, s.sessionSocket};
    if (ended.link == SessionLink::None)
        return ended;
    m_dispatcher.sessionEnds();
    s.link = SessionLink::None;
    s.sessionSocket = -1;
    s.peerCount = 0;
    m_answerCheck.stop();
    return ended;
}

void PeerSession::startAnswerCheck(int retransmitTimeoutMs)
{
    // On a slow path a lost "VER" or answer comes again a retransmission
    // time-out later: an honest peer gets that much more, and one that never
    // answers is still let go. Where a retransmission is quick (a LAN: 200 ms)
    // it is three seconds.
    const int allowance = retransmitTimeoutMs >= kSlowRetransmitMs ? qMin(retransmitTimeoutMs, kHandshakeCheckMs) : 0;
    m_answerCheck.setInterval(kHandshakeCheckMs + allowance);
    m_answerCheck.start();
}

bool PeerSession::answerOverdue() const
{
    return m_rules.link == SessionLink::Accepted && !m_rules.peerVerified;
}

int PeerSession::letGoOfSocket()
{
    return std::exchange(m_rules.sessionSocket, -1);
}

} // namespace core
