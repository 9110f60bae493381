#include "app/sound.h"

#include "seams/seam.h"

#include <QFile>
#include <QFileInfo>

#include <SDL.h>

#include <algorithm>

namespace seams {
namespace {

Seam<void(const QString &)> &soundSeam()
{
    static Seam<void(const QString &)> seam;
    return seam;
}

// The audio subsystem starts on the first sound and then stays up; a failure is
// remembered so a machine without audio pays for the attempt only once.
bool audioAvailable()
{
    static const bool available = [] {
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1"); // Ctrl+C stays Qt's business
        SDL_SetHint(SDL_HINT_AUDIO_DEVICE_APP_NAME, "Tumblegrid");
        return SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
    }();
    return available;
}

Uint32 millisecondsOf(Uint32 bytes, const SDL_AudioSpec &format)
{
    const Uint32 frameBytes = SDL_AUDIO_BITSIZE(format.format) / 8 * format.channels;
    if (frameBytes == 0 || format.freq <= 0)
        return 0;
    const Uint64 frames = bytes / frameBytes;
    return static_cast<Uint32>((frames * 1000 + static_cast<Uint64>(format.freq) - 1) / static_cast<Uint64>(format.freq));
}

// About 20 ms of frames, a power of two as SDL prefers: short enough that the
// tail after the queue drains is barely longer than the sound itself.
Uint16 bufferFramesFor(int freq)
{
    Uint16 frames = 256;
    while (frames < 4096 && frames * 2 <= freq / 40)
        frames = static_cast<Uint16>(frames * 2);
    return frames;
}

struct Wav {
    SDL_AudioSpec format{};
    Uint8 *data = nullptr;
    Uint32 length = 0;
    ~Wav() { SDL_FreeWAV(data); }
};

// A device is opened per sound and closed after it: each file keeps its own
// format, and while the game waits for a move no audio thread is left running.
void playWithSdl(const QString &fileName)
{
    Wav wav;
    const QByteArray path = QFile::encodeName(fileName);
    if (!SDL_LoadWAV(path.constData(), &wav.format, &wav.data, &wav.length) || wav.length == 0)
        return;
    if (!audioAvailable())
        return;

    SDL_AudioSpec wanted = wav.format;
    wanted.samples = bufferFramesFor(wanted.freq);
    wanted.callback = nullptr; // queued audio
    wanted.userdata = nullptr;
    SDL_AudioSpec obtained{};
    const SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
    if (device == 0)
        return;

    if (SDL_QueueAudio(device, wav.data, wav.length) == 0) {
        SDL_PauseAudioDevice(device, 0);
        // Sleep for what is still queued rather than spinning; the deadline and the
        // status check keep a stalled or vanished device from hanging the game.
        const Uint64 deadline = SDL_GetTicks64() + millisecondsOf(wav.length, wanted) + 2000;
        while (const Uint32 queued = SDL_GetQueuedAudioSize(device)) {
            if (SDL_GetAudioDeviceStatus(device) != SDL_AUDIO_PLAYING || SDL_GetTicks64() >= deadline)
                break;
            SDL_Delay(std::max<Uint32>(1, millisecondsOf(queued, wanted)));
        }
        // An empty queue still leaves SDL's mixing buffer and the backend's one to play.
        const Uint32 period = obtained.freq > 0 ? (obtained.samples * 1000u + static_cast<Uint32>(obtained.freq) - 1) / static_cast<Uint32>(obtained.freq) : 0;
        SDL_Delay(2 * period);
    }
    SDL_CloseAudioDevice(device);
}

} // namespace

void playSoundSync(const QString &fileName)
{
    if (const SoundHandler &handler = soundSeam().current()) {
        handler(fileName);
        return;
    }
    playWithSdl(fileName);
}

SoundHandler setSoundHandler(SoundHandler handler)
{
    return soundSeam().replace(std::move(handler));
}

} // namespace seams

SoundOutcome playSoundRule(const QString &soundOn, const QString &fileName)
{
    if (soundOn == QLatin1String("N"))
        return SoundOutcome::Off;
    // A relative name resolves against the current directory, as the game expects.
    if (!QFileInfo(fileName).isFile())
        return SoundOutcome::Missing;
    seams::playSoundSync(fileName);
    return SoundOutcome::Played;
}
