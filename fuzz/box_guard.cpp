#include "fuzz/box_guard.h"

#include "fuzz/event_pump.h"
#include "seams/convert.h"
#include "seams/message_box.h"

#include <QString>

#include <cstdio>
#include <cstdlib>

namespace boxguard {
namespace {

struct OpenBox {
    QString title;
    QString text;
};

const OpenBox *openBox = nullptr;
int shown = 0;

QString oneLine(QString text)
{
    return text.replace(QLatin1Char('\r'), QStringLiteral("\\r")).replace(QLatin1Char('\n'), QStringLiteral("\\n"));
}

void showBox(const QString &title, const QString &text)
{
    if (openBox) {
        std::fprintf(stderr,
                     "==fuzz== NESTED MESSAGE BOX: a box opened while another was still open\n"
                     "==fuzz==   open: \"%s\": \"%s\"\n"
                     "==fuzz==   new:  \"%s\": \"%s\"\n",
                     qPrintable(oneLine(openBox->title)), qPrintable(oneLine(openBox->text)),
                     qPrintable(oneLine(title)), qPrintable(oneLine(text)));
        std::fflush(stderr);
        std::abort();
    }
    ++shown;
    if (std::getenv("TUMBLEGRID_FUZZ_TRACE"))
        std::fprintf(stderr, "-- box \"%s\": \"%s\"\n", qPrintable(oneLine(title)), qPrintable(oneLine(text)));
    const OpenBox box{title, text};
    openBox = &box;
    // The player reads the box while the copy's events go on beneath it.
    pumpUntilIdle();
    openBox = nullptr;
}

} // namespace

void install()
{
    seams::setMessageBoxHandler([](const seams::MessageBoxRequest &request) { showBox(request.title, request.text); });
    seams::setConversionErrorHandler([](const QString &message) { showBox(QStringLiteral("(conversion)"), message); });
}

int shownThisRun()
{
    return shown;
}

void startRun()
{
    shown = 0;
}

} // namespace boxguard
