#pragma once
// Sounds. Everything the game plays goes through playSoundSync(), so a test
// can install a recorder instead of the SDL player.
#include <QString>
#include <functional>

namespace seams {

using SoundHandler = std::function<void(const QString &fileName)>;

// Plays a WAV file synchronously: returns only when it has finished. No audio
// device, an unreadable file or any SDL failure means silence, never a box or a hang.
void playSoundSync(const QString &fileName);

// Replaces the SDL player; an empty handler restores it. Returns the previous one.
SoundHandler setSoundHandler(SoundHandler handler);

} // namespace seams

enum class SoundOutcome {
    Played,  // sound on and the file exists: it has been played to its end
    Missing, // sound on but no such file in the current directory
    Off,     // soundOn is "N": nothing looked up, nothing played
};

// The game's sound rule: unless soundOn is exactly "N", a file of that bare name
// in the current directory is played synchronously. Never reports anything itself;
// the caller decides whether Missing is worth a status-log line.
SoundOutcome playSoundRule(const QString &soundOn, const QString &fileName);
