/*
 * Turns text into 32-bit integers and carries a failed conversion to the user. parseInteger
 * answers none and leaves the reaction to its caller; a caller that must abandon its whole event
 * handler throws ConversionError, which guardHandler catches and passes to showConversionError.
 * That calls the handler current in a function-local seam, or prints to stderr when the seam is
 * empty.
 */
#include "seams/convert.h"

#include "seams/message_box.h"
#include "seams/seam.h"

#include <cstdio>
#include <limits>

ConversionError::ConversionError(const QString &message) : std::runtime_error(message.toStdString()) {}

std::optional<int> parseInteger(const QString &text)
{
    int i = 0;
    const int n = int(text.size());
    while (i < n && text[i] == QLatin1Char(' '))
        ++i;
    bool negative = false;
    if (i < n && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-'))) {
        negative = text[i] == QLatin1Char('-');
        ++i;
    }
    int base = 10;
    if (i < n && text[i] == QLatin1Char('$')) {
        base = 16;
        ++i;
    } else if (i + 1 < n && text[i] == QLatin1Char('0')
               && (text[i + 1] == QLatin1Char('x') || text[i + 1] == QLatin1Char('X'))) {
        base = 16;
        i += 2;
    }
    // A sign or prefix with no digit after it, such as "-" or "$", is no integer, and neither is
    // blank text.
    if (i >= n)
        return std::nullopt;
    qint64 value = 0;
    for (; i < n; ++i) {
        const char16_t c = text[i].unicode();
        int digit;
        if (c >= u'0' && c <= u'9')
            digit = c - u'0';
        else if (base == 16 && c >= u'a' && c <= u'f')
            digit = c - u'a' + 10;
        else if (base == 16 && c >= u'A' && c <= u'F')
            digit = c - u'A' + 10;
        else
            return std::nullopt;
        value = value * base + digit;
        // One more than the maximum passes here because the sign is applied later: "-2147483648"
        // has the magnitude 2147483648 and is valid. Leaving at the first excess also keeps value
        // far from overflowing 64 bits, however many digits follow.
        if (value > qint64(std::numeric_limits<int>::max()) + 1)
            return std::nullopt;
    }
    if (negative)
        value = -value;
    // Without a minus sign, 2147483648 gets this far and is refused here.
    if (value > std::numeric_limits<int>::max() || value < std::numeric_limits<int>::min())
        return std::nullopt;
    return int(value);
}

QString notAnIntegerText(const QString &text)
{
    return QStringLiteral("'%1' is not a valid integer value").arg(text);
}

namespace seams {
namespace {
Seam<void(const QString &)> &conversionSeam()
{
    static Seam<void(const QString &)> seam;
    return seam;
}
} // namespace

void showConversionError(const QString &message)
{
    if (const ConversionErrorHandler &handler = conversionSeam().current()) {
        const OpenBox open;
        handler(message);
        return;
    }
    std::fprintf(stderr, "%s\n", qPrintable(message));
}

void setPlatformConversionError(ConversionErrorHandler handler)
{
    conversionSeam().setPlatform(std::move(handler));
}

ConversionErrorHandler setConversionErrorHandler(ConversionErrorHandler handler)
{
    return conversionSeam().replace(std::move(handler));
}

void guardHandler(const std::function<void()> &handler)
{
    try {
        handler();
    } catch (const ConversionError &error) {
        showConversionError(error.message());
    }
}
} // namespace seams
