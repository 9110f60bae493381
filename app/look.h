#pragma once
// The window's two looks: the standard one it is built with, and a
// high-contrast one in which every text stands at least 4.5:1 against its
// background and the players' discs carry a symbol besides their colour.
// Chosen with Ctrl+L or from the window's menu (a right click), and
// remembered with the other settings.
#include "app/colors.h"

#include <QHash>
#include <QObject>
#include <QPalette>
#include <QPointer>
#include <QString>

class GameWindow;
class QAction;
class QWidget;

enum class Look { Standard, HighContrast };

class LookChooser : public QObject {
    Q_OBJECT
public:
    explicit LookChooser(GameWindow &window);

    Look look() const { return m_look; }
    void setLook(Look look);
    // The action that switches the high-contrast look on and off.
    QAction *highContrastAction() const { return m_action; }

    // How a look is named in the settings file; unknown names read as the standard look.
    static QString settingName(Look look);
    static Look fromSettingName(const QString &name);

    // The high-contrast colours of one control: its text, and the background
    // it fills itself (controls::kUnset: its own, or its parent's).
    struct Colours {
        const char *name;
        TColor text;
        TColor background;
    };
    static const Colours kHighContrast[];

signals:
    void lookChanged(Look look);

private:
    void apply();
    void keepStandard(QWidget *w);

    GameWindow &m_window;
    QAction *m_action;
    Look m_look = Look::Standard;
    QHash<QWidget *, QPalette> m_standard; // the palettes as built, for the way back
};
