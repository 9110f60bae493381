#pragma once
// Sounds. Everything the game plays goes through playSound(): the window
// layer installs the SDL player, a test a recorder; a program without
// either plays nothing.
#include <QString>
#include <functional>

namespace seams {

using SoundHandler = std::function<void(const QString &fileName)>;

// Starts a WAV file and returns at once.
void playSound(const QString &fileName);

// The real player, installed by the window layer.
void setPlatformSound(SoundHandler handler);

// Puts a replacement in front of the real player; an empty one removes it.
// Returns the previous replacement.
SoundHandler setSoundHandler(SoundHandler handler);

enum class SoundOutcome {
    Played,  // sound on and the file exists: it has been started
    Missing, // sound on but no such file in the current directory
    Off,     // sound off: nothing looked up, nothing played
};

// The game's sound rule: with sound on, a file of that bare name in the
// current directory is played. Never reports anything itself; the caller
// decides whether Missing is worth a status-log line.
SoundOutcome playSoundRule(bool soundOn, const QString &fileName);

} // namespace seams
