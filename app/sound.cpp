/*
 * Plays WAV files through SDL. play() fetches a decoded clip, opens the device if it is closed and
 * puts the clip in a voice slot; from there mix(), on SDL's audio thread, adds the voices together
 * and frees each one at its end. The voice table is shared by both threads, so code outside the
 * callback takes the device lock while a device is open. Clips stay in the map for the player's
 * lifetime, which keeps the voices' plain pointers valid. A Qt timer closes the device once it is
 * idle.
 */
#include "app/sound.h"

#include "seams/sound.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QTimer>

#include <SDL.h>

#include <algorithm>
#include <array>
#include <map>
#include <memory>
#include <vector>

namespace {

// Every clip is converted once to the device's format, so the mixer only adds.
constexpr int kRate = 48000;
constexpr int kChannels = 2;
constexpr Uint16 kBufferFrames = 1024; // about 21 ms
// The device stays open this long after the last sound ends, so a burst of
// sounds opens it once, and an idle game runs no audio thread.
constexpr int kLingerMs = 1500;

struct Clip {
    std::vector<float> samples; // interleaved, kChannels per frame
};

struct Voice {
    const Clip *clip = nullptr;
    std::size_t position = 0;
    long long order = 0; // when it started: the oldest gives way first
};

bool audioAvailable()
{
    // The static runs the initialisation once; a failure is remembered for the rest of the
    // process.
    static const bool available = [] {
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1"); // Ctrl+C stays Qt's business
        SDL_SetHint(SDL_HINT_AUDIO_DEVICE_APP_NAME, "Tumblegrid");
        return SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
    }();
    return available;
}

std::unique_ptr<Clip> decode(const QString &fileName)
{
    SDL_AudioSpec format{};
    Uint8 *data = nullptr;
    Uint32 length = 0;
    const QByteArray path = QFile::encodeName(fileName);
    if (!SDL_LoadWAV(path.constData(), &format, &data, &length))
        return nullptr;
    // Takes ownership at once, so every return below frees SDL's buffer.
    std::unique_ptr<Uint8, void (*)(Uint8 *)> owned(data, SDL_FreeWAV);
    if (length == 0)
        return nullptr;
    SDL_AudioCVT cvt;
    if (SDL_BuildAudioCVT(&cvt, format.format, format.channels, format.freq, AUDIO_F32SYS, kChannels, kRate) < 0)
        return nullptr;
    // SDL converts in place, so the buffer needs room for the largest stage. For example, 1000
    // bytes of 16-bit mono at 48000 Hz become 4000 as float stereo: twice the sample size, twice
    // the channels.
    std::vector<Uint8> buffer(std::size_t(length) * std::size_t(std::max(1, cvt.len_mult)));
    std::copy(data, data + length, buffer.begin());
    cvt.buf = buffer.data();
    cvt.len = int(length);
    if (cvt.needed && SDL_ConvertAudio(&cvt) < 0)
        return nullptr;
    // len_cvt holds the result's size only after a conversion; otherwise the loaded length stands.
    const std::size_t bytes = cvt.needed ? std::size_t(cvt.len_cvt) : std::size_t(length);
    auto clip = std::make_unique<Clip>();
    clip->samples.resize(bytes / sizeof(float));
    std::copy_n(buffer.data(), clip->samples.size() * sizeof(float), reinterpret_cast<Uint8 *>(clip->samples.data()));
    if (clip->samples.empty())
        return nullptr;
    return clip;
}

class Player {
public:
    ~Player()
    {
        // The audio thread reads the clips: stop it before they go.
        if (m_device)
            SDL_CloseAudioDevice(m_device);
    }

    void play(const QString &fileName)
    {
        const Clip *clip = clipFor(fileName);
        if (!clip || !openDevice())
            return;
        // Keeps mix() from reading a slot while it is being replaced.
        SDL_LockAudioDevice(m_device);
        // The first free slot wins. With none free, the lowest order is replaced: among orders 7,
        // 5 and 6, the voice numbered 5 is cut off.
        Voice *slot = &m_voices[0];
        for (Voice &voice : m_voices) {
            if (!voice.clip) {
                slot = &voice;
                break;
            }
            if (voice.order < slot->order)
                slot = &voice;
        }
        *slot = Voice{clip, 0, ++m_started};
        SDL_UnlockAudioDevice(m_device);
        // Samples to milliseconds: 96000 samples are 48000 stereo frames, hence 1000 ms.
        scheduleClose(clip->samples.size() / kChannels * 1000 / kRate);
    }

    void silence()
    {
        if (!m_device)
            return;
        SDL_LockAudioDevice(m_device);
        m_voices.fill(Voice{});
        SDL_UnlockAudioDevice(m_device);
        // Restarts a running timer, so a long wait set for a clip now silenced shrinks to the
        // linger.
        if (m_closer)
            m_closer->start(kLingerMs);
    }

