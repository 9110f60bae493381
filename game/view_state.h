#pragma once
// What a copy shows of its game beside the rules' state: the discs as
// painted, OK and Cancel under the bomb discs, the points line and the connection
// controls. The core sets it as it changes the rules' state and signals the
// view; nothing the rules decide is read from here.
#include <QString>

// A board disc as painted. Player 1's discs are black, player 2's red, on
// either copy. The painting may lag the rules' board: a role change empties
// the board and leaves the discs as they are.
enum class DiscColour { White, Black, Red };

// How the bombs label reads: as the window was built ("Bombs Left: 3"),
// counting ("Bombs left: N") or after the unlimited-bombs cheat ("Bombs Left: -").
enum class BombsLabelForm { AsBuilt, Counting, Unlimited };

struct ViewState {
    DiscColour paintedDiscs[8][8] = {}; // [column - 1][row - 1]

    BombsLabelForm bombsLabel = BombsLabelForm::AsBuilt;
    bool bombConfirmShown = false; // OK and Cancel under the bomb discs
    bool playAgainShown = false;
    bool chatShown = false;
    bool hostShown = true; // the host field, its label and Connect
    bool serverModeShown = true;
    QString pointsText; // the points line as last written

    DiscColour &painted(int column, int row) { return paintedDiscs[column - 1][row - 1]; }
    DiscColour painted(int column, int row) const { return paintedDiscs[column - 1][row - 1]; }
    // The colour of a player's disc, '1' or '2'.
    static DiscColour discOf(char player) { return player == '1' ? DiscColour::Black : DiscColour::Red; }
    // The bombs label's text, with this copy's bombs left.
    QString bombsLabelText(int bombsLeft) const;
};
