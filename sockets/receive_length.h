#pragma once
// How many bytes one receive of the socket component takes at most. The
// game reads with it, and whatever joins or replays receives (the message
// joiner, the fuzz targets, the tests) cuts its chunks at the same length.
namespace sockets {

constexpr int kReceiveLength = 8192;

} // namespace sockets
