#pragma once
// What tests read off a copy's window, and the texts they expect on it and on
// the wire.
#include "app/game_window.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

class QAbstractButton;
class QTextDocument;

// The lines of a text box; none for an empty one.
QStringList lines(const TextBox *box);

// What a copy logs as a session ends with `line`: a listening copy then says
// again where it waits for the next player.
QStringList sessionEndLines(const GameWindow &f, const QString &line);

// Shown on the window, whether or not the window itself is on screen.
bool shown(const GameWindow &f, const QWidget *w);

// "shown", "hidden" or "mixed": the turn lives in the eight column buttons.
QString columnButtons(const GameWindow &f);

// The board as eight rows, top row first, '.' for an empty cell.
QStringList boardRows(const GameWindow &f);

// Every disc shows its cell: white empty, black player 1, red player 2.
bool discsShowTheBoard(const GameWindow &f);

// A player can press only what is on screen.
bool press(QAbstractButton *button);

// Whatever the text, a text box must never hold rich content: names the first
// piece found, or nothing.
QString richContentIn(const QTextDocument *document);

// "c:r,p[redraw|Show" CR, the line of one move.
QByteArray moveLine(int column, int row, int player);

// The points line in its long form, as a win and the cheat codes write it.
QString longForm(int one, int two);
