#include "app/hint.h"

#include "app/game_window.h"
#include "app/opponent_watch.h"
#include "bot/engine/search.h"
#include "bot/position_of.h"
#include "game/rules.h"

#include <QMetaObject>
#include <QPushButton>
#include <QShortcut>

namespace {

// A small table: a hint searches a fraction of a second.
constexpr unsigned kTableBits = 16;

} // namespace

HintGiver::HintGiver(GameWindow &window, OpponentWatch &watch)
    : QObject(&window), m_window(window), m_watch(watch), m_button(new QPushButton(QStringLiteral("&Hint"), &window)),
      m_key(new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_H), &window))
{
    setObjectName(QStringLiteral("HintGiver"));
    m_button->setObjectName(QStringLiteral("HintButton"));
    // Over the free right end of the points line, whose text stops well short of it.
    m_button->setGeometry(410, 0, 38, 16);
    m_button->setToolTip(QStringLiteral("Marks the column the computer would play for you (Ctrl+H)"));
    m_button->setAccessibleName(QStringLiteral("Hint"));
    m_button->setAccessibleDescription(QStringLiteral("Marks the column the computer would play for you"));
    m_button->hide();
    m_key->setObjectName(QStringLiteral("HintKey"));
    connect(m_button, &QPushButton::clicked, this, &HintGiver::ask);
    connect(m_key, &QShortcut::activated, this, &HintGiver::ask);

    const GameCore *core = &window.core();
    connect(core, &GameCore::turnChanged, this, &HintGiver::follow);
    connect(core, &GameCore::discsChanged, this, &HintGiver::follow);
    connect(&watch, &OpponentWatch::opponentChanged, this, &HintGiver::follow);
}

HintGiver::~HintGiver()
{
    stopSearch();
}

bool HintGiver::offered() const
{
    const RulesState &s = m_window.core().rules();
    return m_watch.againstComputer() && s.phase == TurnPhase::OwnMove;
}

void HintGiver::stopSearch()
{
    if (m_search.joinable()) {
        m_searcher->requestStop();
        m_search.join();
    }
}

void HintGiver::ask()
{
    if (!offered() || m_thinking || m_window.core().rules().bombArmed)
        return;
    stopSearch(); // one that ended on its own, its result already in
    clear();
    const tg::Position position = bot::positionOf(m_window.core().rules());
    if (position.playable() == 0)
        return;
    if (!m_searcher)
        m_searcher = std::make_unique<tg::Searcher>(kTableBits);
    m_searcher->clearStop();
    m_thinking = true;
    m_button->setEnabled(false);
    const quint64 serial = m_serial;
    tg::Searcher *searcher = m_searcher.get();
    m_search = std::thread([this, searcher, position, serial] {
        tg::SearchLimits limits;
        limits.thinkMs = kThinkMs;
        const int move = searcher->think(position, limits).move;
        QMetaObject::invokeMethod(this, [this, serial, move] { show(serial, move); }, Qt::QueuedConnection);
    });
}

void HintGiver::show(quint64 serial, int move)
{
    m_thinking = false;
    m_button->setEnabled(offered());
    if (serial != m_serial || move == tg::kNoMove || !offered())
        return; // the position has moved on
    m_column = tg::moveColumn0(move) + 1;
    m_bomb = tg::isBomb(move);
    // A disc: the cell it lands in; a bomb: the column's top disc.
    const RulesState &s = m_window.core().rules();
    int row = rules::landingRow(s.board, m_column);
    if (m_bomb)
        row = qMin(row + 1, 8);
    m_window.Disc(m_column, row)->setHintMark(true);
    m_window.StatusLogView->addLine(m_bomb ? QStringLiteral("Hint: a bomb on column %1.").arg(m_column)
                                         : QStringLiteral("Hint: column %1.").arg(m_column));
}

void HintGiver::clear()
{
    if (m_column == 0)
        return;
    for (int c = 1; c <= 8; ++c)
        for (int r = 1; r <= 8; ++r)
            m_window.Disc(c, r)->setHintMark(false);
    m_column = 0;
    m_bomb = false;
}

// Any change to the position or the turn takes the hint away, and one on its
// way is for a position that no longer stands.
void HintGiver::follow()
{
    ++m_serial;
    if (m_search.joinable() && m_thinking)
        m_searcher->requestStop();
    clear();
    m_button->setVisible(m_watch.againstComputer());
    m_button->setEnabled(offered() && !m_thinking);
}
