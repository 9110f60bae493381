#include "app/remembered_settings.h"

#include "app/computer_play.h"
#include "app/form1.h"

#include <QSettings>

namespace {
const QString kNickname = QStringLiteral("nickname");
const QString kLevel = QStringLiteral("computer/level");
} // namespace

QString rememberedSettingsScope()
{
    return QStringLiteral("tumblegrid");
}

void RememberedSettings::restore(TForm1 &form, QSettings &settings)
{
    auto *computer = form.findChild<ComputerPlay *>();
    if (settings.contains(kNickname))
        form.Edit3->setText(settings.value(kNickname).toString());
    m_nickname = form.Edit3->text(); // trimmed to fit a chat line, if it had to be
    bool ok = false;
    const int level = settings.value(kLevel).toInt(&ok);
    if (ok)
        computer->setLevel(level);
    m_level = computer->level();
}

void RememberedSettings::save(const TForm1 &form, QSettings &settings) const
{
    const auto *computer = form.findChild<ComputerPlay *>();
    if (form.Edit3->text() != m_nickname)
        settings.setValue(kNickname, form.Edit3->text());
    if (computer->level() != m_level)
        settings.setValue(kLevel, computer->level());
    settings.sync();
}
