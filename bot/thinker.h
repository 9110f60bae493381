#pragma once
// The search runs on a thread of its own, so that the session keeps reading
// the wire while it thinks: a rematch or a departure in the meantime cancels
// the search and its move is never sent. Between its own moves it may think
// on the opponent's time, for the table's sake; the next start() ends that.
#include "bot/engine/search.h"
#include "bot/sharing.h"

#include <QObject>

#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

namespace bot {

class Thinker : public QObject {
    Q_OBJECT
public:
    // `threads` search threads share the table at the top level; `ponder`
    // lets ponder() think while the opponent does.
    Thinker(int level, int thinkMs, std::uint64_t seed, unsigned tableBits, QObject *parent = nullptr,
            int threads = 1, bool ponder = false);
    ~Thinker() override;

    // Starts a search of the position; decided() follows on this object's
    // thread. Only one search runs at a time; thinking ahead stops first.
    void start(const tg::Position &position, int generation);
    // With the opponent to move: searches the position until start(),
    // cancel() or a bound of some think times. Nothing is decided from it.
    void ponder(const tg::Position &position);
    // Asks a running search to stop soon; its decided() still follows.
    // Thinking ahead stops too.
    void cancel();
    bool busy() const { return m_thread.joinable(); }
    // Set before the first search.
    void setBook(std::shared_ptr<const tg::OpeningBook> book);
    bool pondering() const { return m_ponderThread.joinable(); }
    // Set before the first search: the threads, the table and thinking ahead
    // then follow the players present, in place of the constructor's.
    void setSharing(std::shared_ptr<const Sharing> sharing);

signals:
    void decided(int move, int generation, int depth, bool exact);

private:
    void stopPondering();
    // The player, made by the first search or thinking ahead that needs it,
    // on that worker's thread: its table is cleared there, not on the
    // thread that reads every player's wire.
    tg::LevelPlayer &player();
    void clearStop();
    // Before a worker starts: a player made for another share of the table
    // is made again by that worker, and the search threads follow the share.
    void followShare();

    int m_level;
    int m_thinkMs;
    std::uint64_t m_seed;
    unsigned m_tableBits;
    int m_threads;
    bool m_ponder;
    std::shared_ptr<const tg::OpeningBook> m_book;
    std::shared_ptr<const Sharing> m_sharing;
    unsigned m_madeBits = 0; // the table of m_player
    // Guards m_player and m_stopPending between the worker that makes the
    // player and a cancel() meanwhile.
    std::mutex m_playerMutex;
    std::unique_ptr<tg::LevelPlayer> m_player;
    bool m_stopPending = false; // a cancel() that came before the player was made
    std::thread m_thread;
    std::thread m_ponderThread;
};

} // namespace bot
