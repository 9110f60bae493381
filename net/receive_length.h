#pragma once
// How many bytes one receive takes at most. A copy reads the peer with it,
// and whatever joins or replays receives (the message joiner, the fuzz
// targets, the tests) cuts its chunks at the same length.
namespace wire {

constexpr int kReceiveLength = 8192;

} // namespace wire
