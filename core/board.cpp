// The turn, the discs as drawn, and the one reset every end of a game or a
// session goes through.
#include "core/game_core.h"

#include "seams/convert.h"
#include "seams/message_box.h"
#include "seams/sound.h"

GameCore::GameCore(QObject *parent)
    : QObject(parent), m_handshakeCheck([this] { guard([this] { handshakeTimedOut(); }); }, kHandshakeCheckMs)
{
    m_state.emptyBoard();
    m_handshakeCheck.setObjectName(QStringLiteral("HandshakeTimer"));
    m_handshakeCheck.setParent(this);
    m_handshakeCheck.setPrecise(); // the peer gets its full three seconds
}

GameCore::~GameCore() = default;

void GameCore::setTurn(TurnPhase phase)
{
    GameState &s = m_state;
    s.Phase = phase;
    // A bomb chosen but not armed when the game ends goes back: OK would
    // arm it after the end. An armed one stays armed for the next game.
    if (phase == TurnPhase::GameOver && s.BombConfirmShown) {
        s.BombConfirmShown = false;
        emit bombsChanged();
    }
    if (phase == TurnPhase::GameOver)
        s.RematchAsked = false; // the game it began is over
    emit turnChanged();
}

void GameCore::paintColumn(int column, DiscColour colour)
{
    for (int row = 1; row <= 8; ++row)
        m_state.drawn(column, row) = colour;
    emit discsChanged();
}

void GameCore::setUpDisc(int column, int row, DiscColour colour)
{
    m_state.drawn(column, row) = colour;
    emit discsChanged();
}

void GameCore::setUpPoints(int player1, int player2)
{
    m_state.Player1Points = player1;
    m_state.Player2Points = player2;
}

void GameCore::paintAllDiscsWhite()
{
    for (auto &column : m_state.Drawn)
        for (DiscColour &disc : column)
            disc = DiscColour::White;
    emit discsChanged();
}

void GameCore::showPlayAgain(bool shown)
{
    m_state.PlayAgainShown = shown;
    emit playAgainChanged();
}

void GameCore::setPoints(const QString &text)
{
    m_state.PointsText = text;
    emit pointsChanged();
}

void GameCore::resetBoard()
{
    resetGame(Reset::Board);
}

void GameCore::resetGame(Reset reset)
{
    GameState &s = m_state;
    // The moves of the game that ends count as the last game's: always on a
    // rematch, and when a session begins only if a game had begun. A session
    // that ends leaves its game's count in the statistics until the next.
    if (reset == Reset::Rematch || (reset == Reset::SessionBegins && s.MoveCount != 0)) {
        s.LastGameMoves = s.MoveCount;
        s.MoveCount = 0;
    }
    if (reset == Reset::Rematch) {
        showFreshBombs(); // whether or not bombs are unlimited or the game is bombless
    } else if (reset == Reset::SessionBegins || reset == Reset::SessionEnds) {
        // A copy that has used no bomb keeps its label as it stands; a
        // departed peer's "BOMBLESS" does not bind the next one.
        if (s.BombsLabel == BombsLabelForm::AsBuilt) {
            for (bool &shown : s.BombDiscShown)
                shown = true;
        } else {
            showFreshBombs();
        }
        s.BombsShown = !s.Bombless;
        emit bombsChanged();
    }
    s.RematchAsked = false;
    s.Result = GameOutcome::Open;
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
    if (seams::playSoundRule(m_state.SoundOn, fileName) == seams::SoundOutcome::Missing && logMissing)
        log(QStringLiteral("'") + fileName + QStringLiteral("' does not exist!"));
}

void GameCore::setSoundOn(bool on)
{
    m_state.SoundOn = on;
    if (on) {
        log(QStringLiteral("Sound enabled."));
    } else {
        emit soundSilenced(); // a sound still playing stops with the switch
        log(QStringLiteral("Sound disabled."));
    }
}

void GameCore::setBombless(bool bombless)
{
    m_state.Bombless = bombless;
    m_state.BombsShown = !bombless;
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

void GameCore::guard(const std::function<void()> &handler)
{
    try {
        handler();
    } catch (const EConvertError &error) {
        conversionBox(error.message());
    }
}
