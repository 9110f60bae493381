// The options panel with its blinking logo, the status log and the sound switch.
#include "app/game_window.h"
#include "app/sound.h"

void GameWindow::BlinkLogo(QObject *)
{
    const bool show = State.LogoPhase != 1;
    for (QWidget *part : {static_cast<QWidget *>(LogoLetterT), static_cast<QWidget *>(LogoLetterG),
                          static_cast<QWidget *>(LogoLetterX), static_cast<QWidget *>(LogoLine)})
        part->setVisible(show);
    State.LogoPhase = show ? 1 : 0;
}

void GameWindow::CloseOptions(QObject *)
{
    LogoBlinkTimer->stop();
    OptionsPanel->hide();
    // A copy started with --connect joins its host now, unless the player has
    // ticked "Server Mode" meanwhile; the host is whatever "Host:" holds by then.
    if (!ConnectOnStart.isEmpty()) {
        ConnectOnStart.clear();
        if (State.ServerMode != QLatin1String("Y"))
            ConnectPressed(ConnectButton);
    }
}

void GameWindow::SoundToggled(QObject *)
{
    if (SoundBox->isChecked()) {
        State.SoundOn = QStringLiteral("Y");
        StatusLog(QStringLiteral("Sound enabled."));
    } else {
        State.SoundOn = QStringLiteral("N");
        sound::silence(); // a sound still playing stops with the switch
        StatusLog(QStringLiteral("Sound disabled."));
    }
}

void GameWindow::BomblessToggled(QObject *)
{
    BombsGroup->setVisible(!BomblessBox->isChecked());
}

void GameWindow::StatusLog(const QString &line)
{
    StatusLogView->addLine(line);
}

void GameWindow::ClearStatusLog()
{
    StatusLogView->clear();
}

void GameWindow::PlaySoundFile(const QString &fileName, bool logMissing)
{
    // A missing drop sound is silent; a missing bomb sound is worth a line.
    if (playSoundRule(State.SoundOn, fileName) == SoundOutcome::Missing && logMissing)
        StatusLog(QStringLiteral("'") + fileName + QStringLiteral("' does not exist!"));
}
