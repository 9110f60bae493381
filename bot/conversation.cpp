#include "bot/conversation.h"

#include "bot/book_file.h"
#include "bot/thinker.h"
#include "net/wire.h"

#include <chrono>
#include <climits>

namespace bot {

namespace {
// A receiver reads whatever one receive returns as its input: messages sent
// too close together can arrive as one chunk, and a chat line (which has no
// terminator) swallows whatever follows it in its chunk.
constexpr int kGapMs = 60;
constexpr int kGapAfterChatMs = 400;
constexpr int kVerificationMs = 3000;
constexpr int kRematchDelayMs = 1500;
// Far more than a game ever has waiting (a move, a draw or win line, a chat
// line, a rematch): only a peer that makes it owe answers without end gets here.
constexpr std::size_t kOutboxLimit = 64;

const char *const kGreeting = "Hello, I am the computer. Good luck!";
} // namespace

Conversation::Conversation(const Settings &settings, bool listening, Hooks hooks, QObject *parent)
    : QObject(parent), m_settings(settings), m_listening(listening),
      m_joiner([this](const QString &piece) { receiveMessages({piece}); }), m_hooks(std::move(hooks)),
      m_idleMs(int(qMin<qint64>(qint64(settings.idleSeconds) * 1000, INT_MAX))), m_bombless(settings.bombless)
{
    m_verification.setSingleShot(true);
    m_verification.setInterval(kVerificationMs);
    m_verification.setTimerType(Qt::PreciseTimer);
    connect(&m_verification, &QTimer::timeout, this, &Conversation::verificationDeadline);
    m_idle.setSingleShot(true);
    connect(&m_idle, &QTimer::timeout, this, &Conversation::idleLimitReached);
    m_pace.setSingleShot(true);
    connect(&m_pace, &QTimer::timeout, this, &Conversation::pump);
    m_rematch.setSingleShot(true);
    m_rematch.setInterval(kRematchDelayMs);
    connect(&m_rematch, &QTimer::timeout, this, [this] {
        if (!m_match.over())
            return;
        queue(wire::rematchLine(), Kind::Other);
        newGame();
    });
    m_match.reset(m_listening, m_bombless);
}

Conversation::~Conversation() = default;

bool Conversation::thinking() const
{
    return m_thinker && m_thinker->busy();
}

void Conversation::begin()
{
    if (!m_listening)
        return; // the listener asks first
    if (m_hooks.began)
        m_hooks.began();
    m_hooks.send(wire::versionQuery());
    m_sinceSend.start();
    m_verification.start();
}

void Conversation::leave()
{
    if (m_hungUp || m_listening)
        return;
    m_outbox.clear();
    m_hooks.send(wire::quitLine());
}

void Conversation::end()
{
    m_hungUp = true;
    m_joiner.drop();
    m_outbox.clear();
    m_verification.stop();
    m_idle.stop();
    m_pace.stop();
    m_rematch.stop();
    cancelThinking();
}

void Conversation::receive(const QString &chunk)
{
    receiveMessages(m_joiner.take(chunk));
}

void Conversation::receiveMessages(const QStringList &messages)
{
    for (const QString &message : messages) {
        if (m_hungUp)
            return;
        handle(message);
    }
}

void Conversation::handle(const QString &message)
{
    m_lastHeard.start(); // any message at all counts as being there
    // A chat line is only ever shown, whatever words it holds.
    if (message.startsWith(QLatin1String("Chat")))
        return;
    switch (wire::classify(message)) {
    case wire::Message::VersionQuery:
        return answerVersionQuery();
    case wire::Message::Points:
        return; // the peer's cheat changes points only, which the computer keeps none of
    case wire::Message::Bombless:
        m_bombless = true;
        m_match.setBombless();
        ++m_generation; // a running search counted on bombs
        return think();
    case wire::Message::HandshakeAnswer:
        if (m_listening && !m_ready)
            peerVerified();
        return;
    case wire::Message::Bomb:
        m_match.peerBomb(message);
        ++m_generation;
        return think();
    case wire::Message::Draw:
        m_match.peerAnnouncedDraw();
        return gameEnded();
    case wire::Message::Quit:
        // Only a connecting copy says this, as its window closes.
        m_hungUp = true;
        m_hooks.hangUp(QStringLiteral("quit"));
        return;
    case wire::Message::Win:
        m_match.peerAnnouncedWin(message);
        return gameEnded();
    case wire::Message::Rematch:
        return newGame(); // answered by nothing
    case wire::Message::Chat:
        return;
    case wire::Message::Move:
        return peerMove(message);
    }
}

void Conversation::answerVersionQuery()
{
    // A query that comes before the last answer left would only repeat it.
    for (const Outgoing &o : m_outbox)
        if (o.kind == Kind::Answer)
            return;
    queue(wire::handshakeAnswer(), Kind::Answer);
    if (m_settings.bombless)
        queue(wire::bomblessRequest(), Kind::Answer);
    if (!m_listening && !m_ready && !m_hungUp) {
        m_ready = true;
        m_idle.start(m_idleMs);
        if (m_hooks.began)
            m_hooks.began();
        greet();
        think(); // player 2 moves first
    }
}

void Conversation::peerVerified()
{
    m_ready = true;
    m_verification.stop();
    m_idle.start(m_idleMs);
    if (m_settings.bombless)
        queue(wire::bomblessRequest(), Kind::Other);
    greet();
    think();
}

void Conversation::verificationDeadline()
{
    if (m_ready || m_hungUp)
        return;
    m_outbox.clear();
    m_hooks.send(wire::partingLine());
    m_hungUp = true;
    m_hooks.hangUp(QStringLiteral("no answer to the version query"));
}

void Conversation::idleLimitReached()
{
    if (m_hungUp)
        return;
    // Restarting the timer for every message of a flood would cost more than
    // the flood: it runs out once a limit, and looks when it last heard.
    const qint64 left = m_idleMs - m_lastHeard.elapsed();
    if (m_lastHeard.isValid() && left > 0) {
        m_idle.start(int(left));
        return;
    }
    end();
    m_hooks.hangUp(QStringLiteral("idle for %1 s").arg(m_settings.idleSeconds));
}

void Conversation::greet()
{
    if (m_greeted)
        return;
    m_greeted = true;
    queue(wire::chatLine(m_settings.nick, QString::fromLatin1(kGreeting)), Kind::Chat);
}

void Conversation::peerMove(const QString &message)
{
    const Match::PeerMoveOutcome outcome = m_match.peerMove(message);
    switch (outcome.kind) {
    case Match::PeerMove::Unreadable:
    case Match::PeerMove::OffBoard:
        return;
    case Match::PeerMove::Illegal:
        return refuse();
    case Match::PeerMove::Applied:
        break;
    }
    ++m_generation;
    if (!outcome.winLine.isEmpty()) {
        queue(outcome.winLine, Kind::Other);
        return gameEnded();
    }
    if (m_match.over())
        return gameEnded();
    think();
}

void Conversation::refuse()
{
    m_outbox.clear();
    m_hooks.send(wire::refusalLine());
    m_hungUp = true;
    m_hooks.report(QStringLiteral("the opponent made an illegal move"));
    m_hooks.hangUp(QStringLiteral("illegal move"));
}

void Conversation::newGame()
{
    m_match.reset(m_listening, m_bombless);
    m_endReported = false;
    m_rematch.stop();
    ++m_generation;
    cancelThinking();
    // What was queued for the finished game must not reach the new one.
    std::deque<Outgoing> kept;
    for (const Outgoing &o : m_outbox)
        if (o.kind != Kind::Game)
            kept.push_back(o);
    m_outbox.swap(kept);
    think();
}

void Conversation::gameEnded()
{
    if (m_endReported || !m_match.over())
        return;
    m_endReported = true;
    cancelThinking();
    ++m_games;
    QString chat;
    switch (m_match.result()) {
    case Result::ComputerWon:
        chat = QStringLiteral("Good game! Another one?");
        break;
    case Result::PeerWon:
        chat = QStringLiteral("Well played, you won.");
        break;
    default:
        chat = QStringLiteral("A draw. Another one?");
        break;
    }
    m_hooks.report(gameResultLine(m_games, m_match.result(), m_match.drops(), m_match.bombsFired(),
                                  m_match.peerBombsFired()));
    queue(wire::chatLine(m_settings.nick, chat), Kind::Chat);
    if (m_settings.rematch)
        m_rematch.start();
}

void Conversation::think()
{
    if (!m_ready || m_hungUp || m_match.over() || !m_match.myTurn())
        return;
    if (thinking()) {
        if (m_thinkingFor != m_generation)
            m_thinker->cancel(); // decided() comes back for a stale position and starts again
        return;
    }
    m_thinkingFor = m_generation;
    thinker().start(m_match.position(), m_generation);
}

// Made when first needed: its table is the biggest thing a player costs,
// and a joiner is asked "VER" before any of it is spent.
Thinker &Conversation::thinker()
{
    if (!m_thinker) {
        const std::uint64_t seed = m_settings.seed ? m_settings.seed
                                                   : std::uint64_t(std::chrono::steady_clock::now().time_since_epoch().count());
        m_thinker = new Thinker(m_settings.level, m_settings.thinkMs, seed, m_settings.tableBits, this,
                                m_settings.threads, m_settings.ponder);
        m_thinker->setBook(openingBook(m_settings));
        connect(m_thinker, &Thinker::decided, this, [this](int move, int generation, int, bool) { decided(move, generation); });
    }
    return *m_thinker;
}

void Conversation::cancelThinking()
{
    if (m_thinker)
        m_thinker->cancel();
}

void Conversation::decided(int move, int generation)
{
    if (generation != m_generation)
        return think();
    if (!m_ready || m_hungUp || m_match.over() || !m_match.myTurn())
        return;
    if (!m_match.legal(move))
        move = m_match.anyLegalMove();
    if (move == tg::kNoMove)
        return;
    for (const QString &text : m_match.ownMove(move))
        queue(text, Kind::Game);
    if (m_match.over())
        return gameEnded();
    m_thinker->ponder(m_match.position());
}

void Conversation::queue(const QString &text, Kind kind)
{
    if (m_hungUp)
        return;
    if (m_outbox.size() >= kOutboxLimit) {
        end();
        m_hooks.hangUp(QStringLiteral("send queue full"));
        return;
    }
    m_outbox.push_back({text, kind, m_generation});
    pump();
}

void Conversation::pump()
{
    while (!m_outbox.empty() && !m_hungUp) {
        const int gap = m_lastWasChat ? kGapAfterChatMs : kGapMs;
        if (m_sinceSend.isValid() && m_sinceSend.elapsed() < gap) {
            if (!m_pace.isActive())
                m_pace.start(int(gap - m_sinceSend.elapsed()) + 1);
            return;
        }
        const Outgoing next = m_outbox.front();
        m_outbox.pop_front();
        m_hooks.send(next.text);
        m_sinceSend.start();
        m_lastWasChat = next.kind == Kind::Chat;
    }
}

namespace {
QString counted(int n, const char *one, const char *many)
{
    return QStringLiteral("%1 %2").arg(n).arg(QLatin1String(n == 1 ? one : many));
}
} // namespace

QString gameResultLine(int game, Result result, int moves, int ownBombs, int peerBombs)
{
    const QString outcome = result == Result::ComputerWon ? QStringLiteral("computer won")
                            : result == Result::PeerWon   ? QStringLiteral("opponent won")
                                                          : QStringLiteral("draw");
    QString line = QStringLiteral("game %1: %2 in ").arg(game).arg(outcome) + counted(moves, "move", "moves");
    if (ownBombs && peerBombs)
        line += QStringLiteral(", ") + counted(ownBombs, "bomb", "bombs")
                + QStringLiteral(" fired by the computer and %1 by the opponent").arg(peerBombs);
    else if (ownBombs)
        line += QStringLiteral(", ") + counted(ownBombs, "bomb", "bombs") + QStringLiteral(" fired by the computer");
    else if (peerBombs)
        line += QStringLiteral(", ") + counted(peerBombs, "bomb", "bombs") + QStringLiteral(" fired by the opponent");
    return line;
}

} // namespace bot
