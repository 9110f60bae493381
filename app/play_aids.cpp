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
    TurnLabel->setGeometry(8, 144, 153, 21);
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
    auto *watcher = new TurnWatcher(this, [this] { ShowWhoseTurn(); });
    for (QWidget *w : {static_cast<QWidget *>(ColumnButton1), static_cast<QWidget *>(PlayAgainButton), static_cast<QWidget *>(HostField)})
        w->installEventFilter(watcher);

    installBoardClicks(*this);

    // The bomb discs take the focus from the keyboard, between the column
    // buttons and the bombs' OK and Cancel.
    QWidget *previous = ColumnButton8;
    for (TShape *bomb : {BombDisc1, BombDisc2, BombDisc3}) {
        bomb->setFocusPolicy(Qt::TabFocus);
        setTabOrder(previous, bomb);
        previous = bomb;
    }
    setTabOrder(previous, BombOkButton);

    applyAccessibleNames(*this);
}
