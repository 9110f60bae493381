/*
 * Checks that sounds start without holding up the caller, that the number of voices stays bounded,
 * and that files are decoded once. Most tests write a tone into a temporary directory, pass its
 * path to seams::playSound and compare sound::playerState() from before and after. The counters of
 * started voices and decoded clips run on through the whole process, so tests look at differences,
 * while cleanup() silences what still plays. Other tests drive the game window, put a recording
 * handler in the player's place, or read the generated WAV files directly.
 */
#include "app/game_window.h"
#include "app/sound.h"
#include "seams/sound.h"
#include "support/controls_of.h"
#include "support/recorders.h"
#include "support/seat.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <cstdio>
#include <cstring>

// Lets the enum be stored in a QVariant, which addColumn and QFETCH need for the "expected"
// column.
Q_DECLARE_METATYPE(seams::SoundOutcome)

char *toString(seams::SoundOutcome outcome)
{
    // Qt Test releases the returned text with delete[], so each branch hands out a fresh copy from
    // qstrdup rather than a literal.
    switch (outcome) {
    case seams::SoundOutcome::Played: return qstrdup("Played");
    case seams::SoundOutcome::Missing: return qstrdup("Missing");
    case seams::SoundOutcome::Off: return qstrdup("Off");
    }
    return qstrdup("?");
}

