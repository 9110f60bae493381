// Whose turn it is, in words beside the board (or over it before a game),
// and the result of a game there and in the window's title.
#include "app/whose_turn.h"

#include "app/opponent_watch.h"
#include "app/game_window.h"


Turn whoseTurn(const RulesState &state)
{
    if (!state.sessionLive()) {
        if (state.listening)
            return Turn::Waiting;
        return state.link == SessionLink::Connecting ? Turn::Connecting : Turn::NoGame;
    }
    switch (state.phase) {
    case TurnPhase::OwnMove:
        return Turn::Yours;
    case TurnPhase::PeerMove:
        return Turn::Opponents;
    case TurnPhase::GameOver:
        break;
    }
    if (state.result == GameOutcome::Drawn)
        return Turn::Drawn;
    return state.ownWin() ? Turn::Won : Turn::Lost;
}

bool isResult(Turn turn)
{
    return turn == Turn::Won || turn == Turn::Lost || turn == Turn::Drawn;
}

QString turnText(Turn turn, const QString &opponent, bool bombArmed)
{
    const QString armed = bombArmed ? QStringLiteral(" \u2014 a bomb is armed") : QString();
    switch (turn) {
    case Turn::NoGame:
        return QStringLiteral("Type a host and press Connect, tick Server Mode, or press Computer\u2026");
    case Turn::Connecting:
        return QStringLiteral("Connecting\u2026");
    case Turn::Waiting:
        return QStringLiteral("Waiting for a player");
    case Turn::Yours:
        return QStringLiteral("Your move") + armed;
    case Turn::Opponents:
        return QStringLiteral("The opponent's move");
    case Turn::Won:
        return QStringLiteral("You won!");
    case Turn::Lost:
        return opponent + QStringLiteral(" won");
    case Turn::Drawn:
        return QStringLiteral("A draw");
    }
    return {};
}

QString GameWindow::OpponentName() const
{
    const auto *watch = findChild<OpponentWatch *>(QString(), Qt::FindDirectChildrenOnly);
    if (watch && watch->againstComputer())
        return QStringLiteral("The computer");
    // The peer's own words: one line, and short enough for the title.
    const QString nickname = TextBox::asOneLine(m_core->rules().peerNickname).trimmed();
    if (nickname.isEmpty())
        return QStringLiteral("The opponent");
    constexpr int kLongest = 24;
    return nickname.size() > kLongest ? nickname.left(kLongest - 1) + QStringLiteral("\u2026") : nickname;
}

void GameWindow::ShowWhoseTurn()
{
    if (!TurnLabel || !NextStepLabel) // still being built
        return;
    const RulesState &s = m_core->rules();
    const Turn turn = whoseTurn(s);
    const QString text = turnText(turn, OpponentName(), s.bombArmed);
    // The host field takes the status group's place while there is no game:
    // the words stand over the board then, once the options panel is gone.
    const bool hostShown = HostField->isVisibleTo(this);
    TurnLabel->setText(text);
    TurnLabel->setAccessibleName(text);
    TurnLabel->setVisible(!hostShown);
    NextStepLabel->setText(text);
    NextStepLabel->setAccessibleName(text);
    NextStepLabel->setVisible(hostShown && OptionsPanel->isHidden());
    // The result heads the title too, so it reads from the task bar.
    const QString title = isResult(turn) ? text + QStringLiteral(" \u2014 ") + m_caption : m_caption;
    if (windowTitle() != title)
        setWindowTitle(title);
}
