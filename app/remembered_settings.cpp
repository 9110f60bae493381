/*
 * Carries the nickname and level between QSettings and the window. restore() must run before
 * save(), because it notes the baseline that save() compares with.
 */
#include "app/remembered_settings.h"

#include "app/computer_play.h"
#include "app/game_window.h"

#include <QSettings>

namespace {
const QString kNickname = QStringLiteral("nickname");
const QString kLevel = QStringLiteral("computer/level");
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
    // A missing or non-numeric value leaves ok false, so the level stays as it was.
    const int level = settings.value(kLevel).toInt(&ok);
    if (ok)
        computer->setLevel(level);
    // Read back from the object, so save() compares with the level really in force.
    m_level = computer->level();
}

void RememberedSettings::save(const GameWindow &form, QSettings &settings) const
{
    const auto *computer = form.findChild<ComputerPlay *>();
    if (form.NicknameField->text() != m_nickname)
        settings.setValue(kNickname, form.NicknameField->text());
    if (computer->level() != m_level)
        settings.setValue(kLevel, computer->level());
    settings.sync();
}
