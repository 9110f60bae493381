#pragma once
// Text on the wire is Windows-1252, the ANSI code page of the game's
// Windows copies: one byte per character, 0x80..0x9F holding the euro sign,
// typographic quotes and the like rather than control characters.
#include <QByteArray>
#include <QString>

namespace sockets {

// A character outside the code page becomes '?'; *replaced (when given)
// says whether any did.
QByteArray toWindows1252(const QString &text, bool *replaced = nullptr);
// Every byte decodes; the five bytes the code page leaves undefined (0x81,
// 0x8D, 0x8F, 0x90, 0x9D) stand for the code points of the same number, as
// Windows decodes them, so they survive a round trip.
QString fromWindows1252(const char *bytes, qsizetype count);

} // namespace sockets
