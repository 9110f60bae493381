#include "sockets/windows1252.h"

#include <QStringView>

#include <algorithm>
#include <array>

namespace sockets {
namespace {
// 0x80..0x9F; the rest of the code page is Latin-1.
constexpr std::array<char16_t, 32> kHigh = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// The byte of one code point, or -1 when the code page has none.
int byteOf(char32_t c)
{
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return int(c);
    const auto it = std::find(kHigh.begin(), kHigh.end(), c);
    return it == kHigh.end() ? -1 : 0x80 + int(it - kHigh.begin());
}
} // namespace

QByteArray toWindows1252(const QString &text, bool *replaced)
{
    QByteArray bytes;
    bytes.reserve(text.size());
    bool any = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t c = text.at(i).unicode();
        // A surrogate pair is one character and becomes one '?'.
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text.at(i), text.at(i + 1));
            ++i;
        }
        const int b = byteOf(c);
        any = any || b < 0;
        bytes.append(char(b < 0 ? '?' : b));
    }
    if (replaced)
        *replaced = any;
    return bytes;
}

QString fromWindows1252(const char *bytes, qsizetype count)
{
    QString text(count, Qt::Uninitialized);
    QChar *out = text.data();
    for (qsizetype i = 0; i < count; ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        out[i] = (b >= 0x80 && b < 0xA0) ? QChar(kHigh[b - 0x80]) : QChar(b);
    }
    return text;
}

} // namespace sockets
