// The board reset and the mapping between cells, discs and column buttons.
#include "app/form1.h"
#include "game/disc_grid.h"

TShape *TForm1::Disc(int column, int row) const
{
    return ShapeByNumber(discNumber(column, row));
}

TShape *TForm1::TopDisc(int column) const
{
    return Disc(column, 1);
}

TBitBtn *TForm1::ColumnButton(int column) const
{
    TBitBtn *const buttons[8] = {BitBtn5, BitBtn6, BitBtn7, BitBtn8, BitBtn9, BitBtn10, BitBtn11, BitBtn12};
    return buttons[column - 1];
}

void TForm1::SetTurn(TurnPhase phase)
{
    // The buttons only show the phase; every decision reads State.Phase.
    State.Phase = phase;
    const bool visible = phase == TurnPhase::OwnMove;
    for (int c = 1; c <= 8; ++c)
        ColumnButton(c)->setVisible(visible);
    ShowWhoseTurn();
}

void TForm1::PaintAllDiscsWhite()
{
    for (int n = 1; n <= 64; ++n)
        ShapeByNumber(n)->setBrushColor(clWhite);
}

void TForm1::Button1Click(QObject *)
{
    PaintAllDiscsWhite();
    SetTurn(State.openingPhase());
    BitBtn3->hide();
    State.emptyBoard();
}
