#pragma once
// Reading the integers a peer or a setting gives as text, as the toolkit
// did: parseInteger answers none for a text that is no integer, and the
// caller shows the standard conversion box with notAnIntegerText. Where a
// failure must end a whole event handler (the socket component's port), the
// caller throws ConversionError, and the handler boundary (guardHandler)
// catches it and shows the same box.
#include <QString>
#include <functional>
#include <optional>
#include <stdexcept>

// Decimal (optionally signed, leading blanks allowed) or "$"/"0x" hexadecimal,
// within 32 bits; none for anything else.
std::optional<int> parseInteger(const QString &text);
// The standard box's text for a text that is no integer:
// "'x' is not a valid integer value".
QString notAnIntegerText(const QString &text);

class ConversionError : public std::runtime_error {
public:
    explicit ConversionError(const QString &message);
    QString message() const { return QString::fromUtf8(what()); }
};

namespace seams {
using ConversionErrorHandler = std::function<void(const QString &message)>;

// Shows the standard error box for a failed conversion (or hands it to a test
// recorder; without a window the message goes to stderr).
void showConversionError(const QString &message);
// The real box, installed by the window layer.
void setPlatformConversionError(ConversionErrorHandler handler);
// Puts a replacement in front of the real box; returns the previous replacement.
ConversionErrorHandler setConversionErrorHandler(ConversionErrorHandler handler);

// Runs one event handler; a failed conversion inside it ends it there and is
// shown as the standard box, and the program goes on. No exception leaves here.
void guardHandler(const std::function<void()> &handler);
} // namespace seams
