#pragma once
class QWidget;

// SIGTERM (a session manager logging out, `kill`) and SIGINT (Ctrl+C in the
// terminal) close `window` and end the event loop, nested ones included, so
// the program leaves main's exec() and destroys the window as on a normal
// close. Call once, after the window exists.
void closeWindowOnTerminationSignals(QWidget *window);
