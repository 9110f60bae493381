// Synthesises the game's two sounds, drop.wav and missile.wav, into the
// directory given as the only argument. Runs on the build host; the output is
// the same on every run (own noise generator, no clock, no std distributions).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr int sampleRate = 22050;
constexpr double pi = 3.14159265358979323846;

using Samples = std::vector<double>;

int frames(double seconds)
{
    return static_cast<int>(std::lround(seconds * sampleRate));
}

// xorshift32: the same sequence everywhere, unlike std::uniform_*_distribution.
class Noise {
public:
    double next()
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return static_cast<double>(state) / 2147483648.0 - 1.0;
    }

private:
    std::uint32_t state = 0x2545F491u;
};

// Linear fades at both ends so playback starts and stops on zero (no clicks).
void fadeEnds(Samples &s, double inSeconds, double outSeconds)
{
    const int in = std::max(1, frames(inSeconds));
    const int out = std::max(1, frames(outSeconds));
    const int n = static_cast<int>(s.size());
    for (int i = 0; i < n; ++i) {
        double gain = 1.0;
        if (i < in)
            gain = std::min(gain, static_cast<double>(i) / in);
        if (n - 1 - i < out)
            gain = std::min(gain, static_cast<double>(n - 1 - i) / out);
        s[i] *= gain;
    }
}

// Scales to a fixed peak well below full scale, so no sample can clip.
void normalise(Samples &s, double peak)
{
    double highest = 0.0;
    for (double v : s)
        highest = std::max(highest, std::fabs(v));
    if (highest > 0.0)
        for (double &v : s)
            v *= peak / highest;
}

// One wooden knock: a short pitch-bent body tone, an inharmonic overtone and a
// tiny filtered noise tick for the contact.
void addKnock(Samples &s, double at, double amplitude, double pitch, Noise &noise)
{
    const int start = frames(at);
    const int length = frames(0.16);
    double phaseBody = 0.0;
    double phaseOver = 0.0;
    double tick = 0.0;
    for (int i = 0; i < length && start + i < static_cast<int>(s.size()); ++i) {
        const double t = static_cast<double>(i) / sampleRate;
        const double bend = 1.0 + 0.18 * std::exp(-t / 0.012); // starts a little sharp
        phaseBody += 2.0 * pi * pitch * bend / sampleRate;
        phaseOver += 2.0 * pi * pitch * 2.76 * bend / sampleRate;
        const double body = std::sin(phaseBody) * std::exp(-t / 0.045);
        const double over = 0.35 * std::sin(phaseOver) * std::exp(-t / 0.015);
        tick += 0.35 * (noise.next() - tick); // one-pole low-pass
        const double contact = 0.5 * tick * std::exp(-t / 0.002);
        const double attack = std::min(1.0, t / 0.0015);
        s[start + i] += amplitude * attack * (body + over + contact);
    }
}

Samples makeDrop()
{
    Noise noise;
    Samples s(frames(0.25), 0.0);
    addKnock(s, 0.0, 1.0, 640.0, noise);
    addKnock(s, 0.085, 0.3, 700.0, noise); // the disc settles with a smaller bounce
    normalise(s, 0.6);
    fadeEnds(s, 0.002, 0.03);
    return s;
}

Samples makeMissile()
{
    Noise noise;
    const double length = 1.2;
    const double impact = 0.62;
    Samples s(frames(length), 0.0);

    // Falling whistle: an exponential glide with a slow wobble, swelling as it nears.
    double phase = 0.0;
    for (int i = 0; i < frames(impact + 0.03); ++i) {
        const double t = static_cast<double>(i) / sampleRate;
        const double f = 1250.0 * std::pow(420.0 / 1250.0, t / impact) * (1.0 + 0.006 * std::sin(2.0 * pi * 6.0 * t));
        phase += 2.0 * pi * f / sampleRate;
        const double swell = 0.12 + 0.28 * (t / impact);
        const double cut = t < impact ? 1.0 : std::max(0.0, 1.0 - (t - impact) / 0.03);
        s[i] += swell * cut * (std::sin(phase) + 0.12 * std::sin(2.0 * phase));
    }

    // Boom: a sinking low thump under a rumble of twice-filtered noise.
    double thumpPhase = 0.0;
    double lowA = 0.0;
    double lowB = 0.0;
    for (int i = frames(impact); i < static_cast<int>(s.size()); ++i) {
        const double t = static_cast<double>(i) / sampleRate - impact;
        const double f = 38.0 + 50.0 * std::exp(-t / 0.08);
        thumpPhase += 2.0 * pi * f / sampleRate;
        const double attack = std::min(1.0, t / 0.004);
        const double thump = std::sin(thumpPhase) * std::exp(-t / 0.22);
        lowA += 0.06 * (noise.next() - lowA);
        lowB += 0.06 * (lowA - lowB);
        const double rumble = 9.0 * lowB * std::exp(-t / 0.3);
        s[i] += 1.1 * attack * (thump + rumble);
    }

    for (double &v : s)
        v = std::tanh(v); // rounds off the loudest peaks of the boom
    normalise(s, 0.7);
    fadeEnds(s, 0.03, 0.12);
    return s;
}

void put16(std::string &out, std::uint16_t v)
{
    out += static_cast<char>(v & 0xff);
    out += static_cast<char>(v >> 8);
}

void put32(std::string &out, std::uint32_t v)
{
    put16(out, static_cast<std::uint16_t>(v & 0xffff));
    put16(out, static_cast<std::uint16_t>(v >> 16));
}

bool writeWav(const std::string &path, const Samples &s)
{
    const std::uint32_t dataBytes = static_cast<std::uint32_t>(s.size() * 2);
    std::string out;
    out += "RIFF";
    put32(out, 36 + dataBytes);
    out += "WAVEfmt ";
    put32(out, 16);
    put16(out, 1); // PCM
    put16(out, 1); // mono
    put32(out, sampleRate);
    put32(out, sampleRate * 2);
    put16(out, 2);
    put16(out, 16);
    out += "data";
    put32(out, dataBytes);
    for (double v : s) {
        const long q = std::lround(std::clamp(v, -1.0, 1.0) * 32767.0);
        put16(out, static_cast<std::uint16_t>(static_cast<std::int16_t>(q)));
    }
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(out.data(), static_cast<std::streamsize>(out.size()));
    return static_cast<bool>(file.flush());
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT_DIRECTORY\n", argv[0]);
        return 2;
    }
    const std::string dir = argv[1];
    for (const auto &[name, samples] : {std::pair{"drop.wav", makeDrop()}, std::pair{"missile.wav", makeMissile()}}) {
        if (!writeWav(dir + "/" + name, samples)) {
            std::fprintf(stderr, "make_sounds: cannot write %s/%s\n", dir.c_str(), name);
            return 1;
        }
    }
    return 0;
}
