// The options panel with its blinking logo, the status log and the sound switch.
#include "app/form1.h"
#include "app/sound.h"

void TForm1::Timer2Timer(QObject *)
{
    const bool show = State.LogoPhase != 1;
    for (QWidget *part : {static_cast<QWidget *>(Label8), static_cast<QWidget *>(Label9),
                          static_cast<QWidget *>(Label10), static_cast<QWidget *>(Shape74)})
        part->setVisible(show);
    State.LogoPhase = show ? 1 : 0;
}

void TForm1::BitBtn15Click(QObject *)
{
    Timer2->stop();
    Panel1->hide();
    // A copy started with --connect joins its host now, unless the player has
    // ticked "Server Mode" meanwhile; the host is whatever "Host:" holds by then.
    if (!ConnectOnStart.isEmpty()) {
        ConnectOnStart.clear();
        if (State.ServerMode != QLatin1String("Y"))
            BitBtn2Click(BitBtn2);
    }
}

void TForm1::CheckBox2Click(QObject *)
{
    if (CheckBox2->isChecked()) {
        State.SoundOn = QStringLiteral("Y");
        StatusLog(QStringLiteral("Sound enabled."));
    } else {
        State.SoundOn = QStringLiteral("N");
        sound::silence(); // a sound still playing stops with the switch
        StatusLog(QStringLiteral("Sound disabled."));
    }
}

void TForm1::CheckBox3Click(QObject *)
{
    GroupBox2->setVisible(!CheckBox3->isChecked());
}

void TForm1::StatusLog(const QString &line)
{
    Memo2->addLine(line);
}

void TForm1::ClearStatusLog()
{
    Memo2->clear();
}

void TForm1::PlaySoundFile(const QString &fileName, bool logMissing)
{
    // A missing drop sound is silent; a missing bomb sound is worth a line.
    if (playSoundRule(State.SoundOn, fileName) == SoundOutcome::Missing && logMissing)
        StatusLog(QStringLiteral("'") + fileName + QStringLiteral("' does not exist!"));
}
