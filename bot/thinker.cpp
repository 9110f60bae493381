#include "bot/thinker.h"

#include <QMetaObject>

#include <algorithm>
#include <utility>

namespace bot {

namespace {
// Thinking ahead ends by itself after this many think times, so that a player
// who has walked away does not keep the cores busy.
constexpr int kPonderThinkTimes = 10;
constexpr int kPonderMaxMs = 60000;
} // namespace

Thinker::Thinker(int level, int thinkMs, std::uint64_t seed, unsigned tableBits, QObject *parent, int threads,
                 bool ponder)
    : QObject(parent), m_level(level), m_thinkMs(thinkMs), m_seed(seed), m_tableBits(tableBits), m_threads(threads),
      m_ponder(ponder && level == tg::kTopLevel)
{
}

Thinker::~Thinker()
{
    cancel();
    if (m_thread.joinable())
        m_thread.join();
    if (m_ponderThread.joinable())
        m_ponderThread.join();
}

void Thinker::setBook(std::shared_ptr<const tg::OpeningBook> book)
{
    m_book = std::move(book);
}

tg::LevelPlayer &Thinker::player()
{
    {
        const std::lock_guard<std::mutex> lock(m_playerMutex);
        if (m_player)
            return *m_player;
    }
    // Made outside the lock, so that a cancel() meanwhile does not wait for
    // the table to be cleared.
    const unsigned bits = m_sharing ? m_sharing->tableBits() : m_tableBits;
    auto made = std::make_unique<tg::LevelPlayer>(m_level, m_thinkMs, m_seed, bits,
                                                  m_sharing ? m_sharing->threads() : m_threads);
    made->setBook(m_book);
    const std::lock_guard<std::mutex> lock(m_playerMutex);
    m_player = std::move(made);
    m_madeBits = bits;
    if (m_stopPending)
        m_player->requestStop();
    return *m_player;
}

void Thinker::setSharing(std::shared_ptr<const Sharing> sharing)
{
    m_sharing = std::move(sharing);
}

void Thinker::followShare()
{
    if (!m_sharing)
        return;
    const std::lock_guard<std::mutex> lock(m_playerMutex);
    if (!m_player)
        return;
    // Only the top level: a lower one made again would begin its random
    // choices anew.
    if (m_level == tg::kTopLevel && m_madeBits != m_sharing->tableBits()) {
        m_player.reset(); // the next worker makes it with the table of today's share
        return;
    }
    m_player->setThreads(m_sharing->threads());
}

void Thinker::clearStop()
{
    const std::lock_guard<std::mutex> lock(m_playerMutex);
    m_stopPending = false;
    if (m_player)
        m_player->clearStop();
}

void Thinker::stopPondering()
{
    if (!m_ponderThread.joinable())
        return;
    cancel();
    m_ponderThread.join();
}

void Thinker::start(const tg::Position &position, int generation)
{
    if (m_thread.joinable())
        return;
    stopPondering();
    followShare();
    // Cleared before the thread starts, so that a cancel right after this
    // call is not lost.
    clearStop();
    m_thread = std::thread([this, position, generation] {
        const tg::SearchResult r = player().choose(position);
        // Queued to this object: dropped unseen if it is destroyed meanwhile.
        QMetaObject::invokeMethod(
            this,
            [this, r, generation] {
                if (m_thread.joinable())
                    m_thread.join();
                emit decided(r.move, generation, r.depth, r.exact);
            },
            Qt::QueuedConnection);
    });
}

void Thinker::ponder(const tg::Position &position)
{
    if (!m_ponder || m_thread.joinable() || (m_sharing && !m_sharing->ponder()))
        return;
    stopPondering();
    followShare();
    clearStop();
    const int ms = std::clamp(m_thinkMs * kPonderThinkTimes, 1, kPonderMaxMs);
    m_ponderThread = std::thread([this, position, ms] { player().ponder(position, ms); });
}

void Thinker::cancel()
{
    if (!m_thread.joinable() && !m_ponderThread.joinable())
        return;
    const std::lock_guard<std::mutex> lock(m_playerMutex);
    if (m_player)
        m_player->requestStop();
    else
        m_stopPending = true;
}

} // namespace bot
