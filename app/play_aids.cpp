// What the window adds for the player once its controls are built: whose
// turn it is in words, presses on the board, names for screen readers and
// the bomb discs within reach of the keyboard.
#include "app/accessible_names.h"
#include "app/board_clicks.h"
#include "app/game_window.h"

#include <QEvent>

#include <functional>
#include <utility>

namespace {

// The turn shows in the column buttons, "Play Again" and the host field:
// whenever one of them comes or goes, the words follow.
class TurnWatcher : public QObject {
public:
    TurnWatcher(QObject *parent, std::function<void()> showTurn) : QObject(parent), m_showTurn(std::move(showTurn)) {}

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::ShowToParent || event->type() == QEvent::HideToParent)
            m_showTurn();
        return false;
    }

private:
    std::function<void()> m_showTurn;
};

} // namespace

void GameWindow::AddPlayAids()
{
    // Where the host field stands before a game: a connected or listening
    // copy hides that field.
    TurnLabel = new QLabel(StatusGroup);
    TurnLabel->setObjectName(QStringLiteral("TurnLabel"));
    TurnLabel->setTextFormat(Qt::PlainText);
    // Two lines high, down to the Stats button: "Your move" and what is
    // told beside it wrap there.
    TurnLabel->setGeometry(8, 140, 153, 27);
    TurnLabel->setWordWrap(true);
    TurnLabel->setAlignment(Qt::AlignCenter);
    QFont bold = StatusGroup->font();
    bold.setBold(true);
    TurnLabel->setFont(bold);
    QPalette palette = TurnLabel->palette();
    palette.setColor(QPalette::WindowText, Qt::white);
    TurnLabel->setPalette(palette);
    TurnLabel->setAccessibleName(QStringLiteral("Whose turn"));
    TurnLabel->lower();
    TurnLabel->hide();
    // Before a session, over the middle of the board: what to do first.
    NextStepLabel = new QLabel(this);
    NextStepLabel->setObjectName(QStringLiteral("NextStepLabel"));
    NextStepLabel->setTextFormat(Qt::PlainText);
    NextStepLabel->setGeometry(8, 216, 441, 33);
    NextStepLabel->setAlignment(Qt::AlignCenter);
    NextStepLabel->setWordWrap(true);
    NextStepLabel->setFont(bold);
    NextStepLabel->setFrameShape(QFrame::Box);
    NextStepLabel->setAutoFillBackground(true);
    // White on the window's own colour, whichever look is chosen.
    QPalette banner = NextStepLabel->palette();
    banner.setColor(QPalette::WindowText, Qt::white);
    NextStepLabel->setPalette(banner);
    NextStepLabel->hide();
    // Above the discs, beneath every window-type control.
    NextStepLabel->stackUnder(PointsLine);

    auto *watcher = new TurnWatcher(this, [this] { ShowWhoseTurn(); });
    for (QWidget *w : {static_cast<QWidget *>(ColumnButton1), static_cast<QWidget *>(PlayAgainButton),
                       static_cast<QWidget *>(HostField), static_cast<QWidget *>(OptionsPanel)})
        w->installEventFilter(watcher);

    installBoardClicks(*this);

    // The bomb discs take the focus from the keyboard.
    for (ShapeWidget *bomb : {BombDisc1, BombDisc2, BombDisc3})
        bomb->setFocusPolicy(Qt::TabFocus);
    SetTabOrder();
    // A screen reader lists a window's controls in their stacking order:
    // the discs go to the bottom in reading order, row by row from the top.
    for (int r = 8; r >= 1; --r)
        for (int c = 8; c >= 1; --c)
            Disc(c, r)->lower();

    applyAccessibleNames(*this);
    SetUpOptionsPanelKeys();
    // What the controls show before anything has happened.
    ShowPlayerNumber();
    ShowPlayStrip();
    ShowWhoseTurn();
}

void GameWindow::SetTabOrder()
{
    // As the screen reads: the options panel, the columns above the board
    // and Play Again in their place, the bombs, the chat or Connect where it
    // stands, the status group (the list of games on this network after
    // Host, while it is open), the buttons at the top right (Hint shows
    // against the computer), and the points line (where the cheat codes are
    // typed) last.
    QWidget *const order[] = {NicknameField, OptionsOkButton, BomblessBox, ColumnButton1, ColumnButton2, ColumnButton3,
                              ColumnButton4, ColumnButton5, ColumnButton6, ColumnButton7, ColumnButton8, PlayAgainButton,
                              BombDisc1, BombDisc2, BombDisc3, BombOkButton, BombCancelButton, ConnectButton, ChatLog,
                              ChatLine, StatusLogView, ServerModeBox, SoundBox, HostField,
                              findChild<QWidget *>(QStringLiteral("GamesList")), StatsButton,
                              findChild<QWidget *>(QStringLiteral("HintButton")),
                              findChild<QWidget *>(QStringLiteral("ComputerButton")),
                              findChild<QWidget *>(QStringLiteral("HelpButton")), PointsLine};
    QWidget *previous = nullptr;
    for (QWidget *w : order) {
        if (!w)
            continue;
        if (previous)
            setTabOrder(previous, w);
        previous = w;
    }
}
