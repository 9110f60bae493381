#pragma once
// The socket component's error numbers as the kinds of failure the game core
// and the computer tell apart, the component's text beside each.
#include "core/connection.h"

#include <QString>

namespace edge {

core::NetworkFailure failureOf(int code, const QString &text);

} // namespace edge
