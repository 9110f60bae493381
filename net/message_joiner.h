#pragma once
// Joins a message that TCP handed over in more than one receive. Every
// message but the chat line ends with a CR, so a last piece without one
// (that is not chat) is the start of a message: it is held for the rest,
// for at most kHoldMs and kMostHeld characters; then it is handled alone,
// as one message. The copy's window and the computer read through this.
#include "net/receive_length.h"

#include <QString>
#include <QStringList>
#include "seams/clock.h"

#include <functional>

namespace wire {

class MessageJoiner {
public:
    // Long enough for a lost segment to come again twice on a slow, lossy
    // path (measured: docs/real-networks.md), short enough that a peer's
    // broken piece is still judged within seconds.
    static constexpr int kHoldMs = 5000;
    static constexpr qsizetype kMostHeld = kReceiveLength; // one receive's worth

    // timedOut gets a held piece whose rest did not come in time.
    explicit MessageJoiner(std::function<void(const QString &piece)> timedOut);
    MessageJoiner(const MessageJoiner &) = delete;
    MessageJoiner &operator=(const MessageJoiner &) = delete;

    // One received chunk: the messages it completes, in order (a held piece
    // that would grow too long comes first, alone). An empty chunk with
    // nothing held is one empty message, as the receive always made it.
    QStringList take(const QString &chunk);

    // The connection is gone: what it left unfinished goes with it.
    void drop();

    bool holding() const { return !m_held.isEmpty(); }

private:
    QString m_held;
    seams::OneShot m_deadline; // runs only while a piece is held
    std::function<void(const QString &)> m_timedOut;
};

} // namespace wire
