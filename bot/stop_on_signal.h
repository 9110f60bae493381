#pragma once
// SIGINT, SIGTERM and SIGHUP end the program through its event loop, so that
// it can still take leave of the peer.
#include <functional>

namespace bot {
void stopOnTerminationSignals(std::function<void()> stop);
}
