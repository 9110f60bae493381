#pragma once
// The window's controls as a table, one row each, in the order the window
// makes them (which also stacks them): name, kind, parent, place and size,
// texts, colours, font and visibility. app/game_window_build.cpp builds the window
// from it, and each row fills the window's pointer to its control.
#include "app/colors.h"
#include "app/controls.h"

#include <QRect>
#include <QString>

#include <functional>
#include <vector>

class QWidget;
class GameWindow;

namespace controls {

// The object name of the board disc of a cell: "DiscColumn3Row8".
QString discName(int column, int row);

enum class Kind {
    OneLine, Log, Label, GlyphButton, PushButton, LineEdit, CheckBox, GroupBox, Panel, FlatPanel, Circle, Ellipse, Rectangle
};
enum class Face { Inherited, Sans11, Sans11Bold, Console12, WideLatin32Bold, WideLatin11 };
constexpr TColor kUnset = -1;

// One control of the window: what it is, where, and how it looks. Rows read
// as a declaration: control(...).text(...).textColor(...).hidden().
struct Control {
    std::function<void(GameWindow &, QWidget *)> bind; // fills the window's pointer
    QString name;
    Kind kind = Kind::Label;
    const char *parent = nullptr; // nullptr: the window itself
    QRect geometry;
    QString caption;
    GlyphButton::Glyph glyph = GlyphButton::Glyph::None;
    TColor textColour = kUnset;       // text of a label, button, edit or text box
    TColor captionColour = kUnset;    // the caption of a check box or group, its tick or frame kept
    TColor background = kUnset;       // a window-like control: the window, a panel
    TColor editBackground = kUnset;   // the white of an edit or text box
    TColor brush = kUnset;            // a figure's fill
    Face face = Face::Inherited;
    bool visible = true;
    bool frameless = false;
    bool checked = false;
    bool bombLook = false; // hatched fuchsia with a dashed teal outline

    Control text(const char *t) const { Control c = *this; c.caption = QString::fromLatin1(t); return c; }
    Control glyphed(GlyphButton::Glyph g) const { Control c = *this; c.glyph = g; return c; }
    Control textColor(TColor colour) const { Control c = *this; c.textColour = colour; return c; }
    Control captionColor(TColor colour) const { Control c = *this; c.captionColour = colour; return c; }
    Control backgroundColor(TColor colour) const { Control c = *this; c.background = colour; return c; }
    Control editColor(TColor colour) const { Control c = *this; c.editBackground = colour; return c; }
    Control brushColor(TColor colour) const { Control c = *this; c.brush = colour; return c; }
    Control font(Face f) const { Control c = *this; c.face = f; return c; }
    Control hidden() const { Control c = *this; c.visible = false; return c; }
    Control noFrame() const { Control c = *this; c.frameless = true; return c; }
    Control ticked() const { Control c = *this; c.checked = true; return c; }
    Control bomb() const { Control c = *this; c.bombLook = true; return c; }
};

// The window's controls in the order the window makes them.
std::vector<Control> windowControls();

} // namespace controls
