#include "bot/conversation.h"

#include "bot/thinker.h"
#include "net/wire.h"

#include <chrono>

namespace bot {

namespace {
// A receiver reads whatever one receive returns as its input: messages sent
// too close together can arrive as one chunk, and a chat line (which has no
// terminator) swallows whatever follows it in its chunk.
constexpr int kGapMs = 60;
constexpr int kGapAfterChatMs = 400;
constexpr int kVerificationMs = 3000;
constexpr int kRematchDelayMs = 1500;

const char *const kGreeting = "Hello, I am the computer. Good luck!";
} // namespace

Conversation::Conversation(const Settings &settings, bool listening, Hooks hooks, QObject *parent)
    : QObject(parent), m_settings(settings), m_listening(listening), m_hooks(std::move(hooks)),
      m_bombless(settings.bombless)
{
    const std::uint64_t seed = settings.seed ? settings.seed
                                             : std::uint64_t(std::chrono::steady_clock::now().time_since_epoch().count());
    m_thinker = new Thinker(settings.level, settings.thinkMs, seed, settings.tableBits, this, settings.threads,
                            settings.ponder);
    connect(m_thinker, &Thinker::decided, this, [this](int move, int generation, int, bool) { decided(move, generation); });
    m_verification.setSingleShot(true);
    m_verification.setInterval(kVerificationMs);
    m_verification.setTimerType(Qt::PreciseTimer);
    connect(&m_verification, &QTimer::timeout, this, &Conversation::verificationDeadline);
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
    return m_thinker->busy();
}

void Conversation::begin()
{
    if (!m_listening)
        return; // the listener asks first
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

void Conversation::receive(const QString &chunk)
{
    for (const QString &message : wire::splitChunk(chunk)) {
        if (m_hungUp)
            return;
        handle(message);
    }
}

void Conversation::handle(const QString &message)
{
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
        m_hooks.report(QStringLiteral("the opponent has left the game"));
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
    queue(wire::handshakeAnswer(), Kind::Other);
    if (m_settings.bombless)
        queue(wire::bomblessRequest(), Kind::Other);
    if (!m_listening && !m_ready) {
        m_ready = true;
        greet();
        think(); // player 2 moves first
    }
}

void Conversation::peerVerified()
{
    m_ready = true;
    m_verification.stop();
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
    m_thinker->cancel();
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
    m_thinker->cancel();
    ++m_games;
    QString result, chat;
    switch (m_match.result()) {
    case Result::ComputerWon:
        result = QStringLiteral("computer won");
        chat = QStringLiteral("Good game! Another one?");
        break;
    case Result::PeerWon:
        result = QStringLiteral("opponent won");
        chat = QStringLiteral("Well played, you won.");
        break;
    default:
        result = QStringLiteral("draw");
        chat = QStringLiteral("A draw. Another one?");
        break;
    }
    m_hooks.report(QStringLiteral("game %1: %2 in %3 moves").arg(m_games).arg(result).arg(m_match.drops())
                   + (m_match.bombsFired() ? QStringLiteral(", %1 bombs fired by the computer").arg(m_match.bombsFired())
                                           : QString()));
    queue(wire::chatLine(m_settings.nick, chat), Kind::Chat);
    if (m_settings.rematch)
        m_rematch.start();
}

void Conversation::think()
{
    if (!m_ready || m_hungUp || m_match.over() || !m_match.myTurn())
        return;
    if (m_thinker->busy()) {
        if (m_thinkingFor != m_generation)
            m_thinker->cancel(); // decided() comes back for a stale position and starts again
        return;
    }
    m_thinkingFor = m_generation;
    m_thinker->start(m_match.position(), m_generation);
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

} // namespace bot
