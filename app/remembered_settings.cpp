/*
 * Loads the remembered values into the window and later writes back those that differ. restore()
 * keeps what the controls hold after loading, and save() compares against that. Both use the
 * window's ComputerPlay, LookChooser and PlayerRecord children directly, so these must exist
 * first.
 */
#include "app/remembered_settings.h"

#include "app/computer_play.h"
#include "app/game_window.h"
#include "app/look.h"
#include "app/player_record.h"

#include <QSettings>

namespace {
const QString kNickname = QStringLiteral("nickname");
const QString kLevel = QStringLiteral("computer/level");
const QString kLook = QStringLiteral("look");
} // namespace

QString rememberedSettingsScope()
{
    return QStringLiteral("tumblegrid");
}

void RememberedSettings::restore(GameWindow &window, QSettings &settings)
{
    auto *computer = window.findChild<ComputerPlay *>();
    // Without a saved name the field keeps its start text; an empty saved name is still put in.
    if (settings.contains(kNickname))
        window.NicknameField->setText(settings.value(kNickname).toString());
    m_nickname = window.NicknameField->text(); // trimmed to fit a chat line, if it had to be
    bool ok = false;
    const int level = settings.value(kLevel).toInt(&ok);
    if (ok)
        computer->setLevel(level);
    // Read back from the control, so a level it adjusted or never received doesn't look like the
    // player's change in save().
    m_level = computer->level();
    m_look = LookChooser::fromSettingName(settings.value(kLook).toString());
    window.findChild<LookChooser *>()->setLook(m_look);
    window.findChild<PlayerRecord *>()->restore(settings);
}

void RememberedSettings::save(const GameWindow &window, QSettings &settings) const
{
    const auto *computer = window.findChild<ComputerPlay *>();
    if (window.NicknameField->text() != m_nickname)
        settings.setValue(kNickname, window.NicknameField->text());
    if (computer->level() != m_level)
        settings.setValue(kLevel, computer->level());
    const Look look = window.findChild<LookChooser *>()->look();
    if (look != m_look)
        settings.setValue(kLook, LookChooser::settingName(look));
    window.findChild<PlayerRecord *>()->save(settings);
    // Writes the file now, not at some later turn of the event loop.
    settings.sync();
}
