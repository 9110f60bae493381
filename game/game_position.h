#pragma once
// A position a game can go on from: the board, this copy's role, whose move
// it is and the points. A copy takes one whole (GameCore::takePosition), as
// a saved game or a test sets one up; the discs are painted from the board.
#include "game/rules_state.h"

struct GamePosition {
    BoardCells board;
    bool listening = false;
    TurnPhase phase = TurnPhase::OwnMove;
    int player1Points = 0;
    int player2Points = 0;

    // An empty board, player 2 to move.
    GamePosition()
    {
        for (auto &column : board)
            for (Cell &c : column)
                c = Cell::Empty;
    }
    // The position the rules are in now.
    static GamePosition of(const RulesState &rules)
    {
        GamePosition p;
        for (int c = 0; c < 8; ++c)
            for (int r = 0; r < 8; ++r)
                p.board[c][r] = rules.board[c][r];
        p.listening = rules.listening;
        p.phase = rules.phase;
        p.player1Points = rules.player1Points;
        p.player2Points = rules.player2Points;
        return p;
    }
    Cell &cell(int column, int row) { return board[column - 1][row - 1]; }
};
