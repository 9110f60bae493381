/*
 * Packs a text, its title and the buttons into one request for the current handler, or prints a
 * line to stderr when none is installed. The call lasts as long as the handler does, so a modal
 * box holds the caller here.
 */
#include "seams/message_box.h"

#include "seams/seam.h"

#include <cstdio>

namespace seams {
namespace {
Seam<void(const MessageBoxRequest &)> &boxSeam()
{
    static Seam<void(const MessageBoxRequest &)> seam;
    return seam;
}
} // namespace

void showMessage(const QString &text, const QString &title, Buttons buttons)
{
    if (const MessageBoxHandler &handler = boxSeam().current()) {
        handler({text, title, buttons});
        return;
    }
    std::fprintf(stderr, "%s: %s\n", qPrintable(title), qPrintable(text));
}

void setPlatformMessageBox(MessageBoxHandler handler)
{
    boxSeam().setPlatform(std::move(handler));
}

MessageBoxHandler setMessageBoxHandler(MessageBoxHandler handler)
{
    return boxSeam().replace(std::move(handler));
}

} // namespace seams
