#pragma once
// The computer's side of one connection: a game core, as a copy of the game
// has, decides everything about the conversation and the game (the handshake,
// the three-second check, moves both ways, wins and draws, bombs, the
// rematch); the conversation plays the core's side with the engine, greets,
// says how each game went, starts the next game when asked to, and lets a
// peer go that is silent for too long. What the core sends is paced.
#include "bot/engine/position.h"
#include "bot/paced_connection.h"
#include "bot/settings.h"
#include "core/game_core.h"
#include "seams/clock.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>

namespace bot {

class Thinker;

enum class Result { None, ComputerWon, PeerWon, Draw };

// One game as the operator's result line tells it.
struct GameTally {
    Result result = Result::None;
    int drops = 0;     // the discs both sides dropped
    int ownBombs = 0;  // fired by the computer
    int peerBombs = 0; // fired by the opponent
};

class Conversation : public QObject {
    Q_OBJECT
public:
    struct Hooks {
        std::function<void(const QString &)> send;   // one message, one send
        std::function<void(const QString &)> hangUp; // close the connection, with the reason
        std::function<void(const QString &)> report; // one line for the operator
        std::function<void()> began;                 // the game with this peer begins
        std::function<int()> retransmitTimeoutMs;    // the path's, as the kernel measured it
    };
    Conversation(const Settings &settings, bool listening, Hooks hooks, QObject *parent = nullptr);
    ~Conversation() override;

    // The connection is made: the listening side asks for the version and
    // gives the peer three seconds to answer; the connecting side waits for
    // the question.
    void begin();
    // One received chunk, as one receive returned it.
    void receive(const QString &chunk);
    // The connecting side says goodbye, as a copy's closing window does.
    void leave();
    // The connection is gone: nothing more is sent, reported or thought.
    void end();

    const GameCore &core() const { return m_core; }
    const GameTally &game() const { return m_game; } // the game being played, or the one just over
    tg::Position position() const;                   // as the engine sees it, the computer to move
    int gamesFinished() const { return m_games; }
    bool ready() const { return m_ready; }
    bool thinking() const;

private:
    void becomeReady();
    void hangUp(const QString &reason);
    void newGame();
    void gameEnded(Result result);
    void think();
    Thinker &thinker();
    void cancelThinking();
    void decided(int move, int generation);
    void play(int move);
    void idleLimitReached();

    Settings m_settings;
    bool m_listening;
    Hooks m_hooks;
    PacedConnection m_connection; // before the core, which talks through it to the end
    GameCore m_core;
    Thinker *m_thinker = nullptr;
    QTimer m_thinkSoon; // once the core has handled what changed the position
    // On the program's clock, so that a test moves them by hand.
    seams::OneShot m_idle;
    int m_idleMs;
    qint64 m_lastHeardAt = -1;
    seams::OneShot m_rematch;
    GameTally m_game;
    tg::Position m_searched; // the position of the last search started
    bool m_ready = false;    // verified (listening) or version answered (connecting)
    bool m_winLineDue = false; // its last disc drew and won: the result waits for the copy's win line
    bool m_hungUp = false;
    int m_generation = 0;    // goes up with each search and each new game
    int m_games = 0;
};

// The move the computer plays when the engine's is no longer legal: the
// first legal one, drops before bombs, or tg::kNoMove when there is none.
int anyLegalMove(const tg::Position &p);

// The operator's line for a finished game, e.g. "game 2: computer won in 21
// moves, 1 bomb fired by the computer and 2 by the opponent".
QString gameResultLine(int game, Result result, int moves, int ownBombs, int peerBombs);

} // namespace bot
