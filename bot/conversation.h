#pragma once
// The computer's side of one connection: it cuts each received chunk into
// messages (joining one split over receives), answers them as a copy of the
// game does, plays its games and paces its own sends so that no two messages
// reach the peer as one chunk. What waits to be sent is bounded, and a peer
// silent for too long is let go.
#include "bot/match.h"
#include "bot/settings.h"
#include "net/message_joiner.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>

#include <deque>
#include <functional>

namespace bot {

class Thinker;

class Conversation : public QObject {
    Q_OBJECT
public:
    struct Hooks {
        std::function<void(const QString &)> send;   // one message, one send
        std::function<void(const QString &)> hangUp; // close the connection, with the reason
        std::function<void(const QString &)> report; // one line for the operator
        std::function<void()> began;                 // the game with this peer begins
    };
    Conversation(const Settings &settings, bool listening, Hooks hooks, QObject *parent = nullptr);
    ~Conversation() override;

    // The connection is made: the listening side asks for the version and
    // gives the peer three seconds to answer.
    void begin();
    // One received chunk, as one receive returned it.
    void receive(const QString &chunk);
    // The connecting side says goodbye, as a copy's closing window does.
    void leave();
    // The connection is gone: nothing more is sent, reported or thought.
    void end();

    const Match &match() const { return m_match; }
    int gamesFinished() const { return m_games; }
    bool ready() const { return m_ready; }
    bool thinking() const;

private:
    void receiveMessages(const QStringList &messages);
    void handle(const QString &message);
    void answerVersionQuery();
    void peerVerified();
    void peerMove(const QString &message);
    void greet();
    void newGame();
    void gameEnded();
    void think();
    Thinker &thinker();
    void cancelThinking();
    void decided(int move, int generation);
    void refuse();
    void verificationDeadline();
    void idleLimitReached();

    // Answer: the handshake answer and the bombless request that follows it.
    enum class Kind { Game, Chat, Answer, Other };
    void queue(const QString &text, Kind kind);
    void pump();

    Settings m_settings;
    bool m_listening;
    wire::MessageJoiner m_joiner; // a message split over receives, joined
    Hooks m_hooks;
    Match m_match;
    Thinker *m_thinker = nullptr;
    QTimer m_verification;
    QTimer m_idle;
    int m_idleMs;
    QElapsedTimer m_lastHeard;
    QTimer m_pace;
    QTimer m_rematch;
    QElapsedTimer m_sinceSend;
    bool m_lastWasChat = false;
    struct Outgoing {
        QString text;
        Kind kind;
        int generation;
    };
    std::deque<Outgoing> m_outbox;
    bool m_ready = false;    // verified (listening) or version answered (connecting)
    bool m_greeted = false;
    bool m_bombless = false; // for every game with this peer
    bool m_endReported = false;
    bool m_hungUp = false;
    int m_generation = 0;    // goes up whenever the position changes but by our own move
    int m_thinkingFor = -1;
    int m_games = 0;
};

// The operator's line for a finished game, e.g. "game 2: computer won in 21
// moves, 1 bomb fired by the computer and 2 by the opponent".
QString gameResultLine(int game, Result result, int moves, int ownBombs, int peerBombs);

} // namespace bot
