#include "app/process_setup.h"

#include <QByteArray>
#include <QtGlobal>

void prepareProcess()
{
    // Qt's own poll() dispatcher hands a ready socket to the game with less
    // work per wake-up than the GLib one; the game needs nothing GLib-driven.
    if (!qEnvironmentVariableIsSet("QT_NO_GLIB"))
        qputenv("QT_NO_GLIB", QByteArrayLiteral("1"));
}
