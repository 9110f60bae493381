// Feeds arbitrary chunks to the computer opponent's receive side.
//
// Input layout: the first byte picks the set-up (bit 0: the listening side,
// player 1, else the connecting side; bit 1: it asks for bombless games;
// bit 2: it starts the next game itself; bits 3-4: level 1 to 4). The rest is
// split at line feeds into chunks, each cut at its first zero byte and at 8192
// bytes as one receive would be. Whatever it sends is checked to be a message
// a copy of the game can take; every input starts a fresh conversation.
#include "bot/conversation.h"
#include "net/wire.h"
#include "net/receive_length.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

constexpr std::size_t kMaximumReceiveLength = wire::kReceiveLength;
QCoreApplication *app = nullptr;

// A message the computer may send: anything else is a fault.
bool wellFormed(const QString &m)
{
    static const QStringList fixed = {wire::versionQuery(), wire::handshakeAnswer(), wire::bomblessRequest(),
                                      wire::partingLine(), wire::drawLine(), wire::winLine('1'), wire::winLine('2'),
                                      wire::refusalLine(), wire::rematchLine(), wire::quitLine()};
    if (fixed.contains(m))
        return true;
    if (m.startsWith(QLatin1String("Chat<")))
        return !m.contains(QLatin1String("VER")) && !m.contains(QLatin1String("points"))
               && !m.contains(QLatin1String("BOMBLESS")) && !m.contains(QLatin1String("Bomb:"))
               && !m.contains(wire::kHandshakeAnswer);
    if (m.size() == 7 && m.startsWith(QLatin1String("Bomb:")))
        return m.at(5) >= QLatin1Char('1') && m.at(5) <= QLatin1Char('8') && m.at(6) == QChar(13);
    const auto digit = [&](int i) { return m.at(i) >= QLatin1Char('1') && m.at(i) <= QLatin1Char('8'); };
    return m.size() == 18 && digit(0) && m.at(1) == QLatin1Char(':') && digit(2) && m.at(3) == QLatin1Char(',')
           && (m.at(4) == QLatin1Char('1') || m.at(4) == QLatin1Char('2'))
           && m.mid(5) == QStringLiteral("[redraw|Show\r");
}

void settle(const bot::Conversation &c)
{
    QElapsedTimer clock;
    clock.start();
    do
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    while (c.thinking() && clock.elapsed() < 2000);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    static int argc = 1;
    static char name[] = "fuzz_bot";
    static char *argv[] = {name, nullptr};
    app = new QCoreApplication(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::uint8_t setup = data[0];
    bot::Settings s;
    s.listen = setup & 1;
    s.bombless = setup & 2;
    s.rematch = setup & 4;
    s.level = 1 + ((setup >> 3) & 3);
    s.thinkMs = 1;
    s.seed = 1;
    s.quiet = true;
    s.tableBits = 10; // a fresh table per input: keep it small
    bool hungUp = false;
    bot::Conversation::Hooks hooks{
        [&](const QString &m) {
            if (hungUp || !wellFormed(m))
                std::abort(); // a send after the close, or a message no copy can take
        },
        [&](const QString &) { hungUp = true; },
        [](const QString &) {},
        [] {},
        nullptr,
    };
    bot::Conversation conversation(s, s.listen, hooks);
    conversation.begin();
    const std::uint8_t *chunk = data + 1;
    const std::uint8_t *const end = data + size;
    while (!hungUp) {
        const void *lf = std::memchr(chunk, '\n', std::size_t(end - chunk));
        const std::uint8_t *stop = lf ? static_cast<const std::uint8_t *>(lf) : end;
        std::size_t length = std::size_t(stop - chunk);
        if (const void *zero = std::memchr(chunk, 0, length))
            length = std::size_t(static_cast<const std::uint8_t *>(zero) - chunk);
        if (length > kMaximumReceiveLength)
            length = kMaximumReceiveLength;
        conversation.receive(QString::fromLatin1(reinterpret_cast<const char *>(chunk), qsizetype(length)));
        settle(conversation);
        if (!lf)
            break;
        chunk = stop + 1;
    }
    return 0;
}
