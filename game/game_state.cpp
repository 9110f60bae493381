/*
 * Blanks the board to spaces and words the bombs label, whose number comes from BombsLeft only in
 * the counting form.
 */
#include "game/game_state.h"

void GameState::emptyBoard()
{
    for (auto &column : Board)
        for (char &c : column)
            c = ' ';
}

QString GameState::bombsLabelText() const
{
    switch (BombsLabel) {
    case BombsLabelForm::AsBuilt:
        return QStringLiteral("Bombs Left: 3");
    case BombsLabelForm::Unlimited:
        return QStringLiteral("Bombs Left: -");
    case BombsLabelForm::Counting:
        break;
    }
    return QStringLiteral("Bombs left: ") + QString::number(BombsLeft);
}
