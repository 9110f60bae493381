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

void RememberedSettings::restore(GameWindow &form, QSettings &settings)
{
    auto *computer = form.findChild<ComputerPlay *>();
    if (settings.contains(kNickname))
        form.NicknameField->setText(settings.value(kNickname).toString());
    m_nickname = form.NicknameField->text(); // trimmed to fit a chat line, if it had to be
    bool ok = false;
    const int level = settings.value(kLevel).toInt(&ok);
    if (ok)
        computer->setLevel(level);
    m_level = computer->level();
    m_look = LookChooser::fromSettingName(settings.value(kLook).toString());
    form.findChild<LookChooser *>()->setLook(m_look);
    form.findChild<PlayerRecord *>()->restore(settings);
}

void RememberedSettings::save(const GameWindow &form, QSettings &settings) const
{
    const auto *computer = form.findChild<ComputerPlay *>();
    if (form.NicknameField->text() != m_nickname)
        settings.setValue(kNickname, form.NicknameField->text());
    if (computer->level() != m_level)
        settings.setValue(kLevel, computer->level());
    const Look look = form.findChild<LookChooser *>()->look();
    if (look != m_look)
        settings.setValue(kLook, LookChooser::settingName(look));
    form.findChild<PlayerRecord *>()->save(settings);
    settings.sync();
}
