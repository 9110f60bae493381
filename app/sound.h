#pragma once
// The SDL player, which the window installs behind the sound seam
// (seams/sound.h).
namespace sound {

// Makes this player the one the sound seam plays through.
void install();

// Sounds that overlap are mixed, up to this many; a further one replaces the
// sound that has played longest, so a flood of sounds never piles up.
constexpr int kMaxVoices = 4;

struct PlayerState {
    bool deviceOpen = false;
    int voices = 0;             // sounds playing now
    int clipsDecoded = 0;       // files read and converted so far (each once)
    long long voicesStarted = 0; // sounds started since the program began
};
PlayerState playerState();

// Cuts every sound that is playing.
void silence();

} // namespace sound
