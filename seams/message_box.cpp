/*
 * Sends a box request to the handler current in one shared seam, or prints it on stderr when there
 * is none. An OpenBox around the handler call keeps boxOpen() true until the handler returns or
 * throws.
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
// A count, not a flag: boxes can nest, and closing the inner one must leave boxOpen() true.
int boxesOpen = 0;
} // namespace

OpenBox::OpenBox()
{
    ++boxesOpen;
}

OpenBox::~OpenBox()
{
    --boxesOpen;
}

bool boxOpen()
{
    return boxesOpen > 0;
}

void showMessage(const QString &text, const QString &title, Buttons buttons)
{
    if (const MessageBoxHandler &handler = boxSeam().current()) {
        const OpenBox open;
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
