// The board reset and the mapping between cells, discs and column buttons.
#include "app/game_window.h"

TShape *GameWindow::Disc(int column, int row) const
{
    return m_discs.at(std::size_t(8 * (column - 1) + row - 1));
}

TShape *GameWindow::TopDisc(int column) const
{
    return Disc(column, 1);
}

TBitBtn *GameWindow::ColumnButton(int column) const
{
    TBitBtn *const buttons[8] = {ColumnButton1, ColumnButton2, ColumnButton3, ColumnButton4, ColumnButton5, ColumnButton6, ColumnButton7, ColumnButton8};
    return buttons[column - 1];
}

void GameWindow::SetTurn(TurnPhase phase)
{
    // The buttons only show the phase; every decision reads State.Phase.
    State.Phase = phase;
    const bool visible = phase == TurnPhase::OwnMove;
    for (int c = 1; c <= 8; ++c)
        ColumnButton(c)->setVisible(visible);
    ShowWhoseTurn();
}

void GameWindow::PaintAllDiscsWhite()
{
    for (TShape *disc : m_discs)
        disc->setBrushColor(clWhite);
}

void GameWindow::ResetBoard(QObject *)
{
    PaintAllDiscsWhite();
    SetTurn(State.openingPhase());
    PlayAgainButton->hide();
    State.emptyBoard();
}
