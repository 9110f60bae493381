#pragma once
// The socket service's error numbers (10004 ... 11004) and their fixed English texts.
#include <QString>

namespace sockets {

// The text of an error number; anything outside the table is "Not a WinSock error".
QString errorText(int code);

} // namespace sockets
