/*
 * Fills and scans the board; the constructor needs emptyBoard because zeroed cells are not
 * Cell::Empty.
 */
#include "game/rules_state.h"

#include "game/rules.h"

void RulesState::emptyBoard()
{
    for (auto &column : board)
        for (Cell &c : column)
            c = Cell::Empty;
}

bool RulesState::topRowFull() const
{
    for (int c = 1; c <= 8; ++c)
        if (rules::isFree(cell(c, 1)))
            return false;
    return true;
}
