// The options panel with its blinking logo.
#include "app/game_window.h"

void GameWindow::BlinkLogo()
{
    const bool show = m_logoPhase != 1;
    for (QWidget *part : {static_cast<QWidget *>(LogoLetterT), static_cast<QWidget *>(LogoLetterG),
                          static_cast<QWidget *>(LogoLetterX), static_cast<QWidget *>(LogoLine)})
        part->setVisible(show);
    m_logoPhase = show ? 1 : 0;
}

void GameWindow::CloseOptions()
{
    LogoBlinkTimer->stop();
    OptionsPanel->hide();
    // A copy started with --connect joins its host now, unless the player has
    // ticked "Server Mode" meanwhile; the host is whatever "Host:" holds by then.
    if (!ConnectOnStart.isEmpty()) {
        ConnectOnStart.clear();
        if (!m_core->state().Listening)
            m_core->connectTo(HostField->text());
    }
}
