// The options panel with its blinking logo.
#include "app/game_window.h"

#include <QKeyEvent>

namespace {

// Enter anywhere on the panel means done, as in a dialog.
class EnterPressesOk : public QObject {
public:
    EnterPressesOk(QObject *parent, QAbstractButton *ok) : QObject(parent), m_ok(ok) {}

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        const int key = static_cast<QKeyEvent *>(event)->key();
        if ((key != Qt::Key_Return && key != Qt::Key_Enter) || !m_ok->isVisible())
            return false;
        m_ok->click();
        return true;
    }

private:
    QAbstractButton *m_ok;
};

} // namespace

void GameWindow::SetUpOptionsPanelKeys()
{
    auto *enter = new EnterPressesOk(this, OptionsOkButton);
    OptionsPanel->installEventFilter(enter);
    for (QWidget *w : OptionsPanel->findChildren<QWidget *>())
        w->installEventFilter(enter);
    // The keys go to the nickname first: typing replaces the one there.
    NicknameField->selectAll();
    NicknameField->setFocus(Qt::OtherFocusReason);
}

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
    // The keys go where the words over the board send the player first.
    if (HostField->isVisible())
        HostField->setFocus(Qt::OtherFocusReason);
    // A copy started with --connect joins its host now, unless the player has
    // ticked "Server Mode" meanwhile; the host is whatever "Host:" holds by then.
    if (!ConnectOnStart.isEmpty()) {
        ConnectOnStart.clear();
        if (!m_core->rules().listening)
            m_core->connectTo(HostField->text());
    }
}
