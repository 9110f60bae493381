#pragma once
// The search runs on a thread of its own, so that the session keeps reading
// the wire while it thinks: a rematch or a departure in the meantime cancels
// the search and its move is never sent.
#include "bot/engine/search.h"

#include <QObject>

#include <memory>
#include <thread>
#include <utility>

namespace bot {

class Thinker : public QObject {
    Q_OBJECT
public:
    Thinker(int level, int thinkMs, std::uint64_t seed, unsigned tableBits, QObject *parent = nullptr);
    ~Thinker() override;

    // Starts a search of the position; decided() follows on this object's
    // thread. Only one search runs at a time.
    void start(const tg::Position &position, int generation);
    // Asks a running search to stop soon; its decided() still follows.
    void cancel();
    bool busy() const { return m_thread.joinable(); }
    // Set before the first search.
    void setBook(std::shared_ptr<const tg::OpeningBook> book) { m_player->setBook(std::move(book)); }

signals:
    void decided(int move, int generation, int depth, bool exact);

private:
    std::unique_ptr<tg::LevelPlayer> m_player;
    std::thread m_thread;
};

} // namespace bot
