#pragma once
// The order the board discs are made in, which is also the order they stack
// in where neighbours overlap. It does not follow the cells' order, so the
// grid is a table.

// Place in that order (1 to 64) of the disc of (column, row), both 1 to 8,
// row 1 at the top.
inline int discNumber(int column, int row)
{
    static const int grid[8][8] = {
        // columns 1 to 8 of each row, row 1 (top) first
        {63, 62, 57, 58, 59, 61, 60, 64},
        {49, 50, 51, 52, 53, 55, 54, 56},
        {41, 47, 46, 42, 45, 48, 44, 43},
        {40, 33, 38, 39, 35, 37, 34, 36},
        {25, 26, 27, 28, 29, 30, 31, 32},
        {17, 18, 22, 21, 19, 23, 20, 24},
        {9, 10, 11, 12, 13, 15, 14, 16},
        {1, 2, 3, 4, 5, 6, 7, 8},
    };
    return grid[row - 1][column - 1];
}
