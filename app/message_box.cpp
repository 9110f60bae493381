/*
 * Each request goes to the installed handler if there is one, otherwise to a modal QMessageBox
 * over the active window. One handler slot serves the whole process, and showMessage() reads it
 * anew on each call.
 */
#include "app/message_box.h"

#include <QApplication>
#include <QMessageBox>

namespace seams {
namespace {
MessageBoxHandler &installedHandler()
{
    // Built on first use, so it is ready even for a caller running during static initialisation.
    static MessageBoxHandler handler;
    return handler;
}
} // namespace

void showMessage(const QString &text, const QString &title, Buttons buttons)
{
    if (const MessageBoxHandler &handler = installedHandler()) {
        handler({text, title, buttons});
        return;
    }
    const QMessageBox::StandardButtons standard =
        buttons == Buttons::OkCancel ? (QMessageBox::Ok | QMessageBox::Cancel) : QMessageBox::Ok;
    QMessageBox box(QMessageBox::NoIcon, title, text, standard, QApplication::activeWindow());
    box.setTextFormat(Qt::PlainText); // texts may carry a peer's bytes
    box.exec();
}

MessageBoxHandler setMessageBoxHandler(MessageBoxHandler handler)
{
    MessageBoxHandler previous = std::move(installedHandler());
    installedHandler() = std::move(handler);
    return previous;
}

} // namespace seams
