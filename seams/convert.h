#pragma once
// The toolkit-style integer conversion: a text that is no integer throws
// EConvertError, which ends the event handler that asked for it. The handler
// boundary (guardHandler) catches it and shows the standard conversion box.
#include <QString>
#include <functional>
#include <stdexcept>

class EConvertError : public std::runtime_error {
public:
    explicit EConvertError(const QString &message);
    QString message() const { return QString::fromUtf8(what()); }
};

// Decimal (optionally signed, leading blanks allowed) or "$"/"0x" hexadecimal,
// within 32 bits; anything else throws "'x' is not a valid integer value".
int StrToInt(const QString &text);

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
