/*
 * Words the bombs label; only the Counting form uses bombsLeft, the other two ignore the number
 * passed.
 */
#include "game/view_state.h"

QString ViewState::bombsLabelText(int bombsLeft) const
{
    switch (bombsLabel) {
    case BombsLabelForm::AsBuilt:
        return QStringLiteral("Bombs Left: 3");
    case BombsLabelForm::Unlimited:
        return QStringLiteral("Bombs Left: -");
    case BombsLabelForm::Counting:
        break;
    }
    return QStringLiteral("Bombs left: ") + QString::number(bombsLeft);
}
