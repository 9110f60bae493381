#include "bot/thinker.h"

#include <QMetaObject>

namespace bot {

Thinker::Thinker(int level, int thinkMs, std::uint64_t seed, unsigned tableBits, QObject *parent)
    : QObject(parent), m_player(std::make_unique<tg::LevelPlayer>(level, thinkMs, seed, tableBits))
{
}

Thinker::~Thinker()
{
    cancel();
    if (m_thread.joinable())
        m_thread.join();
}

void Thinker::start(const tg::Position &position, int generation)
{
    if (m_thread.joinable())
        return;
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

void Thinker::cancel()
{
    if (m_thread.joinable())
        m_player->requestStop();
}

} // namespace bot
