// The rematch: "&Play Again" on this copy, and the same reset when the peer's
// "AGAIN" arrives. The first press decides for both copies.
#include "app/form1.h"
#include "net/wire.h"
#include "sockets/Sockets.h"

void TForm1::BitBtn3Click(QObject *)
{
    State.LastGameMoves = State.MoveCount;
    State.MoveCount = 0;
    ShowFreshBombs(); // whether or not bombs are unlimited or the game is bombless
    SetColumnButtonsVisible(State.ServerMode != QLatin1String("Y"));
    BitBtn3->hide();
    State.emptyBoard();
    PaintAllDiscsWhite();
    // After the peer has quit the reset is silent and keeps the log in view.
    if (State.PeerQuit != QLatin1String("Y")) {
        ClearStatusLog();
        StatusLog(QStringLiteral("Playing Again, get ready!"));
        Sockets1->SetText(wire::rematchLine());
    }
    State.PeerQuit = QStringLiteral("N");
}

void TForm1::RematchOnReceipt()
{
    ShowFreshBombs(); // whether or not bombs are unlimited or the game is bombless
    BitBtn3->hide();
    ClearStatusLog();
    SetColumnButtonsVisible(State.ServerMode != QLatin1String("Y"));
    PaintAllDiscsWhite();
    State.emptyBoard();
    State.LastGameMoves = State.MoveCount;
    State.MoveCount = 0;
    StatusLog(QStringLiteral("Playing Again, get ready!"));
}
