#pragma once
// The game's icon, drawn in code: a navy board with black and red discs,
// four red ones in a diagonal. packaging/tumblegrid.svg is the same picture.
#include <QIcon>
#include <QImage>

// One square picture of `size` pixels, transparent around the board.
QImage renderIcon(int size);
// The window icon at the sizes window managers ask for.
QIcon windowIcon();
