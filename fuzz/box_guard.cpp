/*
 * Routes message boxes and conversion errors into one function that pumps the event loop while
 * each box counts as open. An event handled there can open another box and so re-enter that
 * function, which finds the outer box still recorded and ends the run.
 */
#include "fuzz/box_guard.h"

#include "fuzz/event_pump.h"
#include "fuzz/finding.h"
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
    const OpenBox *outer;
};

const OpenBox *innermost = nullptr;  // the stack of open boxes
bool playerActing = false;
int shown = 0;
const bool trace = std::getenv("TUMBLEGRID_FUZZ_TRACE") != nullptr;

QString oneLine(QString text)
{
    return text.replace(QLatin1Char('\r'), QStringLiteral("\\r")).replace(QLatin1Char('\n'), QStringLiteral("\\n"));
}

void showBox(const QString &title, const QString &text)
{
    const bool players = playerActing && !innermost;
    if (!players && innermost) {
        std::fprintf(stderr,
                     "==fuzz== NESTED MESSAGE BOX: a box opened from the copy's events while another was still open\n"
                     "==fuzz==   open: \"%s\": \"%s\"\n"
                     "==fuzz==   new:  \"%s\": \"%s\"\n",
                     qPrintable(oneLine(innermost->title)), qPrintable(oneLine(innermost->text)),
                     qPrintable(oneLine(title)), qPrintable(oneLine(text)));
        reportFinding();
    }
    // Counted before pumping, so code run by the pump already sees this box in shownThisRun().
    ++shown;
    if (trace)
        std::fprintf(stderr, "-- box \"%s\": \"%s\"%s\n", qPrintable(oneLine(title)), qPrintable(oneLine(text)),
                     innermost ? " (inside another)" : "");
    // The record lives in this stack frame, so innermost must be put back before returning or it
    // would dangle.
    const OpenBox box{title, text, innermost};
    innermost = &box;
    // The player reads the box while the copy's events go on beneath it.
    pumpUntilIdle();
    innermost = box.outer;
}

} // namespace

void install()
{
    seams::setMessageBoxHandler([](const seams::MessageBoxRequest &request) { showBox(request.title, request.text); });
    // This handler gets only a message, so a fixed title marks the box in reports.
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

// m_outer is set before the body raises the flag: a second, nested guard gets false, and its end
// leaves playerActing true for the first.
PlayerAction::PlayerAction() : m_outer(!playerActing)
{
    playerActing = true;
}

PlayerAction::~PlayerAction()
{
    if (m_outer)
        playerActing = false;
}

} // namespace boxguard
