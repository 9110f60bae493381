#pragma once
#include "app/controls.h"

#include <QIcon>

// Small glyphs drawn by the program itself, so they look the same everywhere.
QIcon glyphIcon(GlyphButton::Glyph glyph);
