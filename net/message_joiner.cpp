/*
 * Puts the piece held from earlier receives in front of the new chunk, has splitChunk() cut the
 * result, and holds back a last piece that looks unfinished. m_held is emptied before its text is
 * handed on, so no piece is delivered twice.
 */
#include "net/message_joiner.h"

#include "net/wire.h"

#include <utility>

namespace wire {

MessageJoiner::MessageJoiner(std::function<void(const QString &)> timedOut)
    : m_deadline(
          [this] {
              const QString piece = std::exchange(m_held, QString());
              if (!piece.isEmpty() && m_timedOut)
                  m_timedOut(piece);
          },
          kHoldMs),
      m_timedOut(std::move(timedOut))
{
}

QStringList MessageJoiner::take(const QString &chunk)
{
    QStringList messages;
    QString text = chunk;
    bool continues = false; // the chunk goes on with the held piece
    if (!m_held.isEmpty()) {
        const qsizetype cr = chunk.indexOf(QChar(13));
        // Only the text up to the first CR completes the held piece, so only that is measured:
        // with "3:" held and "5,1", CR, "QUIT", CR arriving, 2 + 4 characters count.
        const qsizetype rest = cr < 0 ? chunk.size() : cr + 1;
        if (m_held.size() + rest > kMostHeld) {
            messages << std::exchange(m_held, QString());
        } else {
            text = std::exchange(m_held, QString()) + chunk;
            continues = true;
        }
    }
    QStringList pieces = splitChunk(text);
    // splitChunk() returns at least one piece, even for empty text. The reference is not valid
    // after takeLast().
    const QString &last = pieces.constLast();
    const bool unfinished = !last.isEmpty() && !last.endsWith(QChar(13)) && !last.startsWith(QLatin1String("Chat"))
                            && last.size() <= kMostHeld;
    if (unfinished) {
        m_held = pieces.takeLast();
        // A piece that only grew keeps its deadline; a new one gets its own.
        if (!(continues && pieces.isEmpty()) || !m_deadline.isActive())
            m_deadline.start();
    } else {
        m_deadline.stop();
    }
    messages += pieces;
    return messages;
}

void MessageJoiner::drop()
{
    m_held.clear();
    m_deadline.stop();
}

} // namespace wire
