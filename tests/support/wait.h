#pragma once
#include <functional>

// Waits (running the event loop) until done() holds or ms pass.
bool waitUntil(const std::function<bool()> &done, int ms = 5000);
