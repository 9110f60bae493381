#include "bot/conversation.h"

#include "bot/book_file.h"
#include "bot/position_of.h"
#include "bot/thinker.h"

#include <chrono>
#include <climits>

namespace bot {

namespace {
constexpr int kRematchDelayMs = 1500;

const char *const kGreeting = "Hello, I am the computer. Good luck!";
} // namespace

Conversation::Conversation(const Settings &settings, bool listening, Hooks hooks, QObject *parent)
    : QObject(parent), m_settings(settings), m_listening(listening), m_hooks(std::move(hooks)),
      m_connection({[this](const QString &text) { m_hooks.send(text); },
                    [this] { hangUp(QStringLiteral("send queue full")); },
                    m_hooks.retransmitTimeoutMs}),
      m_idle([this] { idleLimitReached(); }), m_idleMs(int(qMin<qint64>(qint64(settings.idleSeconds) * 1000, INT_MAX))),
      m_rematch(
          [this] {
              if (!m_hungUp && m_core.rules().phase == TurnPhase::GameOver)
                  m_core.playAgain();
          },
          kRematchDelayMs)
{
    m_core.setConnection(&m_connection);
    m_core.setShowsBoxes(false);
    m_core.setSoundOn(false);
    m_core.setNickname(settings.nick);
    m_core.setBombless(settings.bombless);

    connect(&m_core, &GameCore::versionQueryAnswered, this, [this] {
        if (!m_listening)
            becomeReady(); // player 2 moves first
    });
    connect(&m_core, &GameCore::peerVerified, this, [this] {
        if (m_listening)
            becomeReady();
    });
    connect(&m_core, &GameCore::handshakeFailed, this, [this] { hangUp(QStringLiteral("no answer to the version query")); });
    connect(&m_core, &GameCore::peerRefused, this, [this] {
        if (m_hungUp)
            return;
        m_hooks.report(QStringLiteral("the opponent made an illegal move"));
        hangUp(QStringLiteral("illegal move"));
    });
    connect(&m_core, &GameCore::peerQuit, this, [this] { hangUp(QStringLiteral("quit")); });
    connect(&m_core, &GameCore::peerDiscLanded, this, [this] { ++m_game.drops; });
    connect(&m_core, &GameCore::peerBombed, this, [this] { ++m_game.peerBombs; });
    connect(&m_core, &GameCore::gameStarted, this, &Conversation::newGame);
    connect(&m_core, &GameCore::winningLineFound, this, [this](char winner) {
        gameEnded(winner == m_core.rules().ownPlayer() ? Result::ComputerWon : Result::PeerWon);
    });
    connect(&m_core, &GameCore::gameDrawn, this, [this] {
        if (!m_winLineDue)
            gameEnded(Result::Draw);
    });
    // The position is read once the core has handled the whole message that
    // changed it, not halfway through.
    m_thinkSoon.setSingleShot(true);
    m_thinkSoon.setInterval(0);
    connect(&m_thinkSoon, &QTimer::timeout, this, &Conversation::think);
    for (auto changed : {&GameCore::turnChanged, &GameCore::discsChanged, &GameCore::bombsChanged})
        connect(&m_core, changed, this, [this] {
            if (!m_hungUp)
                m_thinkSoon.start();
        });
}

Conversation::~Conversation() = default;

bool Conversation::thinking() const
{
    return m_thinker && m_thinker->busy();
}

tg::Position Conversation::position() const
{
    return positionOf(m_core.rules());
}

void Conversation::begin()
{
    if (m_listening) {
        if (m_hooks.began)
            m_hooks.began();
        m_core.serveAccepted(PacedConnection::kHandle); // asks "VER" and starts the three seconds
    } else {
        m_core.serveConnected(PacedConnection::kHandle); // the listener asks first
    }
}

void Conversation::leave()
{
    if (!m_hungUp)
        m_core.shutDown(); // only the connecting side says "QUIT"
}

void Conversation::end()
{
    if (m_hungUp)
        return;
    m_hungUp = true;
    m_connection.stop();
    m_core.leaveSession(); // its own timers stop with it
    m_thinkSoon.stop();
    m_idle.stop();
    m_rematch.stop();
    cancelThinking();
}

void Conversation::hangUp(const QString &reason)
{
    if (m_hungUp)
        return;
    end();
    m_hooks.hangUp(reason);
}

void Conversation::receive(const QString &chunk)
{
    if (m_hungUp)
        return;
    // Only a whole message counts as being there: a byte now and then that
    // never makes one does not keep the place.
    const quint64 handled = m_core.rules().messagesHandled;
    m_connection.hand(chunk);
    m_core.dataArrived(PacedConnection::kHandle);
    m_connection.hand(QString());
    if (m_core.rules().messagesHandled != handled)
        m_lastHeardAt = seams::nowMs();
}

void Conversation::becomeReady()
{
    if (m_ready || m_hungUp)
        return;
    m_ready = true;
    m_idle.setInterval(m_idleMs);
    m_idle.start();
    if (!m_listening && m_hooks.began)
        m_hooks.began();
    m_core.sendChat(QString::fromLatin1(kGreeting));
    think();
}

void Conversation::idleLimitReached()
{
    if (m_hungUp)
        return;
    // Restarting the timer for every chunk of a flood would cost more than
    // the flood: it runs out once a limit, and looks when it last heard.
    const qint64 left = m_idleMs - (seams::nowMs() - m_lastHeardAt);
    if (m_lastHeardAt >= 0 && left > 0) {
        m_idle.setInterval(int(left));
        m_idle.start();
        return;
    }
    hangUp(QStringLiteral("idle for %1 s").arg(m_settings.idleSeconds));
}

void Conversation::newGame()
{
    if (m_hungUp)
        return;
    m_game = GameTally();
    m_winLineDue = false;
    m_rematch.stop();
    ++m_generation; // a search for the finished game is stale even where the positions agree
    cancelThinking();
    m_connection.dropGameMessages();
    think();
}

void Conversation::gameEnded(Result result)
{
    // A "CATS" after the win line of the same game changes nothing.
    if (m_hungUp || m_game.result != Result::None)
        return;
    m_game.result = result;
    cancelThinking();
    ++m_games;
    QString chat;
    switch (result) {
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
    m_hooks.report(gameResultLine(m_games, result, m_game.drops, m_game.ownBombs, m_game.peerBombs));
    m_core.sendChat(chat);
    if (m_settings.rematch)
        m_rematch.start();
}

void Conversation::think()
{
    if (!m_ready || m_hungUp || m_core.rules().phase != TurnPhase::OwnMove)
        return;
    const tg::Position p = position();
    // The peer's disc filled the top row: the game is drawn, and the draw
    // line its mover sends is on its way. A bomb now would come too late.
    if (p.topRowFull())
        return;
    if (thinking()) {
        if (!(p == m_searched))
            m_thinker->cancel(); // decided() comes back for a stale position and starts again
        return;
    }
    m_searched = p;
    thinker().start(p, ++m_generation);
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
        m_thinker->setSharing(m_settings.sharing);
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
    if (m_hungUp)
        return;
    const tg::Position p = position();
    if (generation != m_generation || !(p == m_searched))
        return think();
    if (!m_ready || m_core.rules().phase != TurnPhase::OwnMove)
        return;
    if (!p.legal(move)) {
        move = anyLegalMove(p);
        if (move == tg::kNoMove)
            return;
    }
    play(move);
    if (!m_hungUp && m_core.rules().phase != TurnPhase::GameOver)
        m_thinker->ponder(position());
}

// The engine's move through the core's own actions, as a player makes it;
// counted first, since a drop that fills the top row ends the game inside
// the core.
void Conversation::play(int move)
{
    if (tg::isBomb(move)) {
        ++m_game.ownBombs;
    } else {
        ++m_game.drops;
        // The core ends the game at the draw when this disc fills the top
        // row; a four it completes as well is the copy's to find and announce.
        tg::Position after = position();
        m_winLineDue = after.drop(tg::moveColumn0(move)) == tg::Outcome::Win && after.topRowFull();
    }
    playOnCore(m_core, move);
}

namespace {
QString counted(int n, const char *one, const char *many)
{
    return QStringLiteral("%1 %2").arg(n).arg(QLatin1String(n == 1 ? one : many));
}
} // namespace

int anyLegalMove(const tg::Position &p)
{
    for (int move = 0; move < 16; ++move)
        if (p.legal(move))
            return move;
    return tg::kNoMove;
}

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
