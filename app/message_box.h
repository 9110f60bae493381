#pragma once
// Modal message boxes. Everything the program shows in a box goes through
// showMessage(), so a test can install a recorder instead of a real modal box.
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

// Replaces the production box; an empty handler restores it. Returns the previous one.
MessageBoxHandler setMessageBoxHandler(MessageBoxHandler handler);

} // namespace seams
