// The column buttons and the Move routine: a disc dropped on this copy.
#include "app/game_window.h"
#include "game/rules.h"
#include "net/wire.h"
#include "seams/convert.h"
#include "seams/message_box.h"
#include "sockets/Sockets.h"

void GameWindow::Column1Pressed(QObject *) { ColumnPressed(1); }
void GameWindow::Column2Pressed(QObject *) { ColumnPressed(2); }
void GameWindow::Column3Pressed(QObject *) { ColumnPressed(3); }
void GameWindow::Column4Pressed(QObject *) { ColumnPressed(4); }
void GameWindow::Column5Pressed(QObject *) { ColumnPressed(5); }
void GameWindow::Column6Pressed(QObject *) { ColumnPressed(6); }
void GameWindow::Column7Pressed(QObject *) { ColumnPressed(7); }
void GameWindow::Column8Pressed(QObject *) { ColumnPressed(8); }

void GameWindow::ColumnPressed(int column)
{
    // A disc or a bomb only on this copy's move: never on the peer's, and
    // never after a win or a draw until the rematch.
    if (State.Phase != TurnPhase::OwnMove)
        return;
    // Only an armed bomb ("Y") turns the button into a trigger.
    if (State.NukeArmed == QLatin1String("Y"))
        FireBomb(column);
    else
        DropBranch(column);
}

void GameWindow::DropBranch(int column)
{
    const TColor top = TopDisc(column)->brushColor();
    if (top == clRed || top == clBlack) {
        seams::showMessage(QStringLiteral("Ummmm, the row is full"), QStringLiteral("Movement Error"));
        return;
    }
    MoveColumnField->setText(QString::number(column));
    MakeMove(MoveButton);
}

static bool anyTopDiscWhite(const GameWindow &form)
{
    for (int c = 1; c <= 8; ++c)
        if (form.TopDisc(c)->brushColor() == clWhite)
            return true;
    return false;
}

void GameWindow::MakeMove(QObject *)
{
    if (MoveColumnField->text().isEmpty()) {
        seams::showMessage(QStringLiteral("its called brains, and you dont got em"), QStringLiteral("dumbass error"));
        return;
    }
    const int column = StrToInt(MoveColumnField->text());
    if (column < 1 || column > 8) {
        seams::showMessage(QStringLiteral("must be between 1 and 8, like duh"), QStringLiteral("dumbass error"));
        return;
    }

    const bool listening = State.ServerMode == QLatin1String("Y");
    const int row = rules::landingRow(State.Board, column);
    State.DropRow = row == 0 ? 1 : row; // the last row examined
    if (row != 0) {
        State.cell(column, row) = listening ? '1' : '2';
        State.DropRowText = QString::number(row);
        // The line leaves before the sound plays and before the disc is painted.
        Network->SetText(wire::moveLine(MoveColumnField->text(), State.DropRowText, State.PlayerNumber));
        PlaySoundFile(QStringLiteral("drop.wav"), false);
        addWrapping(State.MoveCount, 1);
        Disc(column, row)->setBrushColor(listening ? clBlack : clRed);
        State.DropRow = 0;
        MoveColumnField->clear();
    }
    // The draw test reads the discs: it can hold only once a disc landed in row 1.
    const bool drawn = !anyTopDiscWhite(*this);
    if (drawn) {
        Network->SetText(wire::drawLine());
        StatusLog(QStringLiteral("Cats game!"));
        PlayAgainButton->show();
    }
    // A draw ends the game here as a win does: no disc and no bomb until the rematch.
    SetTurn(drawn ? TurnPhase::GameOver : TurnPhase::PeerMove);
}
