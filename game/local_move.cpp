// The column buttons and the Move routine: a disc dropped on this copy.
#include "app/form1.h"
#include "game/rules.h"
#include "net/wire.h"
#include "seams/convert.h"
#include "seams/message_box.h"
#include "sockets/Sockets.h"

void TForm1::BitBtn5Click(QObject *) { ColumnButtonClick(1); }
void TForm1::BitBtn6Click(QObject *) { ColumnButtonClick(2); }
void TForm1::BitBtn7Click(QObject *) { ColumnButtonClick(3); }
void TForm1::BitBtn8Click(QObject *) { ColumnButtonClick(4); }
void TForm1::BitBtn9Click(QObject *) { ColumnButtonClick(5); }
void TForm1::BitBtn10Click(QObject *) { ColumnButtonClick(6); }
void TForm1::BitBtn11Click(QObject *) { ColumnButtonClick(7); }
void TForm1::BitBtn12Click(QObject *) { ColumnButtonClick(8); }

void TForm1::ColumnButtonClick(int column)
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

void TForm1::DropBranch(int column)
{
    const TColor top = TopDisc(column)->brushColor();
    if (top == clRed || top == clBlack) {
        seams::showMessage(QStringLiteral("Ummmm, the row is full"), QStringLiteral("Movement Error"));
        return;
    }
    Edit2->setText(QString::number(column));
    BitBtn1Click(BitBtn1);
}

static bool anyTopDiscWhite(const TForm1 &form)
{
    for (int c = 1; c <= 8; ++c)
        if (form.TopDisc(c)->brushColor() == clWhite)
            return true;
    return false;
}

void TForm1::BitBtn1Click(QObject *)
{
    if (Edit2->text().isEmpty()) {
        seams::showMessage(QStringLiteral("its called brains, and you dont got em"), QStringLiteral("dumbass error"));
        return;
    }
    const int column = StrToInt(Edit2->text());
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
        Sockets1->SetText(wire::moveLine(Edit2->text(), State.DropRowText, State.PlayerNumber));
        PlaySoundFile(QStringLiteral("drop.wav"), false);
        addWrapping(State.MoveCount, 1);
        Disc(column, row)->setBrushColor(listening ? clBlack : clRed);
        State.DropRow = 0;
        Edit2->clear();
    }
    // The draw test reads the discs: it can hold only once a disc landed in row 1.
    const bool drawn = !anyTopDiscWhite(*this);
    if (drawn) {
        Sockets1->SetText(wire::drawLine());
        StatusLog(QStringLiteral("Cats game!"));
        BitBtn3->show();
    }
    // A draw ends the game here as a win does: no disc and no bomb until the rematch.
    SetTurn(drawn ? TurnPhase::GameOver : TurnPhase::PeerMove);
}
