#include "bot/thinker.h"

#include <QMetaObject>

#include <algorithm>

namespace bot {

namespace {
// Thinking ahead ends by itself after this many think times, so that a player
// who has walked away does not keep the cores busy.
constexpr int kPonderThinkTimes = 10;
constexpr int kPonderMaxMs = 60000;
} // namespace

Thinker::Thinker(int level, int thinkMs, std::uint64_t seed, unsigned tableBits, QObject *parent, int threads,
                 bool ponder)
    : QObject(parent), m_player(std::make_unique<tg::LevelPlayer>(level, thinkMs, seed, tableBits, threads)),
      m_thinkMs(thinkMs), m_ponder(ponder && level == tg::kTopLevel)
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

void Thinker::stopPondering()
{
    if (!m_ponderThread.joinable())
        return;
    m_player->requestStop();
    m_ponderThread.join();
}

void Thinker::start(const tg::Position &position, int generation)
{
    if (m_thread.joinable())
        return;
    stopPondering();
    // Cleared before the thread starts, so that a cancel right after this
    // call is not lost.
    m_player->clearStop();
    m_thread = std::thread([this, position, generation] {
        const tg::SearchResult r = m_player->choose(position);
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
    if (!m_ponder || m_thread.joinable())
        return;
    stopPondering();
    m_player->clearStop();
    const int ms = std::clamp(m_thinkMs * kPonderThinkTimes, 1, kPonderMaxMs);
    m_ponderThread = std::thread([this, position, ms] { m_player->ponder(position, ms); });
}

void Thinker::cancel()
{
    if (m_thread.joinable() || m_ponderThread.joinable())
        m_player->requestStop();
}

} // namespace bot
