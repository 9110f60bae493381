// tumblegrid-bot: the computer opponent, a program without a window.
#include "bot/advertisement.h"
#include "bot/book_file.h"
#include "bot/options.h"
#include "bot/session.h"
#include "bot/stop_on_signal.h"
#include "seams/end_program.h"

#include <QCoreApplication>

#include <cstdio>
#include <cstdlib>
#include <memory>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // A socket failure that no handler takes ends the program, as a normal exit.
    seams::setPlatformEndProgram([](int exitCode) {
        std::fflush(nullptr);
        std::exit(exitCode);
    });
    const bot::CommandLine line = bot::parseCommandLine(QCoreApplication::arguments());
    if (!line.run) {
        std::fputs(line.standardOut.toLocal8Bit().constData(), stdout);
        std::fputs(line.standardError.toLocal8Bit().constData(), stderr);
        return line.exitCode;
    }
    bot::openingBook(line.settings); // read now, so a missing book is told at start
    bot::Session session(line.settings);
    QObject::connect(&session, &bot::Session::finished, &app, [](int code) { QCoreApplication::exit(code); });
    bot::stopOnTerminationSignals([&session] {
        session.leave(); // the connecting side says goodbye
        QCoreApplication::exit(0);
    });
    if (!session.start())
        return 1;
    std::unique_ptr<bot::Advertisement> advertisement;
    if (bot::Advertisement::wanted(line.settings, session))
        advertisement = std::make_unique<bot::Advertisement>(line.settings, session);
    return app.exec();
}
