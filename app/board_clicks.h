#pragma once
class GameWindow;

// A press anywhere in a column of the board (on a disc or between two) does
// what that column's button does, while the buttons show.
void installBoardClicks(GameWindow &window);

// The column (1 to 8) under a point of the window, 0 off the board. Columns
// meet halfway between the middles of neighbouring discs.
int boardColumnAt(const GameWindow &window, int x, int y);
