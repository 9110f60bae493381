#pragma once
// One session at a time: its link and socket, what belongs to its peer (the
// count of accepted peers, its nickname, its ask for a bombless game, the
// line about unsent characters, its answer to the version query), and the
// listener's check that an accepted peer answers in time. The state lives in
// the rules' state, where the view reads it; GameCore owns one of these and
// runs what a session's start and end do to the game.
#include "core/receive_dispatcher.h"
#include "game/rules_state.h"
#include "seams/clock.h"

#include <functional>

namespace core {

class PeerSession {
public:
    static constexpr int kHandshakeCheckMs = 3000;

    // answerOverdue runs when the accepted peer's time is up; the check's
    // timer is a child of timerParent, named "HandshakeTimer".
    PeerSession(RulesState &rules, ReceiveDispatcher &dispatcher, QObject *timerParent, std::function<void()> answerOverdue);

    // An attempt to reach a host: under way before its socket is known, then
    // with the socket it got (none: nothing to wait for).
    void attemptStarts();
    void attemptGot(int socket);
    // An attempt on a socket someone else connects (the computer's server).
    void attemptOn(int socket);
    bool isAttempt(int socket) const;
    // A failure reported while the attempt is still being made, on the open connection.
    bool attemptStarting(int socket, int openConnection) const;

    // Whether a report about this socket is about the session in hand.
    bool owns(int socket) const;
    // A listener takes a joiner only with no session and no peer.
    bool acceptsJoiner() const;

    void begin(SessionLink link, int socket);
    struct Ended {
        SessionLink link = SessionLink::None;
        int socket = -1;
    };
    // Over before anything else runs, so that what the close reports is
    // ignored and nothing the peer sent acts any more; none when no session was.
    Ended end();

    // The accepted peer's time to answer, from now: three seconds, and on a
    // slow path one retransmission more (at most three seconds more).
    void startAnswerCheck(int retransmitTimeoutMs);
    void stopAnswerCheck() { m_answerCheck.stop(); }
    bool answerOverdue() const;
    // The overdue peer's socket, let go of before the parting line.
    int letGoOfSocket();

private:
    RulesState &m_rules;
    ReceiveDispatcher &m_dispatcher;
    seams::OneShot m_answerCheck;
};

} // namespace core
