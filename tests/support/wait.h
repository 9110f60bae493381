#pragma once
#include <functional>

namespace seams {
class ManualClock;
}

// Waits (running the event loop) until done() holds or ms pass.
bool waitUntil(const std::function<bool()> &done, int ms = 5000);

// The same on the hand-moved clock: each turn of the event loop (the
// sockets' real time) also moves the clock on by stepMs.
bool waitMovingClock(seams::ManualClock &clock, int stepMs, const std::function<bool()> &done, int ms = 5000);
