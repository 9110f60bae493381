#pragma once
// What the game remembers between starts: the chat nickname, the
// computer's level, the look and the player's record. Nothing is written
// unless it changed.
#include "app/look.h"

#include <QString>

class QSettings;
class GameWindow;

// The player's own settings file (~/.config/tumblegrid/tumblegrid.conf).
QString rememberedSettingsScope();

class RememberedSettings {
public:
    // Puts the remembered values into the window; what was never saved keeps its start value.
    void restore(GameWindow &window, QSettings &settings);
    // Saves what differs from the values restore() found.
    void save(const GameWindow &window, QSettings &settings) const;

private:
    QString m_nickname = QStringLiteral("NickName"); // the panel's start text
    int m_level = 0;
    Look m_look = Look::Standard;
};
