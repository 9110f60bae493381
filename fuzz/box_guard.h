#pragma once
// Message boxes of a fuzzed copy, as a player would meet them: each box runs
// the event loop while it is open (the real box is modal and exec()s), so
// sockets and timers go on underneath it, and is then pressed away. A box that
// opens while another is still open is a finding: the run aborts, naming both.
// The conversion-error box counts as a box too.

namespace boxguard {

// Installs the guard in front of the platform's boxes, for the whole process.
void install();

// Boxes shown so far in this run; cleared by startRun().
int shownThisRun();
void startRun();

} // namespace boxguard
