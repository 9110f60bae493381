#include "app/command_line.h"
#include "app/game_window.h"
#include "app/process_setup.h"
#include "app/quit_on_signal.h"
#include "app/remembered_settings.h"
#include "app/window_icon.h"

#include <QApplication>
#include <QSettings>
#include <cstdio>

#ifndef TUMBLEGRID_APP_ID
#error "the build passes the desktop entry's name as TUMBLEGRID_APP_ID"
#endif

int main(int argc, char *argv[])
{
    prepareProcess();
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    // Before the application object, which needs a display: --help,
    // --version and usage errors answer without one.
    const CommandLine commandLine = parseCommandLine(arguments);
    if (!commandLine.run) {
        std::fputs(commandLine.standardOut.toLocal8Bit().constData(), stdout);
        std::fputs(commandLine.standardError.toLocal8Bit().constData(), stderr);
        return commandLine.exitCode;
    }

    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tumblegrid"));
    // Lets a desktop match the window to its entry and icon.
    QApplication::setDesktopFileName(QStringLiteral(TUMBLEGRID_APP_ID));
    QApplication::setWindowIcon(windowIcon());
    mainWindow = new GameWindow;
    QSettings settings(QSettings::NativeFormat, QSettings::UserScope, rememberedSettingsScope(),
                       rememberedSettingsScope());
    RememberedSettings remembered;
    remembered.restore(*mainWindow, settings);
    applyStartOptions(*mainWindow, commandLine.options);
    closeWindowOnTerminationSignals(mainWindow);
    mainWindow->showMaximized();
    const int result = QApplication::exec();
    remembered.save(*mainWindow, settings);
    delete mainWindow; // the core says goodbye while every control still exists
    return result;
}
