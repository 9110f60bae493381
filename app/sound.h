#pragma once
// Sounds. Everything the game plays goes through playSound(), so a test can
// install a recorder instead of the SDL player.
#include <QString>
#include <functional>

namespace seams {

using SoundHandler = std::function<void(const QString &fileName)>;

// Starts a WAV file and returns at once; it plays on SDL's audio thread. No
// audio device, an unreadable file or any SDL failure means silence, never a
// box or a hang.
void playSound(const QString &fileName);

// Replaces the SDL player; an empty handler restores it. Returns the previous one.
SoundHandler setSoundHandler(SoundHandler handler);

} // namespace seams

// The SDL player behind the seam.
namespace sound {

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

enum class SoundOutcome {
    Played,  // sound on and the file exists: it has been started
    Missing, // sound on but no such file in the current directory
    Off,     // soundOn is "N": nothing looked up, nothing played
};

// The game's sound rule: unless soundOn is exactly "N", a file of that bare name
// in the current directory is played. Never reports anything itself; the caller
// decides whether Missing is worth a status-log line.
SoundOutcome playSoundRule(const QString &soundOn, const QString &fileName);
