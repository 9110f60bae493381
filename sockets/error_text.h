#pragma once
// The socket service's error numbers (10004 ... 11004) and their fixed English texts.
#include <QString>

namespace sockets {

// The text of an error number. A number below 10000 is an errno the service
// has no number for and gets the system's text; anything else outside the
// table is "Not a WinSock error".
QString errorText(int code);

} // namespace sockets
