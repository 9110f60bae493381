#pragma once
// Modal message boxes. Everything the program shows in a box goes through
// showMessage(): the window layer installs the real modal box, a test a
// recorder, and a program without a window gets the text on stderr.
#include <QString>
#include <functional>

namespace seams {

enum class Buttons { Ok, OkCancel };

struct MessageBoxRequest {
    QString text;
    QString title;
    Buttons buttons;
};

using MessageBoxHandler = std::function<void(const MessageBoxRequest &)>;

// Shows a modal box (text, title, buttons) and returns when it is closed.
// The answer is never needed by the program, so none is returned.
void showMessage(const QString &text, const QString &title, Buttons buttons = Buttons::Ok);

// The real box, installed by the window layer.
void setPlatformMessageBox(MessageBoxHandler handler);

// Puts a replacement in front of the real box; an empty handler removes it.
// Returns the previous replacement.
MessageBoxHandler setMessageBoxHandler(MessageBoxHandler handler);

} // namespace seams
