#pragma once
// The computer on the network: it listens and plays every joiner at once, up
// to a number of players, each in a game and on a connection of its own; or
// it connects to one listening copy. Socket events come from socket
// components: one that listens, and one for each connection.
#include "bot/settings.h"
#include "bot/sharing.h"
#include "core/connection.h"
#include "seams/clock.h"

#include <QObject>
#include <QTimer>

#include <memory>
#include <optional>
#include <vector>

namespace sockets {
class SocketComponent;
} // namespace sockets

namespace bot {

class Conversation;

// Joiners asked "VER" that have not answered yet: they hold no place, and
// at most this many are served at once; the rest wait in the kernel's queue.
constexpr int kMostWaiting = 64;

class Session : public QObject {
    Q_OBJECT
public:
    explicit Session(const Settings &settings, QObject *parent = nullptr);
    ~Session() override;

    // Listens or starts connecting; false when listening failed at once.
    bool start();
    // The port it listens on (useful when 0 asked for any free one).
    quint16 listeningPort() const;
    // It listens on a loopback address only: no one else can join it.
    bool listensOnLoopbackOnly() const;
    // Says goodbye as a connecting copy does, then closes.
    void leave();

    int gamesFinished() const;
    int peersServed() const { return m_peers; }
    // Players in a game: each holds one of the places.
    int playing() const;
    // Joiners asked "VER" that have not answered: they hold no place.
    int waiting() const;
    // The newest player's conversation (the only one while one plays).
    Conversation *conversation() const;

signals:
    // The session is over: the connecting side lost its connection, or the
    // listening side could not listen. 0 for a normal end.
    void finished(int exitCode);
    // A player took a place or left one: playing() changed.
    void playersChanged();

private:
    struct Player {
        int number = 0; // counts joiners from 1; names the player in the output
        sockets::SocketComponent *component = nullptr;
        Conversation *conversation = nullptr;
        bool placed = false; // answered the version query (listening) and holds a place
    };

    bool descriptorsSuffice();
    void takeJoiners();
    void place(int number);
    void turnAway(int number);
    QString busyLine() const;
    Player &addPlayer(sockets::SocketComponent *component);
    void startConversation(Player &player, bool listening);
    void dataAvailable(int number);
    void peerGone(int number, const QString &reason);
    void error(int number, int socket, const core::NetworkFailure &failure);
    void noVersionQuery();
    void finish(int exitCode);
    void sharePlaces(); // tells the shares of threads and table who is present
    Player *find(int number);
    // Takes a player out of the places and the waiting room.
    std::optional<Player> takeOut(int number);
    // A departed player's conversation ends; it may be the caller, so it goes later.
    static void endConversation(const Player &gone);
    // A departed player's connection is reset, if still open, and its component goes.
    static void abortConnection(const Player &gone);
    void report(const Player *player, const QString &line) const; // stdout, unless quiet
    void complain(const QString &line) const;                     // stderr, always
    static QString peerAddress(const sockets::SocketComponent &component);

    Settings m_settings;
    sockets::SocketComponent *m_listener = nullptr;
    std::vector<Player> m_players;
    std::shared_ptr<Sharing> m_sharing; // listening only
    seams::OneShot m_versionWait; // the connecting side's wait for "VER", on the program's clock
    QTimer m_takeJoiners; // room was made: joiners waiting in the kernel are taken next
    int m_waitingRoom = kMostWaiting; // what the descriptor limit leaves, up to kMostWaiting
    bool m_outOfDescriptors = false;  // an accept found none free, and that was said
    bool m_starting = false;
    bool m_startFailed = false;
    bool m_ended = false;
    int m_games = 0; // of players who have left
    int m_peers = 0;
};

} // namespace bot
