/*
 * Turns the core's signals into the session's opponent and the game results for the record. A
 * level announced by ComputerPlay waits until the next session goes live, and a rising move count
 * marks a game as under way. Wins, losses, draws, ended sessions and a closing window all go
 * through finish().
 */
#include "app/opponent_watch.h"

#include "app/computer_play.h"
#include "app/game_window.h"

#include <QEvent>

OpponentWatch::OpponentWatch(GameWindow &window) : QObject(&window), m_window(window)
{
    setObjectName(QStringLiteral("OpponentWatch"));
    const GameCore *core = &window.core();
    connect(window.findChild<ComputerPlay *>(), &ComputerPlay::computerChosen, this, [this](int level) {
        m_pendingLevel = level;
    });
    connect(core, &GameCore::connectionControlsChanged, this, &OpponentWatch::sessionMayHaveChanged);
    connect(core, &GameCore::turnChanged, this, &OpponentWatch::noteProgress);
    connect(core, &GameCore::discsChanged, this, &OpponentWatch::noteProgress);
    connect(core, &GameCore::winningLineFound, this, [this, core](char winner) {
        finish(winner == core->rules().ownPlayer() ? &OpponentWatch::gameWon : &OpponentWatch::gameLost);
    });
    connect(core, &GameCore::gameDrawn, this, [this] { finish(&OpponentWatch::gameDrawn); });
    window.installEventFilter(this);
}

void OpponentWatch::sessionMayHaveChanged()
{
    const bool live = m_window.core().rules().sessionLive();
    if (live == m_live)
        return;
    if (!live && m_underWay)
        finish(&OpponentWatch::gameLeft); // still the ending session's opponent
    m_live = live;
    if (live) {
        // Used up by this session: the next one counts as against a person unless a level is
        // chosen again.
        m_sessionLevel = m_pendingLevel;
        m_pendingLevel = 0;
    }
    emit opponentChanged();
}

void OpponentWatch::noteProgress()
{
    // A move made, not a count kept: a session's end leaves the last game's
    // count as it was while the board resets.
    const RulesState &s = m_window.core().rules();
    if (m_live && s.phase != TurnPhase::GameOver && s.moveCount > m_movesSeen)
        m_underWay = true;
    // Follows the count down as well as up: after 20 moves and a reset to 0, the next 1 is again a
    // rise.
    m_movesSeen = s.moveCount;
}

void OpponentWatch::finish(void (OpponentWatch::*result)())
{
    if (!m_live && result != &OpponentWatch::gameLeft)
        return;
    // Cleared before the signal, so a game that has its result isn't also reported as left when
    // the session ends or the window closes.
    m_underWay = false;
    emit(this->*result)();
}

bool OpponentWatch::eventFilter(QObject *watched, QEvent *event)
{
    // Closing the window in the middle of a game leaves it.
    if (watched == &m_window && event->type() == QEvent::Close && m_underWay)
        finish(&OpponentWatch::gameLeft);
    return false;
}
