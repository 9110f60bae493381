#pragma once
class GameWindow;

// Names and descriptions for screen readers, applied once the controls are
// built; the board discs' follow what each disc shows.
void applyAccessibleNames(GameWindow &window);
