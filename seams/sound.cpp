/*
 * Applies the sound switch and the file check before calling the current player, and returns which
 * case it was. A directory of that name counts as Missing. Played means the request was passed on:
 * with no handler installed playSound() does nothing, and the outcome is the same.
 */
#include "seams/sound.h"

#include "seams/seam.h"

#include <QFileInfo>

namespace seams {
namespace {
Seam<void(const QString &)> &soundSeam()
{
    static Seam<void(const QString &)> seam;
    return seam;
}
} // namespace

void playSound(const QString &fileName)
{
    if (const SoundHandler &handler = soundSeam().current())
        handler(fileName);
}

void setPlatformSound(SoundHandler handler)
{
    soundSeam().setPlatform(std::move(handler));
}

SoundHandler setSoundHandler(SoundHandler handler)
{
    return soundSeam().replace(std::move(handler));
}

SoundOutcome playSoundRule(bool soundOn, const QString &fileName)
{
    if (!soundOn)
        return SoundOutcome::Off;
    // A relative name resolves against the current directory, as the game expects.
    if (!QFileInfo(fileName).isFile())
        return SoundOutcome::Missing;
    playSound(fileName);
    return SoundOutcome::Played;
}

} // namespace seams