namespace {

// Shared by the test that starts the child and by main(), which must recognise the same text.
constexpr char childFlag[] = "--play-and-report";

// A 16-bit PCM WAV of a soft tone, written independently of the game's generator.
bool writeToneWav(const QString &path, int rate, int channels, int milliseconds)
{
    // Computed in 64 bits because the product outgrows an int: 44100 * 60000 is 2,646,000,000,
    // which gives 2,646,000 frames after the division.
    const qint64 frames = qint64(rate) * milliseconds / 1000;
    // Two bytes for each sample of each channel: 2,646,000 stereo frames make 10,584,000 bytes.
    const quint32 dataBytes = quint32(frames * channels * 2);
    QByteArray out;
    // WAV numbers are little-endian, so the low byte goes first. put32 builds on this and writes
    // its low half first.
    auto put16 = [&](quint16 v) { out.append(char(v & 0xff)).append(char(v >> 8)); };
    auto put32 = [&](quint32 v) { put16(quint16(v & 0xffff)); put16(quint16(v >> 16)); };
    out.append("RIFF");
    // The RIFF size leaves out its own eight bytes of id and size: 4 for "WAVE", 24 for the format
    // chunk and 8 for the data chunk's header make 36, plus the samples.
    put32(36 + dataBytes);
    out.append("WAVEfmt ");
    put32(16);
    put16(1);
    put16(quint16(channels));
    put32(quint32(rate));
    // Bytes per second, then below it bytes per frame; mono at 22050 Hz has 44100 and 2.
    put32(quint32(rate * channels * 2));
    put16(quint16(channels * 2));
    put16(16);
    out.append("data");
    put32(dataBytes);
    for (qint64 i = 0; i < frames; ++i) {
        // The amplitude of 3000 is under a tenth of the 16-bit range, and every channel gets the
        // same sample.
        const auto sample = qint16(std::lround(3000.0 * std::sin(2.0 * M_PI * 440.0 * double(i) / rate)));
        for (int c = 0; c < channels; ++c)
            put16(quint16(sample));
    }
    QFile file(path);
    // A short write counts as failure too. The file is closed when the object goes out of scope,
    // so the caller finds it complete.
    return file.open(QIODevice::WriteOnly) && file.write(out) == out.size();
}

bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The child side of anUnknownAudioDriverMeansSilence: SDL's audio state is
// process-wide, so a failing driver is only testable in a fresh process.
int playAsChild(const char *path)
{
    // The path comes straight from argv, hence the local 8-bit decoding.
    seams::playSound(QString::fromLocal8Bit(path));
    const sound::PlayerState state = sound::playerState();
    // Two numbers on one line, device first and voices second, for the parent to compare as text.
    std::printf("%d %d\n", int(state.deviceOpen), state.voices);
    return 0;
}

// The result of readMonoPcm16. The figures count only while "problem" is empty, since reading can
// stop after the rate has already been filled in.
struct PcmInfo {
    QString problem; // empty when the file is well-formed
    int rate = 0;
    int milliseconds = 0;
    int peak = 0;
    int firstSample = 0;
    int lastSample = 0;
};

// Walks the RIFF chunks; accepts only mono 16-bit PCM whose sizes add up.
PcmInfo readMonoPcm16(const QString &path)
{
    PcmInfo info;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        info.problem = "cannot open " + path;
        return info;
    }
    const QByteArray bytes = file.readAll();
    // Byte by byte, and 0 past the end, so no read can leave the file's bytes.
    const auto byteAt = [&](qsizetype at) { return at < bytes.size() ? quint32(quint8(bytes.at(at))) : 0u; };
    // Shifts bind tighter than "|", so the second byte is moved up before the two are joined: 0x22
    // 0x56 gives 0x5622, which is 22050.
    const auto u16 = [&](qsizetype at) { return quint16(byteAt(at) | byteAt(at + 1) << 8); };
    const auto u32 = [&](qsizetype at) { return quint32(u16(at) | quint32(u16(at + 2)) << 16); };
    // Twelve bytes are the smallest header: "RIFF", a size and "WAVE".
    if (bytes.size() < 12 || !bytes.startsWith("RIFF") || bytes.mid(8, 4) != "WAVE") {
        info.problem = "no RIFF/WAVE header";
        return info;
    }
    if (u32(4) != quint32(bytes.size() - 8)) {
        info.problem = "RIFF size does not match the file";
        return info;
    }
    bool haveFormat = false;
    // Goes on only while a whole chunk header of eight bytes is left. The step to the next chunk
    // is at the end of the body, as it depends on the chunk's size.
    for (qsizetype at = 12; at + 8 <= bytes.size();) {
        const QByteArray id = bytes.mid(at, 4);
        const quint32 size = u32(at + 4);
        const qsizetype body = at + 8;
        // Checked before the body is read, because byteAt would otherwise fill a cut-off chunk
        // with zeros that look like silence.
        if (body + qsizetype(size) > bytes.size()) {
            info.problem = "chunk " + QString::fromLatin1(id) + " runs past the end";
            return info;
        }
        if (id == "fmt ") {
            // Offsets within the format chunk: 0 is the encoding (1 for PCM), 2 the channels, 4
            // the rate, 8 the bytes per second, 12 the bytes per frame and 14 the bits per sample.
            // The derived values must agree with the rest, so 22050 Hz needs 44100 bytes per
            // second.
            if (size < 16 || u16(body) != 1 || u16(body + 2) != 1 || u16(body + 14) != 16
                || u16(body + 12) != 2 || u32(body + 8) != u32(body + 4) * 2) {
                info.problem = "not mono 16-bit PCM";
                return info;
            }
            info.rate = int(u32(body + 4));
            haveFormat = true;
        } else if (id == "data") {
            // The format has to come first because the duration is worked out from its rate. With
            // an empty chunk refused, there is at least one sample and the index count - 1 below
            // is valid.
            if (!haveFormat || size % 2 != 0 || size == 0) {
                info.problem = "data chunk without format or of odd size";
                return info;
            }
            const qsizetype count = size / 2;
            for (qsizetype i = 0; i < count; ++i) {
                // The cast to qint16 brings back the sign, so 0xFFFF becomes -1. Keeping the
                // sample in an int gives the absolute value of -32768 room.
                const int s = qint16(u16(body + 2 * i));
                info.peak = qMax(info.peak, qAbs(s));
            }
            info.firstSample = qint16(u16(body));
            info.lastSample = qint16(u16(body + 2 * (count - 1)));
            info.milliseconds = int(count * 1000 / info.rate);
            // The first data chunk ends the walk; chunks after it are not looked at.
            return info;
        }
        // Chunks start at even offsets, so an odd size is followed by a padding byte: a body of 5
        // bytes moves on by 6. Chunks with other ids are skipped the same way.
        at = body + size + (size & 1);
    }
    info.problem = "no data chunk";
    return info;
}

// The directory comes from the environment variable TUMBLEGRID_SOUNDS, which whoever runs the
// tests has to set.
QString generatedSound(const char *name)
{
    return QDir(qEnvironmentVariable("TUMBLEGRID_SOUNDS")).filePath(QString::fromLatin1(name));
}

} // namespace

