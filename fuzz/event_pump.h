#pragma once
// Running the event loop of a fuzzed copy for a bounded while.

// Handles every socket notification, posted event and due timer until a
// round finds nothing to do (at most a fixed number of rounds, so a copy
// that keeps itself busy cannot hang a run).
void pumpUntilIdle();

// Runs the event loop for ms milliseconds, then until idle.
void runFor(int ms);
