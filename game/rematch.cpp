// The rematch: "&Play Again" on this copy, and the same reset when the peer's
// "AGAIN" arrives. The first press decides for both copies. Also the silent
// reset that starts and ends every session.
#include "app/game_window.h"
#include "net/wire.h"
#include "sockets/Sockets.h"

void GameWindow::PlayAgain(QObject *)
{
    State.LastGameMoves = State.MoveCount;
    State.MoveCount = 0;
    ShowFreshBombs(); // whether or not bombs are unlimited or the game is bombless
    SetTurn(State.openingPhase());
    PlayAgainButton->hide();
    State.emptyBoard();
    PaintAllDiscsWhite();
    // After the peer has quit the reset is silent and keeps the log in view.
    const bool peerLeft = State.PeerQuit == QLatin1String("Y");
    if (!peerLeft) {
        ClearStatusLog();
        StatusLog(QStringLiteral("Playing Again, get ready!"));
        Network->SetText(wire::rematchLine());
    }
    State.PeerQuit = QStringLiteral("N");
    // The dispatcher has logged the leaving; whatever the peer sends after
    // "QUIT" is not read, so its connection closes here.
    if (peerLeft)
        EndSession(QString());
}

void GameWindow::ResetForNextSession()
{
    // A copy that has used no bomb keeps its label as it stands.
    if (BombsLabel->text() == QLatin1String("Bombs Left: 3"))
        for (TShape *bomb : {BombDisc1, BombDisc2, BombDisc3})
            bomb->show();
    else
        ShowFreshBombs();
    // A departed peer's "BOMBLESS" does not bind the next one.
    BombsGroup->setVisible(!BomblessBox->isChecked());
    SetTurn(State.openingPhase());
    PlayAgainButton->hide();
    State.emptyBoard();
    PaintAllDiscsWhite();
    ShowWhoseTurn(); // a session begins or ends here
}

void GameWindow::RematchOnReceipt()
{
    ShowFreshBombs(); // whether or not bombs are unlimited or the game is bombless
    PlayAgainButton->hide();
    ClearStatusLog();
    SetTurn(State.openingPhase());
    PaintAllDiscsWhite();
    State.emptyBoard();
    State.LastGameMoves = State.MoveCount;
    State.MoveCount = 0;
    StatusLog(QStringLiteral("Playing Again, get ready!"));
}
