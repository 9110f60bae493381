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

// Whether any box is open now: the game's own, the peer's, the socket
// component's or a failed conversion's. A modal box lets events run, so
// whatever would open another box meanwhile asks this first.
bool boxOpen();

// Marks a box open for its lifetime; every kind of box is shown inside one.
class OpenBox {
public:
    OpenBox();
    ~OpenBox();
    OpenBox(const OpenBox &) = delete;
    OpenBox &operator=(const OpenBox &) = delete;
};

} // namespace seams
