// Feeds arbitrary chunks to the receive dispatcher of one game core.
//
// Input layout: the first byte picks the copy's set-up (bit 0: listening copy,
// player 1, else connecting copy, player 2; bit 1: "Bombless game" ticked;
// bit 2: sound off; bit 3: unlimited bombs). The rest is split at line feeds
// into chunks, which the protocol never contains; each chunk is cut at its
// first zero byte and at 8192 bytes, as one receive of the component would.
// Every input starts from a fresh game, so a finding replays on its own.
#include "core/game_core.h"
#include "seams/convert.h"
#include "seams/message_box.h"
#include "seams/sound.h"
#include "net/receive_length.h"

#include <QCoreApplication>
#include <QByteArray>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>

namespace {

QCoreApplication *app = nullptr;
std::unique_ptr<GameCore> copy;

constexpr std::size_t kMaximumReceiveLength = wire::kReceiveLength;

// A network that takes whatever the core sends and never fails, and hands
// the core one chunk per data event: the dispatcher is what is fuzzed here.
class NullConnection : public core::HandedConnection {
public:
    QString chunk;
    void send(const QString &) override {}
    QString received() override { return std::exchange(chunk, {}); }
    void close() override {}
    int openConnection() const override { return -1; }
    bool lastSendReplacedCharacters() const override { return false; }
};
NullConnection network;

void startFresh(std::uint8_t setup)
{
    copy = std::make_unique<GameCore>();
    GameCore &core = *copy;
    core.setConnection(&network);
    core.setBombless(setup & 2);
    if (setup & 1)
        core.setListening(true);
    if (setup & 4)
        core.setSoundOn(false);
    if (setup & 8)
        core.enterPointsLine(QStringLiteral("FIZZ"));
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
    network.chunk = chunk;
    seams::guardHandler([&] { copy->dataArrived(-1); });
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    static int argc = 1;
    static char name[] = "fuzz_dispatcher";
    static char *argv[] = {name, nullptr};
    app = new QCoreApplication(argc, argv);
    // Nothing may block: boxes, sounds and conversion failures are swallowed.
    seams::setMessageBoxHandler([](const seams::MessageBoxRequest &) {});
    seams::setSoundHandler([](const QString &) {});
    seams::setConversionErrorHandler([](const QString &) {});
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
