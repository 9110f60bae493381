/*
 * Switches the window between its two looks by changing widget palettes and disc outlines in
 * place. Toggling the action leads to setLook, as a direct call does; it brings the action into
 * step, runs apply and then emits lookChanged. On the way to high contrast, apply first puts each
 * palette it will change into m_standard, and on the way back it restores from there. Controls are
 * found by object name, so the names in the table must match those the window gives.
 */
#include "app/look.h"

#include "app/game_window.h"
#include "app/shape.h"
#include "app/control_table.h"

#include <QAction>
#include <QKeySequence>
#include <QLineEdit>
#include <QPlainTextEdit>

namespace {

using controls::kUnset;
// TColor keeps red in its lowest byte, so this is red FF, green FF, blue 00.
constexpr TColor kYellow = 0x00FFFF;

// Goes by object name, so that any other ShapeWidget in the window keeps its outline and gets no
// symbol.
bool isBoardOrLegendDisc(const QObject *o)
{
    const QString name = o->objectName();
    return name.startsWith(QLatin1String("DiscColumn")) || name.endsWith(QLatin1String("LegendDisc"));
}

} // namespace

// Backgrounds go black (the window, the points line, the options panel), the
// captions on them white or yellow; edits and logs black on white, and every
// button black on its own light face. The options panel's logo keeps its
// letters apart by colour, each bright on black.
const LookChooser::Colours LookChooser::kHighContrast[] = {
    {"mainWindow", clWhite, clBlack},
    {"PointsLine", kYellow, clBlack},
    {"ChatLabel", kYellow, kUnset},
    {"ChatLog", clBlack, clWhite},
    {"ChatLine", clBlack, clWhite},
    {"BombsGroup", kYellow, kUnset},
    {"BombsLabel", clWhite, kUnset},
    {"Player2LegendLabel", clWhite, kUnset},
    {"Player1LegendLabel", clWhite, kUnset},
    {"StatusGroup", kYellow, kUnset},
    {"HostLabel", clWhite, kUnset},
    {"PlayerNumberLabel", clWhite, kUnset},
    {"StatusLogView", clBlack, clWhite},
    {"ServerModeBox", clWhite, kUnset},
    {"SoundBox", clWhite, kUnset},
    {"HostField", clBlack, clWhite},
    {"TurnLabel", clWhite, kUnset},
    {"OptionsPanel", clWhite, clBlack},
    {"NicknameLabel", kYellow, kUnset},
    {"LogoLetterT", clWhite, kUnset},
    {"LogoLetterG", clRed, kUnset},
    {"LogoLetterX", clAqua, kUnset},
    {"NicknameField", clBlack, clWhite},
    {"BomblessBox", clWhite, kUnset},
    {"OptionsTitle", clWhite, clBlue},
};

// The action starts unchecked, in step with m_look, so nothing is applied here. Its shortcut works
// only once it is added to a widget, and the window context lets it fire while a child has the
// focus.
LookChooser::LookChooser(GameWindow &window) : QObject(&window), m_window(window), m_action(new QAction(QStringLiteral("High-contrast look"), &window))
{
    setObjectName(QStringLiteral("LookChooser"));
    m_action->setObjectName(QStringLiteral("HighContrastAction"));
    m_action->setCheckable(true);
    m_action->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_L));
    m_action->setShortcutContext(Qt::WindowShortcut);
    window.addAction(m_action);
    connect(m_action, &QAction::toggled, this, [this](bool on) { setLook(on ? Look::HighContrast : Look::Standard); });
}

// fromSettingName must use the same spelling of "high-contrast", or a saved choice would come back
// as Standard.
QString LookChooser::settingName(Look look)
{
    return look == Look::HighContrast ? QStringLiteral("high-contrast") : QStringLiteral("standard");
}

Look LookChooser::fromSettingName(const QString &name)
{
    return name == QLatin1String("high-contrast") ? Look::HighContrast : Look::Standard;
}

void LookChooser::setLook(Look look)
{
    if (look == m_look)
        return;
    // Set before setChecked, whose toggled signal calls setLook again: that nested call finds the
    // look unchanged and returns, so apply and lookChanged run once.
    m_look = look;
    m_action->setChecked(look == Look::HighContrast);
    apply();
    emit lookChanged(look);
}

// The first palette kept for a widget stands: a later call must not replace it with one already
// recoloured.
void LookChooser::keepStandard(QWidget *w)
{
    if (!m_standard.contains(w))
        m_standard.insert(w, w->palette());
}

void LookChooser::apply()
{
    const bool high = m_look == Look::HighContrast;
    if (!high) {
        for (auto it = m_standard.cbegin(); it != m_standard.cend(); ++it)
            it.key()->setPalette(it.value());
    } else {
        for (const Colours &row : kHighContrast) {
            const QString name = QString::fromLatin1(row.name);
            QWidget *w = name == m_window.objectName() ? &m_window : m_window.findChild<QWidget *>(name);
            if (!w)
                continue;
            keepStandard(w);
            QPalette palette = w->palette();
            const bool edit = qobject_cast<QLineEdit *>(w) || qobject_cast<QPlainTextEdit *>(w);
            // Edits draw Text on Base; the other widgets here draw WindowText on Window.
            palette.setColor(edit ? QPalette::Text : QPalette::WindowText, toQColor(row.text));
            if (row.background != kUnset)
                palette.setColor(edit ? QPalette::Base : QPalette::Window, toQColor(row.background));
            if (w == &m_window) { // what the window's buttons and edits inherit stays dark on light
                palette.setColor(QPalette::ButtonText, toQColor(clBlack));
                palette.setColor(QPalette::Text, toQColor(clBlack));
            }
            w->setPalette(palette);
        }
        // Buttons with a text colour of their own (teal) go black on their face.
        for (QPushButton *button : m_window.findChildren<QPushButton *>()) {
            // The table has been applied by now, so a button that inherits the window's ButtonText
            // already reads black and needs no palette of its own.
            if (button->palette().color(QPalette::ButtonText) == toQColor(clBlack))
                continue;
            keepStandard(button);
            QPalette palette = button->palette();
            palette.setColor(QPalette::ButtonText, toQColor(clBlack));
            button->setPalette(palette);
        }
    }
    // Discs: a white outline, so black discs show on black, and the symbols.
    for (ShapeWidget *shape : m_window.findChildren<ShapeWidget *>()) {
        if (!isBoardOrLegendDisc(shape))
            continue;
        // Done for both looks: m_standard holds only palettes, so the way back has to reset
        // symbols and outlines here.
        shape->setPlayerSymbols(high);
        shape->setPenColor(high ? clWhite : clBlack);
    }
}
