// The turn, the discs as painted, and the one reset every end of a game or a
// session goes through.
#include "core/game_core.h"

#include "seams/convert.h"
#include "seams/message_box.h"
#include "seams/sound.h"

GameCore::GameCore(QObject *parent)
    : QObject(parent)
{
}

GameCore::~GameCore() = default;

void GameCore::setTurn(TurnPhase phase)
{
    RulesState &s = m_rules;
    s.phase = phase;
    // A bomb chosen but not armed when the game ends goes back: OK would
    // arm it after the end. An armed one stays armed for the next game.
    if (phase == TurnPhase::GameOver && m_view.bombConfirmShown) {
        m_view.bombConfirmShown = false;
        emit bombsChanged();
    }
    if (phase == TurnPhase::GameOver)
        s.rematchAsked = false; // the game it began is over
    emit turnChanged();
}

void GameCore::paintColumn(int column, DiscColour colour)
{
    for (int row = 1; row <= 8; ++row)
        m_view.painted(column, row) = colour;
    emit discsChanged();
}

void GameCore::takePosition(const GamePosition &position)
{
    RulesState &s = m_rules;
    for (int c = 1; c <= 8; ++c)
        for (int r = 1; r <= 8; ++r) {
            const Cell cell = position.board[c - 1][r - 1];
            s.cell(c, r) = cell;
            m_view.painted(c, r) = cell == Cell::Empty ? DiscColour::White : ViewState::discOf(char(cell));
        }
    emit discsChanged();
    s.listening = position.listening;
    s.player1Points = position.player1Points;
    s.player2Points = position.player2Points;
    if (position.phase != s.phase)
        setTurn(position.phase);
}

void GameCore::paintAllDiscsWhite()
{
    for (auto &column : m_view.paintedDiscs)
        for (DiscColour &disc : column)
            disc = DiscColour::White;
    emit discsChanged();
}

void GameCore::showPlayAgain(bool shown)
{
    m_view.playAgainShown = shown;
    emit playAgainChanged();
}

void GameCore::setPoints(const QString &text)
{
    m_view.pointsText = text;
    emit pointsChanged();
}

void GameCore::resetGame(Reset reset)
{
    RulesState &s = m_rules;
    // The moves of the game that ends count as the last game's: always on a
    // rematch, and when a session begins only if a game had begun. A session
    // that ends leaves its game's count in the statistics until the next.
    if (reset == Reset::Rematch || (reset == Reset::SessionBegins && s.moveCount != 0)) {
        s.lastGameMoves = s.moveCount;
        s.moveCount = 0;
    }
    if (reset == Reset::Rematch) {
        showFreshBombs(); // whether or not bombs are unlimited or the game is bombless
    } else if (reset == Reset::SessionBegins || reset == Reset::SessionEnds) {
        // A copy that has used no bomb keeps its label as it stands; a
        // departed peer's "BOMBLESS" does not bind the next one.
        if (m_view.bombsLabel == BombsLabelForm::AsBuilt) {
            for (bool &inHand : s.bombDiscInHand)
                inHand = true;
        } else {
            showFreshBombs();
        }
        s.bomblessGame = s.asksBombless;
        emit bombsChanged();
    }
    if (reset != Reset::Board)
        s.peerBombsLeft = RulesState::kBombsPerGame; // a fresh game: the peer's three are back
    s.rematchAsked = false;
    s.result = GameOutcome::Open;
    setTurn(s.openingPhase());
    showPlayAgain(false);
    s.emptyBoard();
    paintAllDiscsWhite();
    if (reset != Reset::Board)
        emit gameStarted();
}

void GameCore::playSound(const QString &fileName, bool logMissing)
{
    // A missing drop sound is silent; a missing bomb sound is worth a line.
    if (seams::playSoundRule(m_rules.soundOn, fileName) == seams::SoundOutcome::Missing && logMissing)
        log(QStringLiteral("'") + fileName + QStringLiteral("' does not exist!"));
}

void GameCore::setSoundOn(bool on)
{
    m_rules.soundOn = on;
    if (on) {
        log(QStringLiteral("Sound enabled."));
    } else {
        emit soundSilenced(); // a sound still playing stops with the switch
        log(QStringLiteral("Sound disabled."));
    }
}

void GameCore::setBombless(bool bombless)
{
    m_rules.asksBombless = bombless;
    m_rules.bomblessGame = bombless;
    emit bombsChanged();
}

void GameCore::box(const QString &text, const QString &title)
{
    if (m_showsBoxes)
        seams::showMessage(text, title);
}

void GameCore::conversionBox(const QString &message)
{
    if (m_showsBoxes)
        seams::showConversionError(message);
}

