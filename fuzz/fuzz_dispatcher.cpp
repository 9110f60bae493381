// Feeds arbitrary chunks to the receive dispatcher of one headless copy.
//
// Input layout: the first byte picks the copy's set-up (bit 0: listening copy,
// player 1, else connecting copy, player 2; bit 1: "Bombless game" ticked;
// bit 2: sound off; bit 3: unlimited bombs). The rest is split at line feeds
// into chunks, which the protocol never contains; each chunk is cut at its
// first zero byte and at 8192 bytes, as one receive of the component would.
// Every input starts from a fresh game, so a finding replays on its own.
#include "app/game_window.h"
#include "app/sound.h"
#include "seams/convert.h"
#include "seams/message_box.h"
#include "sockets/receive_length.h"
#include "support/controls_of.h"

#include <QApplication>
#include <QByteArray>

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

QApplication *app = nullptr;
GameWindow *copy = nullptr;

constexpr std::size_t kMaximumReceiveLength = sockets::kReceiveLength;

void startFresh(std::uint8_t setup)
{
    GameWindow &f = *copy;
    control<TMemo>(f, "StatusLogView")->clear();
    control<TMemo>(f, "ChatLog")->clear();
    f.State = GameState{};
    f.StartUp(&f);
    control<QCheckBox>(f, "BomblessBox")->setChecked(setup & 2);
    if (setup & 1) {
        f.State.ServerMode = QStringLiteral("Y");
        f.State.PlayerNumber = QStringLiteral("1");
    }
    if (setup & 4)
        f.State.SoundOn = QStringLiteral("N");
    if (setup & 8)
        f.State.UnlimitedBombs = QStringLiteral("Y");
    f.ResetBoard(nullptr);
    control<QGroupBox>(f, "BombsGroup")->show();
    for (TShape *bomb : {control<TShape>(f, "BombDisc1"), control<TShape>(f, "BombDisc2"), control<TShape>(f, "BombDisc3")})
        bomb->show();
    control<QLabel>(f, "BombsLabel")->setText(QStringLiteral("Bombs left: 3"));
    f.State.BombChoice = 3;
}

void dispatch(const std::uint8_t *bytes, std::size_t size)
{
    const void *zero = std::memchr(bytes, 0, size);
    if (zero)
        size = std::size_t(static_cast<const std::uint8_t *>(zero) - bytes);
    if (size > kMaximumReceiveLength)
        size = kMaximumReceiveLength;
    const QString chunk = QString::fromLatin1(reinterpret_cast<const char *>(bytes), qsizetype(size));
    // The same boundary the component's data event runs the handler in.
    seams::guardHandler([&] { copy->DispatchChunk(chunk); });
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    static int argc = 1;
    static char name[] = "fuzz_dispatcher";
    static char *argv[] = {name, nullptr};
    app = new QApplication(argc, argv);
    // Nothing may block: boxes, sounds and conversion failures are swallowed.
    seams::setMessageBoxHandler([](const seams::MessageBoxRequest &) {});
    seams::setSoundHandler([](const QString &) {});
    seams::setConversionErrorHandler([](const QString &) {});
    copy = new GameWindow;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size == 0)
        return 0;
    startFresh(data[0]);
    const std::uint8_t *chunk = data + 1;
    const std::uint8_t *const end = data + size;
    for (;;) {
        const void *lf = std::memchr(chunk, '\n', std::size_t(end - chunk));
        const std::uint8_t *stop = lf ? static_cast<const std::uint8_t *>(lf) : end;
        dispatch(chunk, std::size_t(stop - chunk));
        if (!lf)
            break;
        chunk = stop + 1;
    }
    // Posted socket events and deferred deletes are handled as the loop would.
    QCoreApplication::processEvents();
    return 0;
}