    sound::PlayerState state()
    {
        sound::PlayerState s;
        s.deviceOpen = m_device != 0;
        s.clipsDecoded = m_decoded;
        if (m_device)
            SDL_LockAudioDevice(m_device);
        s.voices = int(std::count_if(m_voices.begin(), m_voices.end(), [](const Voice &v) { return v.clip; }));
        s.voicesStarted = m_started;
        if (m_device)
            SDL_UnlockAudioDevice(m_device);
        return s;
    }

private:
    // Each file is read and converted once; a file that cannot be played is
    // tried again next time, as it may have been fixed meanwhile.
    const Clip *clipFor(const QString &fileName)
    {
        const QString key = QFileInfo(fileName).absoluteFilePath();
        if (const auto it = m_clips.find(key); it != m_clips.end())
            return it->second.get();
        std::unique_ptr<Clip> clip = decode(fileName);
        if (!clip)
            return nullptr;
        ++m_decoded;
        // The map owns clips through pointers, so a clip's address holds as more are added.
        return m_clips.emplace(key, std::move(clip)).first->second.get();
    }

    bool openDevice()
    {
        if (m_device)
            return true;
        if (!audioAvailable())
            return false;
        SDL_AudioSpec wanted{};
        wanted.freq = kRate;
        wanted.format = AUDIO_F32SYS;
        wanted.channels = kChannels;
        wanted.samples = kBufferFrames;
        wanted.callback = &Player::mix;
        wanted.userdata = this;
        // The final 0 allows no format changes: SDL converts for the hardware itself, and mix()
        // can rely on the format asked for.
        m_device = SDL_OpenAudioDevice(nullptr, 0, &wanted, nullptr, 0);
        if (!m_device)
            return false;
        // SDL opens a device paused; the callback starts running only after this.
        SDL_PauseAudioDevice(m_device, 0);
        return true;
    }

    // After the longest sound still to play, plus the linger, the device closes
    // if nothing plays by then; otherwise the check comes again.
    void scheduleClose(std::size_t clipMs)
    {
        QCoreApplication *app = QCoreApplication::instance();
        if (!app)
            return;
        // The application owns the timer, and the QPointer turns null when it is deleted.
        if (!m_closer) {
            m_closer = new QTimer(app);
            m_closer->setSingleShot(true);
            QObject::connect(m_closer, &QTimer::timeout, app, [this] { closeIfIdle(); });
        }
        const int wanted = int(std::min<std::size_t>(clipMs, 600000)) + kLingerMs;
        // Only ever lengthens the wait: a 200 ms clip wants 1700 ms and leaves a timer with 5000
        // ms to go alone.
        if (!m_closer->isActive() || m_closer->remainingTime() < wanted)
            m_closer->start(wanted);
    }

    void closeIfIdle()
    {
        if (!m_device)
            return;
        SDL_LockAudioDevice(m_device);
        std::size_t leftMs = 0;
        for (const Voice &voice : m_voices)
            if (voice.clip)
                leftMs = std::max(leftMs, (voice.clip->samples.size() - voice.position) / kChannels * 1000 / kRate);
        const bool idle = std::none_of(m_voices.begin(), m_voices.end(), [](const Voice &v) { return v.clip; });
        // Unlock before closing: the close waits for the audio thread, which needs this lock to
        // finish its callback.
        SDL_UnlockAudioDevice(m_device);
        if (!idle) {
            scheduleClose(leftMs);
            return;
        }
        SDL_CloseAudioDevice(m_device);
        m_device = 0;
    }

    // SDL's audio thread, with the device locked.
    static void SDLCALL mix(void *userdata, Uint8 *stream, int length)
    {
        auto *self = static_cast<Player *>(userdata);
        auto *out = reinterpret_cast<float *>(stream);
        const std::size_t count = std::size_t(length) / sizeof(float);
        // The buffer must be filled even with no voice playing, and the loop below adds to what it
        // holds.
        std::fill_n(out, count, 0.0f);
        for (Voice &voice : self->m_voices) {
            if (!voice.clip)
                continue;
            const std::vector<float> &in = voice.clip->samples;
            // A clip's last block may be shorter than the buffer; the rest stays silent.
            const std::size_t n = std::min(count, in.size() - voice.position);
            for (std::size_t i = 0; i < n; ++i)
                out[i] += in[voice.position + i];
            voice.position += n;
            if (voice.position >= in.size())
                voice = Voice{};
        }
        // Voices can add up past full scale, such as 0.8 + 0.7 = 1.5, which is cut to 1.0.
        for (std::size_t i = 0; i < count; ++i)
            out[i] = std::clamp(out[i], -1.0f, 1.0f);
    }

    SDL_AudioDeviceID m_device = 0;
    std::array<Voice, sound::kMaxVoices> m_voices{};
    std::map<QString, std::unique_ptr<Clip>> m_clips;
    int m_decoded = 0;
    long long m_started = 0;
    QPointer<QTimer> m_closer;
};

Player &player()
{
    static Player instance;
    return instance;
}

} // namespace

namespace sound {

void install()
{
    seams::setPlatformSound([](const QString &fileName) { player().play(fileName); });
}

PlayerState playerState() { return player().state(); }

void silence() { player().silence(); }

} // namespace sound