// Qt Test calls initTestCase() once, and init() and cleanup() around every data row, so rows of
// one test do not hear each other's sounds.
class SoundTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        sound::install(); // the window installs the player; here there is none
    }

    void init()
    {
        QVERIFY(dir.isValid());
        // Two tests change the current directory, which belongs to the whole process; cleanup()
        // goes back to the one kept here.
        previousCurrent = QDir::currentPath();
    }

    void cleanup()
    {
        // Sounds of a minute or more would otherwise still be playing in the next test and upset
        // its voice count.
        sound::silence();
        // Drops the handler one test installs; its lambda refers to a list local to that test,
        // which is gone by now.
        seams::setSoundHandler({});
        QDir::setCurrent(previousCurrent);
    }

    // The files are written while the rows are built. They stay available to the test because the
    // directory belongs to the test object.
    void playingStartsTheSoundAndReturnsWhileItPlays_data()
    {
        QTest::addColumn<QString>("path");
        // Long enough that a player which waited for the end could not pass.
        const QString tone = dir.filePath("tone.wav");
        QVERIFY(writeToneWav(tone, 22050, 1, 60000));
        QTest::newRow("mono tone at 22050 Hz") << tone;
        const QString stereo = dir.filePath("stereo.wav");
        QVERIFY(writeToneWav(stereo, 44100, 2, 60000));
        QTest::newRow("stereo tone at 44100 Hz") << stereo;
    }

    void playingStartsTheSoundAndReturnsWhileItPlays()
    {
        QFETCH(QString, path);
        seams::playSound(path);
        const sound::PlayerState state = sound::playerState();
        QVERIFY(state.deviceOpen);
        // Exactly one voice, since cleanup() has silenced what earlier rows started.
        QCOMPARE(state.voices, 1);
    }

    void theGamesOwnSoundsDecodeAndStart_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("drop") << "drop.wav";
        QTest::newRow("missile") << "missile.wav";
    }

    void theGamesOwnSoundsDecodeAndStart()
    {
        QFETCH(QString, name);
        const sound::PlayerState before = sound::playerState();
        seams::playSound(generatedSound(qPrintable(name)));
        const sound::PlayerState after = sound::playerState();
        QCOMPARE(after.voicesStarted, before.voicesStarted + 1);
        // Holds because no earlier test plays these two files: a clip that was already decoded
        // would not raise the count again.
        QCOMPARE(after.clipsDecoded, before.clipsDecoded + 1);
    }

    void soundsStartedTogetherKeepABoundedNumberOfVoices()
    {
        const QString tone = dir.filePath("long.wav");
        QVERIFY(writeToneWav(tone, 22050, 1, 60000));
        const sound::PlayerState before = sound::playerState();
        for (int i = 0; i < 40; ++i)
            seams::playSound(tone);
        const sound::PlayerState after = sound::playerState();
        QCOMPARE(after.voicesStarted, before.voicesStarted + 40);
        // All 40 starts count as started, yet only kMaxVoices sound at the end. Which ones gave
        // way is left open.
        QCOMPARE(after.voices, sound::kMaxVoices);
    }

    void aFileIsDecodedOnceAndKept()
    {
        const QString tone = dir.filePath("once.wav");
        QVERIFY(writeToneWav(tone, 22050, 1, 60000));
        const sound::PlayerState before = sound::playerState();
        seams::playSound(tone);
        sound::silence();
        // The decoded sound is kept: a later change of the file is not read again.
        QVERIFY(writeBytes(tone, QByteArray("no longer a sound")));
        // If the file were read again, its new content could not be decoded and the second voice
        // would not start.
        seams::playSound(tone);
        const sound::PlayerState after = sound::playerState();
        QCOMPARE(after.clipsDecoded, before.clipsDecoded + 1);
        QCOMPARE(after.voicesStarted, before.voicesStarted + 2);
        // Two voices were started, but silence() ended the first one in between.
        QCOMPARE(after.voices, 1);
    }

    void theDeviceClosesOnceEverySoundHasEnded()
    {
        const QString tone = dir.filePath("short.wav");
        QVERIFY(writeToneWav(tone, 22050, 1, 50));
        seams::playSound(tone);
        QVERIFY(sound::playerState().deviceOpen);
        // An idle game keeps no audio thread awake.
        QTRY_VERIFY_WITH_TIMEOUT(!sound::playerState().deviceOpen, 20000);
        QCOMPARE(sound::playerState().voices, 0);
    }

    void silenceCutsEverySound()
    {
        const QString tone = dir.filePath("cut-short.wav");
        QVERIFY(writeToneWav(tone, 22050, 1, 60000));
        seams::playSound(tone);
        seams::playSound(tone);
        // The same file played twice gives two voices: the clip is shared, the playing is not.
        QCOMPARE(sound::playerState().voices, 2);
        sound::silence();
        QCOMPARE(sound::playerState().voices, 0);
    }

    void anUnplayableFileStartsNothing_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("no such file") << dir.filePath("absent.wav");
        const QString empty = dir.filePath("empty.wav");
        QVERIFY(writeBytes(empty, {}));
        QTest::newRow("empty file") << empty;
        const QString text = dir.filePath("text.wav");
        // 20 bytes repeated 200 times make 4000, well over a 44-byte WAV header, so the content is
        // what rules this file out and not its length.
        QVERIFY(writeBytes(text, QByteArray("this is not a sound\n").repeated(200)));
        QTest::newRow("text with a .wav name") << text;
        const QString tone = dir.filePath("cut.wav");
        QVERIFY(writeToneWav(tone, 22050, 1, 300));
        // The header written by writeToneWav is 44 bytes long, with the format fields at offsets
        // 20 to 35, so a cut at 30 falls in the middle of them.
        QFile::resize(tone, 30);
        QTest::newRow("header cut short") << tone;
        QTest::newRow("a directory") << dir.path();
    }

    void anUnplayableFileStartsNothing()
    {
        QFETCH(QString, path);
        const sound::PlayerState before = sound::playerState();
        seams::playSound(path);
        const sound::PlayerState after = sound::playerState();
        QCOMPARE(after.voicesStarted, before.voicesStarted);
        QCOMPARE(after.clipsDecoded, before.clipsDecoded);
    }

    void anUnknownAudioDriverMeansSilence()
    {
        const QString tone = dir.filePath("driverless.wav");
        QVERIFY(writeToneWav(tone, 22050, 1, 1000));
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("SDL_AUDIODRIVER", "no-such-driver");
        child.setProcessEnvironment(env);
        // With the program's own name this makes argc 3, the number main() asks for next to the
        // flag.
        child.start(QCoreApplication::applicationFilePath(), {childFlag, tone});
        QVERIFY(child.waitForFinished(60000));
        // Looked at before the exit code, which means nothing after a crash.
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.exitCode(), 0);
        QCOMPARE(child.readAllStandardOutput().trimmed(), QByteArray("0 0"));
    }

    // Plays six rounds against a scripted peer, with sounds that outlast the test, to show that
    // the window goes on taking lines and clicks.
    void aPeersBombLinesLeaveTheWindowAnsweringWhileTheSoundPlays()
    {
        // A bomb sound far longer than the test: a copy that waited for a sound
        // to end would not take the click, nor the next line, before it did.
        QTemporaryDir here;
        QVERIFY(writeToneWav(QDir(here.path()).filePath("missile.wav"), 22050, 1, 120000));
        QVERIFY(writeToneWav(QDir(here.path()).filePath("drop.wav"), 22050, 1, 120000));
        // Done before the copy exists, because the game looks for its sound files in the current
        // directory.
        QVERIFY(QDir::setCurrent(here.path()));
        MessageBoxRecorder boxes;
        ConversionErrorRecorder conversions;
        Seat seat;
        QVERIFY(seat.asListener());
        GameWindow &copy = *seat.copy;
        control<GlyphButton>(copy, "OptionsOkButton")->click();
        copy.show();
        QVERIFY(QTest::qWaitForWindowExposed(&copy));
        // Taken once the window is set up, so that only the rounds below count.
        const sound::PlayerState before = sound::playerState();

        for (int round = 1; round <= 6; ++round) {
            // The bomb clears the disc this copy dropped last round, with its sound.
            QVERIFY(seat.deliver("Bomb:1\r"));
            // The column buttons are shown on this copy's turn, so a visible button proves that
            // the bomb line has been worked through.
            QVERIFY(control<GlyphButton>(copy, "ColumnButton1")->isVisible());
            QTest::mouseClick(control<GlyphButton>(copy, "ColumnButton1"), Qt::LeftButton);
            QVERIFY(seat.peer.waitForCount(8));
            // Emptied so that the next round's wait counts only new bytes and is not met by this
            // round's move.
            seat.peer.received.clear();
            QVERIFY(sound::playerState().voices >= 1);
            QVERIFY(sound::playerState().voices <= sound::kMaxVoices);
        }
        // Two sounds a round, one for the bomb and one for the disc dropped: 6 * 2 = 12. Voices
        // pushed out by the bound are still counted as started.
        QCOMPARE(sound::playerState().voicesStarted, before.voicesStarted + 12);
        QVERIFY(boxes.boxes.empty());
        QVERIFY(conversions.messages.isEmpty());
    }

    void unTickingSoundCutsASoundStillPlaying()
    {
        const QString tone = dir.filePath("switched-off.wav");
        QVERIFY(writeToneWav(tone, 22050, 1, 60000));
        MessageBoxRecorder boxes;
        auto copy = makeCopy();
        seams::playSound(tone);
        QCOMPARE(sound::playerState().voices, 1);
        // The box starts out ticked, so one click switches the sound off; the rule and the playing
        // voice must both follow.
        control<QCheckBox>(*copy, "SoundBox")->click();
        QVERIFY(!copy->core().rules().soundOn);
        QCOMPARE(sound::playerState().voices, 0);
    }

    void soundPlaysUnlessSwitchedOffAndOnlyWhenTheFileExists_data()
    {
        QTest::addColumn<bool>("soundOn");
        QTest::addColumn<QString>("present"); // "file", "directory" or "none"
        QTest::addColumn<seams::SoundOutcome>("expected");
        QTest::newRow("on, file present") << true << "file" << seams::SoundOutcome::Played;
        QTest::newRow("on, file absent") << true << "none" << seams::SoundOutcome::Missing;
        QTest::newRow("off, file present") << false << "file" << seams::SoundOutcome::Off;
        // Off goes before Missing: with the sound switched off, the absent file makes no
        // difference to the outcome.
        QTest::newRow("off, file absent") << false << "none" << seams::SoundOutcome::Off;
        QTest::newRow("a directory of that name is no file") << true << "directory" << seams::SoundOutcome::Missing;
    }

    void soundPlaysUnlessSwitchedOffAndOnlyWhenTheFileExists()
    {
        QFETCH(bool, soundOn);
        QFETCH(QString, present);
        QFETCH(seams::SoundOutcome, expected);
        const QString name = "drop.wav";
        QTemporaryDir here;
        QVERIFY(here.isValid());
        if (present == "file")
            QVERIFY(writeToneWav(here.filePath(name), 22050, 1, 50));
        else if (present == "directory")
            QVERIFY(QDir(here.path()).mkdir(name));
        // A file of the same name elsewhere must not count: only the current directory does.
        QTemporaryDir elsewhere;
        QVERIFY(writeToneWav(QDir(elsewhere.path()).filePath(name), 22050, 1, 50));
        QVERIFY(QDir::setCurrent(here.path()));

        QStringList played;
        // Records the path instead of playing it. Both sides of the comparison use the canonical
        // path, so a temporary directory reached through a symbolic link still matches.
        seams::setSoundHandler([&](const QString &fileName) { played << QFileInfo(fileName).canonicalFilePath(); });
        QCOMPARE(seams::playSoundRule(soundOn, name), expected);
        const QStringList expectedPlays = expected == seams::SoundOutcome::Played
            ? QStringList{QFileInfo(here.filePath(name)).canonicalFilePath()}
            : QStringList{};
        // Also compared for Off and Missing, where the list must be empty: the outcome alone would
        // not show a handler called by mistake.
        QCOMPARE(played, expectedPlays);
    }

    void generatedSoundsAreCleanMono16BitPcm_data()
    {
        QTest::addColumn<QString>("name");
        // Both bounds are in milliseconds and inclusive.
        QTest::addColumn<int>("shortest");
        QTest::addColumn<int>("longest");
        QTest::newRow("drop") << "drop.wav" << 150 << 400;
        QTest::newRow("missile") << "missile.wav" << 900 << 1600;
    }

    void generatedSoundsAreCleanMono16BitPcm()
    {
        QFETCH(QString, name);
        QFETCH(int, shortest);
        QFETCH(int, longest);
        const PcmInfo info = readMonoPcm16(generatedSound(qPrintable(name)));
        QVERIFY2(info.problem.isEmpty(), qPrintable(info.problem));
        QVERIFY(info.rate == 22050 || info.rate == 44100);
        QVERIFY2(info.milliseconds >= shortest && info.milliseconds <= longest, qPrintable(QString::number(info.milliseconds)));
        // The 16-bit range ends at 32767, so the peak has to lie between about a quarter of it and
        // just below the top.
        QVERIFY2(info.peak > 8000, "too quiet");
        QVERIFY2(info.peak < 32000, "touches full scale");
        // Faded ends: playback starts and stops without a click.
        QVERIFY(qAbs(info.firstSample) < 300);
        QVERIFY(qAbs(info.lastSample) < 300);
    }

private:
    // One directory for all tests, removed with the test object. Tests use different file names in
    // it because decoded clips are kept for the life of the process.
    QTemporaryDir dir;
    QString previousCurrent;
};

int main(int argc, char *argv[])
{
    // Comes before QApplication, so the child runs without one and prints nothing but its own
    // line.
    if (argc == 3 && std::strcmp(argv[1], childFlag) == 0)
        return playAsChild(argv[2]);
    QApplication app(argc, argv);
    SoundTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_sound.moc"
